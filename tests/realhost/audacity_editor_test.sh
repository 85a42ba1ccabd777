#!/usr/bin/env bash
# Audacity, on its own Xvfb, opens the VST 2.4 module's editor in its effect dialog as a user does: a
# second of silence opened, Select > All, then the Effect menu's entry for Vesk. The menus' entries are
# found by name, read through the accessibility bus (menu_entry.py), wherever other plug-ins put them:
# the neighbour plug-in NEIGHBOUR (a LADSPA module, optional) sits in a folder Audacity scans and must
# be listed after Vesk. Audacity's window for the plug-in has a visual of its own, not the screen's
# default. The photo (OUTDIR/audacity-vst2-editor.png) must show our editor in the dialog: another
# client's window at the editor's size, drawn as the offscreen render of vesk-snapshot draws it.
# Usage: audacity_editor_test.sh MODULE AUDACITY SNAPSHOT OUTDIR PYTHON [NEIGHBOUR]
#   PYTHON: a Python 3 with GObject's Atspi bindings
set -euo pipefail
module=$1 audacity=$2 snapshot=$3 outdir=$4 python=$5 neighbour=${6:-}
work=$(mktemp -d)
# shellcheck source=editor_photo.sh
source "$(dirname "$0")/editor_photo.sh"
export HOME="$work/home"
mkdir -p "$HOME/.config/audacity" "$work/tmp" "$work/vst" "$outdir"
# the module under its own name in a folder of its own, by its absolute path
ln -s "$(readlink -f "$module")" "$work/vst/Vesk.so"
export VST_PATH="$work/vst"
# shellcheck source=neighbour.sh
source "$(dirname "$0")/neighbour.sh"
use_ladspa_neighbour "$neighbour"
# no welcome dialog; projects in our folder, so no other run's recovery dialog
cat >"$HOME/.config/audacity/audacity.cfg" <<CFG
PrefsVersion=1.1.1r1
[GUI]
ShowSplashScreen=0
[Version]
Major=3
Minor=2
Micro=4
[Directories]
TempDir=$work/tmp
CFG
# a second of stereo silence, 16-bit at 48 kHz
{
  printf 'RIFF\x24\xee\x02\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x80\xbb\x00\x00\x00\xee\x02\x00\x04\x00\x10\x00'
  printf 'data\x00\xee\x02\x00'
  head -c 192000 /dev/zero
} >"$work/silence.wav"

start_xvfb
start_session_bus
"$snapshot" --out "$work/reference.png" >/dev/null 2>&1 || fail "vesk-snapshot failed"
read -r ref_w ref_h < <(identify -format '%w %h\n' "$work/reference.png")

setsid "$audacity" "$work/silence.wav" >"$work/host.log" 2>&1 &
host_pid=$!
main=$(await_window '^silence$' 120 "$host_pid")
[ -n "$main" ] || fail "no Audacity window within 120 s"
sleep 2

# MENU ENTRY: the entry of Audacity's menu MENU picked with the mouse, found by its name
menu_entry=("$python" "$(dirname "$0")/menu_entry.py")
pick() {
  local said
  said=$("${menu_entry[@]}" pick audacity "$1" "$2" 2>&1) || fail "$said"
}
pick Select All
sleep 1
effects=$("${menu_entry[@]}" list audacity Effect 2>&1) || fail "$effects"
grep -qx 'Vesk\.\.\.' <<<"$effects" || fail "no entry Vesk... in Audacity's Effect menu: $(paste -sd'|' <<<"$effects")"
if [ -n "$neighbour" ]; then
  sed -n '/^Vesk\.\.\.$/,$p' <<<"$effects" | grep -qx 'Zzz Neighbour' ||
    fail "the neighbour is not listed after Vesk in Audacity's Effect menu: $(paste -sd'|' <<<"$effects")"
fi
pick Effect Vesk...

dialog=$(await_window '^Vesk$' 15 "$host_pid")
[ -n "$dialog" ] || fail "no effect dialog for Vesk"
photo="$outdir/audacity-vst2-editor.png"
found=""
for _ in $(seq 20); do
  found=$(foreign_child "$dialog")
  [ -n "$found" ] && break
  sleep 0.5
done
xdotool mousemove 1599 999
sleep 1
import -window root "$photo"
if [ -z "$found" ]; then
  xwininfo -tree -id "$dialog" | tail -n +6
  grep -m1 'editor window' "$work/host.log" || true
  fail "no editor window in Audacity's effect dialog (photo $photo)"
fi
read -r child x y <<<"$found"
parent=$(xwininfo -children -id "$child" | sed -n -E 's/^ *Parent window id: (0x[0-9a-f]+).*/\1/p')
echo "Audacity's window for the editor: $(xwininfo -id "$parent" | grep -E 'Depth|Visual:' | tr -s ' ' | paste -sd' ')" \
  "(the screen's default: $(xwininfo -root | grep -E 'Visual:' | tr -s ' '))"
matches_reference "$photo" "$x" "$y" ||
  fail "the editor in Audacity's effect dialog is not drawn as the offscreen render ($photo)"
echo "Audacity showed Vesk's editor (VST 2.4) at ${ref_w}x${ref_h} in its effect dialog, photo $photo"
