# Formats a module can be built for. log, plimo, framework/core and framework/graphics are compiled
# once and know no format (the wrapper hands them the format word at run time); only plugin/, the
# format's wrapper library framework_<format> and the entry are built per format. A format is built
# when its wrapper library exists (framework/<format>/CMakeLists.txt defines it).
set(VESK_FORMATS VST3 CLAP VST2)

# vesk_format_library(NAME SOURCES ... [PUBLIC_LINK ...] [INCLUDE_DIRS ...])
# Creates NAME_<format> (lower case) for every format whose wrapper library framework_<format> exists,
# linked to it, with VESK_FORMAT_<FORMAT> defined; NAME is an alias of the VST3 variant.
function(vesk_format_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINK;INCLUDE_DIRS" ${ARGN})
  foreach(fmt ${VESK_FORMATS})
    string(TOLOWER ${fmt} fmtl)
    if(NOT TARGET framework_${fmtl})
      continue()
    endif()
    set(tgt ${name}_${fmtl})
    add_library(${tgt} STATIC ${ARG_SOURCES})
    target_compile_definitions(${tgt} PUBLIC VESK_FORMAT_${fmt}=1)
    target_include_directories(${tgt} PUBLIC ${PROJECT_SOURCE_DIR} ${ARG_INCLUDE_DIRS})
    target_link_libraries(${tgt} PUBLIC framework_${fmtl} ${ARG_PUBLIC_LINK})
  endforeach()
  if(TARGET ${name}_vst3)
    add_library(${name} ALIAS ${name}_vst3)
  endif()
endfunction()

# vesk_layer_library(NAME SOURCES ... [PUBLIC_LINK ...]): a format-neutral layer, compiled once.
function(vesk_layer_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK})
endfunction()

# vesk_test(NAME SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable, registered with CTest under its own name.
function(vesk_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set(labels unit ${ARG_LABELS})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600)
endfunction()

# vesk_test_folder(LIBS ...): every *_test.cpp of the calling folder becomes one test executable;
# *_tsan_test.cpp files also get the "concurrency" label (run under ThreadSanitizer in CI).
function(vesk_test_folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(labels)
    if(base MATCHES "_tsan_test$")
      set(labels concurrency)
    endif()
    vesk_test(${folder}_${base} SOURCES ${src} ${helpers} LIBS ${ARG_LIBS} LABELS ${labels})
  endforeach()
endfunction()
