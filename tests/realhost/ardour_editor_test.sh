#!/usr/bin/env bash
# Ardour's full GUI, on its own Xvfb, opens Vesk's editor from a session that lists the plug-in window
# as open. The photo of the window must show our editor: an X11 window of another client (the
# module's own connection) inside Ardour's plug-in window, at the editor's size, drawn as the offscreen
# render of vesk-snapshot draws it. Ardour's generic controls for the same plug-in (custom-ui="0") must
# fail both checks, so the checks tell the two apart. Then the transport rolls over the session's
# automation of "mix mode" (joint, separate from 4 s on), and the open editor must show the separate
# mix controls as vesk-snapshot draws them (photo OUTDIR/ardour-<format>-automation.png). Last, the
# editor's corner is dragged to twice the size and the session saved: reopened, it must show the editor
# at twice the size, whole and with nothing around it, when the window opens with the session and when
# it is first opened from the mixer strip (photos OUTDIR/ardour-<format>-scale2-{session,mixer}.png).
# Vesk's plug-in window is found by its name; the neighbour NEIGHBOUR (a LADSPA module, optional) sits
# in a folder Ardour scans and must be listed too.
# Usage: ardour_editor_test.sh FORMAT MODULE ARDOUR ARDOUR_LUA SCANNER SNAPSHOT OUTDIR [NEIGHBOUR]
#   FORMAT VST3 (MODULE is Vesk.vst3) or LXVST (MODULE is the VST 2.4 Vesk.so); the photos go to
#   OUTDIR/ardour-<format>-editor.png and OUTDIR/ardour-<format>-generic.png.
set -euo pipefail
format=$1 module=$2 ardour=$3 lua=$4 scanner=$5 snapshot=$6 outdir=$7 neighbour=${8:-}
tag=$(tr '[:upper:]' '[:lower:]' <<<"$format")
work=$(mktemp -d)
# shellcheck source=editor_photo.sh
source "$(dirname "$0")/editor_photo.sh"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
# Ardour 7.3 corrupts its heap during exports where it picks its AVX-512 routines
export ARDOUR_FPU_FLAGS=15
mkdir -p "$HOME/.local/share" "$outdir"
# shellcheck source=neighbour.sh
source "$(dirname "$0")/neighbour.sh"
use_ladspa_neighbour "$neighbour"

case $format in
VST3)
  mkdir -p "$HOME/.vst3"
  ln -s "$module" "$HOME/.vst3/Vesk.vst3"
  LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -q "$HOME/.vst3/Vesk.vst3" >/dev/null 2>&1 ||
    fail "the VST3 scanner failed"
  ;;
LXVST)
  mkdir -p "$work/vst"
  ln -s "$module" "$work/vst/Vesk.so"
  export LXVST_PATH="$work/vst"
  LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" "$work/vst/Vesk.so" >/dev/null 2>&1 || true
  ;;
*) echo "unknown format $format"; exit 2 ;;
esac

# the session: a stereo track with Vesk on it
cat >"$work/create.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
Session = create_session("$work/sess", "sess", 48000)
$neighbour_lua
local p = ARDOUR.LuaAPI.new_plugin(Session, "Vesk", ARDOUR.PluginType.$format, "")
assert(not p:isnil(), "Vesk not found")
local tracks = Session:new_audio_track(2, 2, nil, 1, "t", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter() do
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "plug-in not added")
end
-- "mix mode" (parameter 4): joint, then separate from 4 s on, played back
local al, cl, pd = ARDOUR.LuaAPI.plugin_automation(p, 4)
assert(not al:isnil(), "no automation for mix mode")
cl:add(Temporal.timepos_t(0), pd.lower, false, false)
cl:add(Temporal.timepos_t(48000 * 3), pd.lower, false, false)
cl:add(Temporal.timepos_t(48000 * 4), pd.upper, false, false)
cl:add(Temporal.timepos_t(48000 * 3600), pd.upper, false, false)
local mixMode = p:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 4), false)
mixMode:set_automation_state(ARDOUR.AutoState.Play)
Session:save_state("", false, false, false, false, false)
print("created")
close_session()
LUA
created=$(cd "$work" && timeout 120 "$lua" create.lua 2>&1) || fail "session run: $(tail -20 <<<"$created")"
grep -q "^created" <<<"$created" || fail "session not saved: $(tail -20 <<<"$created")"
[ -z "$neighbour" ] || grep -q "^neighbour listed" <<<"$created" || fail "Ardour did not list the neighbour"
cp "$work/sess/sess.ardour" "$work/made.ardour"
route=$(grep -o '<Route version="[0-9]*" id="[0-9]*" name="t"' "$work/made.ardour" | grep -o 'id="[0-9]*"' | tr -dc 0-9)
proc=$(grep -o '<Processor id="[0-9]*" name="Vesk"' "$work/made.ardour" | grep -o 'id="[0-9]*"' | tr -dc 0-9)
if [ -z "$route" ] || [ -z "$proc" ]; then fail "no track or no Vesk in the session file"; fi

