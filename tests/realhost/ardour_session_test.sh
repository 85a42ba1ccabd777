#!/usr/bin/env bash
# Ardour scans the module, runs it on a stereo track in a new session, sets a parameter, saves the
# session, and gets the value back when it loads the session again. For the VST 2.4 module it also
# lists the parameters as Ardour describes them: full names, the two-option parameters as toggles,
# the other option parameters with one step per option. Vesk is found by its name; the neighbour
# NEIGHBOUR (a LADSPA module, optional) sits in a folder Ardour scans and must be listed too.
# Usage: ardour_session_test.sh FORMAT MODULE ARDOUR_LUA SCANNER [NEIGHBOUR]
#   FORMAT VST3: MODULE is Vesk.vst3, "order" is set to 5 (the interface's plain value);
#   FORMAT LXVST: MODULE is the VST 2.4 Vesk.so, "mix" is set to 0.25 (the interface knows 0..1 only).
set -euo pipefail
format=$1 module=$2 lua=$3 scanner=$4 neighbour=${5:-}
describe=""
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
# Ardour 7.3 corrupts its heap during exports where it picks its AVX-512 routines
export ARDOUR_FPU_FLAGS=15

fail() { echo "FAIL: $1"; echo "$2" | tail -40; exit 1; }

# shellcheck source=neighbour.sh
source "$(dirname "$0")/neighbour.sh"
use_ladspa_neighbour "$neighbour"

case $format in
VST3)
  mkdir -p "$HOME/.vst3"
  ln -s "$module" "$HOME/.vst3/Vesk.vst3"
  LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -q "$HOME/.vst3/Vesk.vst3"
  word=VST3 param=3 value=5 expect="5.0"
  ;;
LXVST)
  # a host scans a folder: the module sits in one of its own
  mkdir -p "$work/vst"
  ln -s "$module" "$work/vst/Vesk.so"
  export LXVST_PATH="$work/vst"
  # the scanner answers 0 even when it fails: its cache entry is the proof
  scan=$(LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" "$work/vst/Vesk.so" 2>&1) || true
  grep -q "Found Plugin: 'kseV' Vesk" <<<"$scan" || fail "the VST 2.4 scanner did not find Vesk" "$scan"
  grep -qs 'name="Vesk" creator="PlimoAudio" category="Effect"' "$HOME"/.cache/ardour7/vst/*.v2i ||
    fail "no scanner cache entry for Vesk" "$scan"
  word=VST2 param=5 value=0.25 expect="0.25"
  describe='
local pl = p:to_insert():plugin(0)
for i = 0, pl:parameter_count() - 1 do
  local _, t = pl:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  local d = t[2]
  print(string.format("param %d|%s|toggled=%s|steps=%d", i, d.label, tostring(d.toggled), d.rangesteps))
end'
  ;;
*) echo "unknown format $format"; exit 2 ;;
esac

cat > "$work/create.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
Session = create_session("$work/sess", "sess", 48000)
$neighbour_lua
local p = ARDOUR.LuaAPI.new_plugin(Session, "Vesk", ARDOUR.PluginType.$format, "")
assert(not p:isnil(), "Vesk not found")
local tracks = Session:new_audio_track(2, 2, nil, 1, "t", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter() do
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "plug-in not added")
  assert(ARDOUR.LuaAPI.set_processor_param(p, $param, $value), "parameter not set")
end
$describe
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(200000)
Session:save_state("", false, false, false, false, false)
print("created")
close_session()
LUA

cat > "$work/load.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
Session = load_session("$work/sess", "sess")
for r in Session:get_routes():iter() do
  local proc = r:nth_plugin(0)
  if not proc:isnil() then
    print("restored value " .. ARDOUR.LuaAPI.get_processor_param(proc, $param, true))
  end
end
close_session()
LUA

created=$(cd "$work" && timeout 120 stdbuf -o0 "$lua" create.lua 2>&1) || fail "session run" "$created"
grep -q "^created" <<<"$created" || fail "session not saved" "$created"
[ -z "$neighbour" ] || grep -q "^neighbour listed" <<<"$created" || fail "Ardour did not list the neighbour" "$created"
# the plug-in processed blocks: its log lines carry the block counter
grep -qE "^[0-9:.]+  \|      1 \| Vesk _${word}_0 DEBUG  HostInfo buf size: " <<<"$created" ||
  fail "no block processed" "$created"

if [[ $format == LXVST ]]; then
  expected="param 0|compression amnt|toggled=false|steps=0
param 1|comp stages|toggled=true|steps=0
param 2|softness|toggled=false|steps=0
param 3|order|toggled=false|steps=0
param 4|mix mode|toggled=true|steps=0
param 5|mix|toggled=false|steps=0
param 6|dry|toggled=false|steps=0
param 7|wet|toggled=false|steps=0
param 8|wet polarity|toggled=false|steps=3
param 9|debrick|toggled=false|steps=0
param 10|flt hz|toggled=false|steps=0
param 11|flt res|toggled=false|steps=0
param 12|flt pass type|toggled=false|steps=3
param 13|flt position|toggled=false|steps=5
param 14|flt mix|toggled=false|steps=0"
  grep "^param " <<<"$created"
  [[ $(grep "^param " <<<"$created") == "$expected" ]] || fail "Ardour does not describe the parameters as expected" "$created"
fi

loaded=$(cd "$work" && timeout 120 stdbuf -o0 "$lua" load.lua 2>&1) || fail "session reload" "$loaded"
grep -q "^restored value $expect" <<<"$loaded" || fail "value not restored" "$loaded"
echo "Ardour ran Vesk ($format), saved the session and restored it"
