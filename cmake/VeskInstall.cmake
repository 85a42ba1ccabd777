# Installing the modules where hosts scan. `cmake --install build` with the prefix left at its default
# puts them into the user's own plug-in folders (~/.vst3, ~/.clap, ~/.vst); any other prefix, given at
# configure time (CMAKE_INSTALL_PREFIX) or at install time (--prefix), gets the system layout
# PREFIX/lib/vst3, PREFIX/lib/clap, PREFIX/lib/vst.
#
# The default prefix becomes the home folder. The destinations stay relative to the prefix and are
# chosen when installing: the user's folders while the prefix is still that home folder, the system
# layout otherwise (so --prefix overrides both the prefix and the layout).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}" CACHE PATH "install prefix; the default is the user's home folder" FORCE)
  set(VESK_USER_INSTALL_PREFIX "$ENV{HOME}" CACHE INTERNAL "the default install prefix: the user's plug-in folders")
endif()

# vesk_install_module(FORMAT): installs Vesk_<format> (vst3: the bundle Vesk.vst3, clap: Vesk.clap,
# vst2: Vesk.so).
function(vesk_install_module fmt)
  get_property(chosen GLOBAL PROPERTY VESK_INSTALL_LAYOUT_CHOSEN)
  if(NOT chosen)
    set_property(GLOBAL PROPERTY VESK_INSTALL_LAYOUT_CHOSEN ON)
    install(CODE "
      if(NOT \"${VESK_USER_INSTALL_PREFIX}\" STREQUAL \"\" AND CMAKE_INSTALL_PREFIX STREQUAL \"${VESK_USER_INSTALL_PREFIX}\")
        set(VESK_VST3_DIR .vst3)
        set(VESK_CLAP_DIR .clap)
        set(VESK_VST2_DIR .vst)
      else()
        set(VESK_VST3_DIR lib/vst3)
        set(VESK_CLAP_DIR lib/clap)
        set(VESK_VST2_DIR lib/vst)
      endif()")
  endif()
  string(TOUPPER ${fmt} FMT)
  set(dir "\${VESK_${FMT}_DIR}")
  if(fmt STREQUAL "vst3")
    set(dir "${dir}/Vesk.vst3/Contents/x86_64-linux")
  endif()
  install(TARGETS Vesk_${fmt} LIBRARY DESTINATION "${dir}")
endfunction()
