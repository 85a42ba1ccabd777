# The real-host tests' neighbour plug-in; sourced after the caller made work (a folder of its own).

# NEIGHBOUR (a LADSPA module, or nothing): put in a folder of LADSPA_PATH, which hosts scan beside their
# default folders.
use_ladspa_neighbour() {
  [ -n "$1" ] || return 0
  mkdir -p "$work/ladspa"
  ln -s "$(readlink -f "$1")" "$work/ladspa/"
  export LADSPA_PATH="$work/ladspa"
}

# Lua for Ardour's session script: prints "neighbour listed" when Ardour lists the neighbour.
neighbour_lua='for pi in ARDOUR.LuaAPI.list_plugins():iter() do
  if pi.name == "Zzz Neighbour" then print("neighbour listed") end
end'
