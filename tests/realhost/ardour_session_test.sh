#!/usr/bin/env bash
# Ardour scans Vesk.vst3, runs it on a stereo track in a new session, sets "order" to 5, saves the
# session, and gets 5 back when it loads the session again.
# Usage: ardour_session_test.sh BUNDLE ARDOUR_LUA VST3_SCANNER
set -euo pipefail
bundle=$1 lua=$2 scanner=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3"
ln -s "$bundle" "$HOME/.vst3/Vesk.vst3"
LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -q "$HOME/.vst3/Vesk.vst3"

cat > "$work/create.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
Session = create_session("$work/sess", "sess", 48000)
local p = ARDOUR.LuaAPI.new_plugin(Session, "Vesk", ARDOUR.PluginType.VST3, "")
assert(not p:isnil(), "Vesk not found")
local tracks = Session:new_audio_track(2, 2, nil, 1, "t", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter() do
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "plug-in not added")
  assert(ARDOUR.LuaAPI.set_processor_param(p, 3, 5), "order not set")
end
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
    print("restored order " .. ARDOUR.LuaAPI.get_processor_param(proc, 3, true))
  end
end
close_session()
LUA

fail() { echo "FAIL: $1"; echo "$2" | tail -40; exit 1; }

created=$(cd "$work" && timeout 120 stdbuf -o0 "$lua" create.lua 2>&1) || fail "session run" "$created"
grep -q "^created" <<<"$created" || fail "session not saved" "$created"
# the plug-in processed blocks: its log lines carry the block counter
grep -qE "^[0-9:.]+  \|      1 \| Vesk _VST3_0 DEBUG  HostInfo buf size: " <<<"$created" || fail "no block processed" "$created"

loaded=$(cd "$work" && timeout 120 stdbuf -o0 "$lua" load.lua 2>&1) || fail "session reload" "$loaded"
grep -q "^restored order 5.0" <<<"$loaded" || fail "order not restored" "$loaded"
echo "Ardour ran Vesk.vst3, saved the session and restored it"
