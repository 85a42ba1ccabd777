#!/usr/bin/env bash
# Audacity, on its own Xvfb, opens the VST 2.4 module's editor in its effect dialog as a user does: a
# second of silence opened, Select > All, then the Effect menu's entry for Vesk. Audacity's window for
# the plug-in has a visual of its own, not the screen's default. The photo
# (OUTDIR/audacity-vst2-editor.png) must show our editor in the dialog: another client's window at the
# editor's size, drawn as the offscreen render of vesk-snapshot draws it.
# Usage: audacity_editor_test.sh MODULE AUDACITY SNAPSHOT OUTDIR
set -euo pipefail
module=$1 audacity=$2 snapshot=$3 outdir=$4
work=$(mktemp -d)
# shellcheck source=editor_photo.sh
source "$(dirname "$0")/editor_photo.sh"
export HOME="$work/home"
mkdir -p "$HOME/.config/audacity" "$work/tmp" "$work/vst" "$outdir"
# the module under its own name in a folder of its own, by its absolute path
ln -s "$(readlink -f "$module")" "$work/vst/Vesk.so"
export VST_PATH="$work/vst"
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
"$snapshot" --out "$work/reference.png" >/dev/null 2>&1 || fail "vesk-snapshot failed"
read -r ref_w ref_h < <(identify -format '%w %h\n' "$work/reference.png")

setsid "$audacity" "$work/silence.wav" >"$work/host.log" 2>&1 &
host_pid=$!
main=$(await_window '^silence$' 120 "$host_pid")
[ -n "$main" ] || fail "no Audacity window within 120 s"
sleep 2
read -r mx my _ < <(geometry "$main")

# NAME X: the menu-bar entry NAME at X (window pixels) opens its menu; prints the menu's "X Y W H"
open_menu() {
  local before window=""
  before=$(xdotool search --onlyvisible --name '^audacity$' 2>/dev/null | sort) || true
  xdotool mousemove $((mx + $2)) $((my + 12)) click 1
  for _ in $(seq 30); do
    sleep 0.2
    window=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '^audacity$' 2>/dev/null | sort) |
      head -n1) || true
    [ -n "$window" ] && break
  done
  [ -n "$window" ] || fail "the $1 menu did not open"
  geometry "$window"
}

# Select > All: the menu's first entry
read -r x y w h < <(open_menu Select 107)
xdotool mousemove $((x + 40)) $((y + 12)) click 1
sleep 1
# Effect > Vesk...: the menu's last entry (effects by name, plug-ins after the built-in groups)
read -r x y w h < <(open_menu Effect 419)
xdotool mousemove $((x + 40)) $((y + h - 14)) click 1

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
