# Fails when a source file includes one from a higher layer, or from a sibling of its own layer.
#   cmake -DSOURCE_DIR=<tree> -P check_includes.cmake
#
# Layers, bottom up. Folders in one entry are siblings: each may include what lies below, neither
# includes the other. "framework" is the files directly in framework/ (PluginBase.h, which picks the
# wrapper of the format being built). tests/, bench/ and fuzz/ sit above everything and are not checked.
set(layers
  log
  framework/core
  framework/graphics
  "plimo framework/vst3 framework/clap framework/vst2"
  framework
  plugin
  entry
  host
  tools)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(folders)
set(rank 0)
foreach(entry IN LISTS layers)
  separate_arguments(siblings UNIX_COMMAND "${entry}")
  foreach(folder IN LISTS siblings)
    set(rank_${folder} ${rank})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

# The layer folder that holds a path relative to the tree, or "" for none.
function(folder_of rel out)
  set(found "")
  foreach(folder IN LISTS folders)
    if(folder STREQUAL "framework")
      if(rel MATCHES "^framework/[^/]+$")
        set(found framework)
      endif()
    elseif(rel MATCHES "^${folder}/")
      set(found ${folder})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(sources)
foreach(top log framework plimo plugin entry host tools)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${top}/*.h ${SOURCE_DIR}/${top}/*.hpp ${SOURCE_DIR}/${top}/*.c ${SOURCE_DIR}/${top}/*.cpp)
  list(APPEND sources ${found})
endforeach()

set(violations)
set(checked 0)
foreach(src IN LISTS sources)
  folder_of(${src} from)
  if(NOT from)
    continue()
  endif()
  get_filename_component(src_dir ${SOURCE_DIR}/${src} DIRECTORY)
  file(STRINGS ${SOURCE_DIR}/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" inc "${line}")
    # as the compiler finds it: beside the file (quoted only), from the tree's root, from log/
    set(candidates ${SOURCE_DIR}/${inc} ${SOURCE_DIR}/log/${inc})
    if(line MATCHES "\"")
      list(PREPEND candidates ${src_dir}/${inc})
    endif()
    set(target "")
    foreach(candidate IN LISTS candidates)
      if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
        file(REAL_PATH ${candidate} target)
        break()
      endif()
    endforeach()
    if(NOT target)
      continue() # a system, format-interface or generated header
    endif()
    file(RELATIVE_PATH target_rel ${SOURCE_DIR} ${target})
    folder_of(${target_rel} to)
    math(EXPR checked "${checked} + 1")
    if(NOT to OR to STREQUAL from)
      continue()
    endif()
    if(NOT rank_${to} LESS rank_${from})
      list(APPEND violations "${src} (${from}) includes ${target_rel} (${to})")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes against the layer order:\n  ${text}")
endif()
message(STATUS "${checked} includes of ${SOURCE_DIR} follow the layer order")
