# Formats built from this tree. plimo, framework/core and plugin are compiled
# once per format (the format word and the base class of Vesk differ).
set(VESK_FORMATS VST3)

# vesk_format_library(NAME SOURCES ... [PUBLIC_LINK ...] [INCLUDE_DIRS ...])
# Creates NAME_<format> for every format (lower case) and the alias NAME for VST3,
# with VESK_FORMAT_<FORMAT> and VESK_FORMAT_WORD defined.
function(vesk_format_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINK;INCLUDE_DIRS" ${ARGN})
  foreach(fmt ${VESK_FORMATS})
    string(TOLOWER ${fmt} fmtl)
    set(tgt ${name}_${fmtl})
    add_library(${tgt} STATIC ${ARG_SOURCES})
    target_compile_definitions(${tgt} PUBLIC VESK_FORMAT_${fmt}=1 VESK_FORMAT_WORD="${fmt}")
    target_include_directories(${tgt} PUBLIC ${PROJECT_SOURCE_DIR} ${ARG_INCLUDE_DIRS})
    set(links)
    foreach(dep ${ARG_PUBLIC_LINK})
      if(TARGET ${dep}_${fmtl})
        list(APPEND links ${dep}_${fmtl})
      else()
        list(APPEND links ${dep})
      endif()
    endforeach()
    target_link_libraries(${tgt} PUBLIC ${links})
  endforeach()
  add_library(${name} ALIAS ${name}_vst3)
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