# the configuration: no first-run wizard, the Dummy backend started without the engine dialog
config="$XDG_CONFIG_HOME/ardour7"
mkdir -p "$config"
: >"$config/.a7"
cat >"$config/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML

start_xvfb
"$snapshot" --out "$work/reference.png" >/dev/null 2>&1 || fail "vesk-snapshot failed"
"$snapshot" --set "mix mode=sep" --out "$work/separate.png" >/dev/null 2>&1 || fail "vesk-snapshot failed"
read -r ref_w ref_h < <(identify -format '%w %h\n' "$work/reference.png")



# Ardour on the session, in a process group of its own
started=0
start_ardour() {
  stop "$host_pid"
  setsid "$ardour" -n -a "$work/sess/sess.ardour" >"$work/host.log" 2>&1 &
  host_pid=$!
  started=$((started + 1))
}

# Ardour quits on its Quit key; what has not ended after 20 s is stopped
quit_ardour() {
  xdotool key --window "$(xdotool search --name ' - Ardour$' | head -n1)" ctrl+q 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$host_pid" 2>/dev/null && echo "Ardour did not quit: stopped" || echo "Ardour quit"
  stop "$host_pid"
  wait "$host_pid" 2>/dev/null || true
  host_pid=""
}

# CUSTOM VISIBLE: the created session, listing the plug-in window (custom-ui CUSTOM) as open or not
write_session() {
  rm -rf "$work/sess"/*.ardour "$work/sess/instant.xml"
  sed -e '/<EngineHints /d' \
    -e "s|</Session>|  <Extra><UI><Window name=\"P-$route-$proc\" visible=\"$2\" custom-ui=\"$1\"/></UI></Extra>\n</Session>|" \
    "$work/made.ardour" >"$work/sess/sess.ardour"
}

# CUSTOM (1: Vesk's editor, 0: Ardour's generic controls): Ardour loads the session with the plug-in
# window open, the photo is taken; sets verdict to "ours" when our editor is in it
run_ardour() {
  local custom=$1 kind photo top="" found="" deadline
  started=0
  kind=$([ "$custom" = 1 ] && echo editor || echo generic)
  photo="$outdir/ardour-$tag-$kind.png"
  rm -f "$photo"
  write_session "$custom" 1
  start_ardour
  deadline=$((SECONDS + 120))
  while [ $SECONDS -lt $deadline ] && kill -0 "$host_pid" 2>/dev/null; do
    if grep -q 'could not initialize Ardour' "$work/host.log"; then
      # Ardour's own start-up (before any plug-in loads) failed: once more, saying so
      [ "$started" -lt 2 ] || break
      echo "Ardour could not initialize ($(grep -m1 'ERROR' "$work/host.log")): started again"
      start_ardour
      continue
    fi
    top=$(xdotool search --onlyvisible --name '^t: Vesk ' 2>/dev/null | head -n1) || true
    if [ -n "$top" ]; then
      # Ardour opens the window under the pointer: the pointer leaves it (no tooltip in the photo)
      xdotool mousemove 1599 999
      found=$(foreign_child "$top")
      if [ "$custom" = 1 ] && [ -n "$found" ]; then
        read -r _ x y <<<"$found"
        import -window root "$photo"
        matches_reference "$photo" "$x" "$y" && break
      elif [ "$custom" = 0 ]; then
        # time for the window's contents to come up (our editor's window would be there by now)
        sleep 5
        found=$(foreign_child "$top")
        import -window root "$photo"
        break
      fi
    fi
    sleep 1
  done
  kill -0 "$host_pid" 2>/dev/null || fail "Ardour ended before the photo ($kind)"
  grep -q 'could not initialize Ardour' "$work/host.log" && fail "Ardour did not start on $DISPLAY ($kind)"
  [ -n "$top" ] || fail "no plug-in window within 120 s ($kind)"
  [ -f "$photo" ] || import -window root "$photo"
  echo "$kind: plug-in window $(xwininfo -id "$top" | sed -n 's/^xwininfo: Window id: //p'), photo $photo"
  xwininfo -tree -id "$top" | tail -n +6 || true
  verdict="not ours"
  if [ -n "$found" ]; then
    read -r _ x y <<<"$found"
    verdict="another client's window, not drawn as the reference"
    matches_reference "$photo" "$x" "$y" && verdict="ours"
  else
    # Ardour's window at the place our editor would have: not our editor's pixels either
    read -r x y _ < <(geometry "$top")
    if matches_reference "$photo" "$x" "$y"; then verdict="pixels alike"; fi
  fi
  # the transport rolls (Space in Ardour's editor window) into the automation of "mix mode"
  automated=""
  if [ "$custom" = 1 ] && [ "$verdict" = "ours" ]; then
    main=$(xdotool search --name ' - Ardour$' | head -n1)
    xdotool key --window "$main" space
    deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ]; do
      sleep 1
      import -window root "$outdir/ardour-$tag-automation.png"
      if matches_reference "$outdir/ardour-$tag-automation.png" "$x" "$y" "$work/separate.png"; then
        automated=1
        break
      fi
    done
  fi
  quit_ardour
}


# W H WHAT: Ardour's plug-in window shows our editor at W x H within 120 s; sets top, child (our
# window), x and y (its root position), else fails saying WHAT
await_editor() {
  local deadline=$((SECONDS + 120)) found=""
  top=""
  while [ $SECONDS -lt $deadline ] && kill -0 "$host_pid" 2>/dev/null; do
    if grep -q 'could not initialize Ardour' "$work/host.log" && [ "$started" -lt 2 ]; then
      echo "Ardour could not initialize ($(grep -m1 'ERROR' "$work/host.log")): started again"
      start_ardour
      continue
    fi
    top=$(xdotool search --onlyvisible --name '^t: Vesk ' 2>/dev/null | head -n1) || true
    if [ -n "$top" ]; then
      found=$(foreign_child "$top" "$1" "$2")
      [ -n "$found" ] && break
    fi
    sleep 1
  done
  if [ -z "$found" ]; then
    [ -n "$top" ] && xwininfo -tree -id "$top" | tail -n +6
    import -window root "$outdir/ardour-$tag-failed.png" 2>/dev/null || true
    fail "$3: no editor of $1 x $2 in Ardour's plug-in window (photo ardour-$tag-failed.png)"
  fi
  read -r child x y <<<"$found"
}

run_ardour 0
[ "$verdict" = "not ours" ] || fail "Ardour's generic controls passed for our editor ($verdict)"
run_ardour 1
[ "$verdict" = "ours" ] || fail "Vesk's editor not found in Ardour's plug-in window ($verdict)"
[ -n "$automated" ] || fail "the open editor did not follow Ardour's automation of mix mode"
echo "Ardour showed Vesk's editor ($format) at ${ref_w}x${ref_h}, as drawn offscreen, and its automation"

# The user drags the editor's corner to twice the size and saves; the session reopens with the editor
# at twice the size, whole in Ardour's plug-in window and nothing around it: when the window opens with
# the session, and when it is first opened later from the track's mixer strip.
"$snapshot" --scale 2 --out "$work/reference2.png" >/dev/null 2>&1 || fail "vesk-snapshot failed"
w2=$((ref_w * 2)) h2=$((ref_h * 2))
started=0
write_session 1 1
start_ardour
await_editor "$ref_w" "$ref_h" "before the drag"
# what Ardour's own window for the editor adds around it (its VST 2.4 host a few pixels), at any size
read -r pw ph < <(settled_parent_size "$child")
margin="$((pw - ref_w))x$((ph - ref_h))"
# room on the screen for twice the size
xdotool windowmove "$top" 0 100
sleep 1
await_editor "$ref_w" "$ref_h" "after moving Ardour's window"
xdotool mousemove $((x + ref_w - 3)) $((y + ref_h - 3)) mousedown 1 mousemove $((x + ref_w + 50)) $((y + ref_h + 20)) \
  mousemove $((x + w2)) $((y + h2)) mouseup 1
await_editor "$w2" "$h2" "after a drag of the corner to twice the size"
saved=$(cksum <"$work/sess/sess.ardour")
xdotool key --window "$(xdotool search --name ' - Ardour$' | head -n1)" ctrl+s
for _ in $(seq 100); do [ "$(cksum <"$work/sess/sess.ardour")" != "$saved" ] && break; sleep 0.2; done
[ "$(cksum <"$work/sess/sess.ardour")" != "$saved" ] || fail "Ardour did not save the session"
sleep 1
quit_ardour
cp "$work/sess/sess.ardour" "$work/saved2x.ardour"

for opening in session mixer; do
  photo="$outdir/ardour-$tag-scale2-$opening.png"
  rm -f "$photo"
  started=0
  if [ "$opening" = session ]; then
    cp "$work/saved2x.ardour" "$work/sess/sess.ardour"
    start_ardour
  else
    # the plug-in window closed in the session; opened with a double click on the plug-in's entry
    # in the track's mixer strip (the one dark red entry)
    sed -E "s|(<Window name=\"P-$route-$proc\"[^>]*) visible=\"1\"|\1 visible=\"0\"|" \
      "$work/saved2x.ardour" >"$work/sess/sess.ardour"
    start_ardour
    main=$(await_window ' - Ardour$' 120 "$host_pid")
    [ -n "$main" ] || fail "no Ardour window to open the mixer in"
    sleep 5
    xdotool search --onlyvisible --name '^t: Vesk ' >/dev/null 2>&1 && fail "the plug-in window opened with the session"
    xdotool key --window "$main" alt+m
    entry=""
    for _ in $(seq 20); do
      sleep 1
      import -window root "$work/mixer.png"
      entry=$(convert "$work/mixer.png" -crop 700x700+0+90 +repage -fx '(r>g+0.12 && g<0.3) ? 1 : 0' \
        -threshold 50% -define connected-components:verbose=true -define connected-components:area-threshold=100 \
        -connected-components 8 null: 2>/dev/null | awk 'NR > 1 && $5 ~ /255,255,255/ {print $3; exit}') || true
      [ -n "$entry" ] && break
    done
    [ -n "$entry" ] || fail "no plug-in entry in the mixer strip (photo $work/mixer.png)"
    IFS=',' read -r ex ey <<<"$entry"
    xdotool mousemove "${ex%.*}" $((${ey%.*} + 90)) click --repeat 2 --delay 80 1
  fi
  await_editor "$w2" "$h2" "reopened ($opening)"
  xdotool mousemove 1599 999
  sleep 1
  import -window root "$photo"
  matches_reference "$photo" "$x" "$y" "$work/reference2.png" 2 ||
    fail "the editor at twice the size ($opening) is not drawn whole as the offscreen render ($photo)"
  read -r pw ph < <(settled_parent_size "$child")
  [ "$((pw - w2))x$((ph - h2))" = "$margin" ] ||
    fail "Ardour's window for the editor is $pw x $ph around an editor of $w2 x $h2 ($opening; at the design size its margin is $margin)"
  echo "reopened ($opening): the editor at ${w2}x${h2} in Ardour's plug-in window, photo $photo"
  quit_ardour
done
echo "Ardour reopened Vesk's editor ($format) at the saved scale 2, with the session and from the mixer"
