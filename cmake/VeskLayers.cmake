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

# vesk_module_paths(TARGET [FORMAT ...]): for a test or benchmark, the paths of the built modules of
# the formats (vst3 clap vst2 when none is named) as compile definitions of TARGET, which then depends
# on them: VESK_VST3_BUNDLE (the bundle folder, as a host is given it), VESK_VST3_MODULE (the shared
# object inside, for dlopen), VESK_CLAP_MODULE, VESK_VST2_MODULE. A module not built is left out.
function(vesk_module_paths target)
  set(formats ${ARGN})
  if(NOT formats)
    set(formats vst3 clap vst2)
  endif()
  if(vst3 IN_LIST formats AND TARGET Vesk_vst3)
    target_compile_definitions(${target} PRIVATE
      VESK_VST3_BUNDLE="$<TARGET_PROPERTY:Vesk_vst3,VESK_BUNDLE_DIR>" VESK_VST3_MODULE="$<TARGET_FILE:Vesk_vst3>")
    add_dependencies(${target} Vesk_vst3)
  endif()
  if(clap IN_LIST formats AND TARGET Vesk_clap)
    target_compile_definitions(${target} PRIVATE VESK_CLAP_MODULE="$<TARGET_FILE:Vesk_clap>")
    add_dependencies(${target} Vesk_clap)
  endif()
  if(vst2 IN_LIST formats AND TARGET Vesk_vst2)
    target_compile_definitions(${target} PRIVATE VESK_VST2_MODULE="$<TARGET_FILE:Vesk_vst2>")
    add_dependencies(${target} Vesk_vst2)
  endif()
endfunction()

# vesk_test_folder(LIBS ... [LABELS ...] [MODULES] [EXCEPT name ...]): every *_test.cpp of the calling
# folder becomes the test <folder>_<file name>, linked with the folder's helpers (support/*.cpp);
# *_tsan_test.cpp files also get the "concurrency" label (run under ThreadSanitizer in CI). MODULES
# wires the built modules' paths into each (vesk_module_paths). EXCEPT names tests the folder
# registers itself; each must exist.
function(vesk_test_folder)
  cmake_parse_arguments(ARG "MODULES" "" "LIBS;LABELS;EXCEPT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(name ${ARG_EXCEPT})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
      message(FATAL_ERROR "vesk_test_folder: ${name}.cpp, left to ${folder}/CMakeLists.txt, does not exist")
    endif()
  endforeach()
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    if(base IN_LIST ARG_EXCEPT)
      continue()
    endif()
    set(labels ${ARG_LABELS})
    if(base MATCHES "_tsan_test$")
      list(APPEND labels concurrency)
    endif()
    vesk_test(${folder}_${base} SOURCES ${src} ${helpers} LIBS ${ARG_LIBS} LABELS ${labels})
    if(ARG_MODULES)
      vesk_module_paths(${folder}_${base})
    endif()
  endforeach()
endfunction()
