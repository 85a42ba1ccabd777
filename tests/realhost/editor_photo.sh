# What the editor tests in real hosts share; sourced after the caller made work (a folder of its own).
# The host under test runs in the process group host_pid and writes work/host.log; the caller sets
# ref_w and ref_h to the size of the reference drawing work/reference.png.
xvfb_pid="" host_pid="" bus_pid=""
cleanup() {
  stop "$host_pid"
  stop "$bus_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  [ -f "$work/host.log" ] && grep -v -E '^(ALSA lib|$)|Gdk-CRITICAL' "$work/host.log" | tail -30
  exit 1
}

stop() { # PID: the process group it leads, TERM then KILL
  [ -n "$1" ] || return 0
  kill -TERM -- "-$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 -- "-$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL -- "-$1" 2>/dev/null || true
}

# An Xvfb of its own (its process group leader in xvfb_pid); DISPLAY names it.
start_xvfb() {
  setsid Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
  xwininfo -root >/dev/null 2>&1 || fail "no connection to Xvfb on $DISPLAY: $(cat "$work/xvfb.log")"
}

# A D-Bus session bus of its own, after start_xvfb (its process group leader in bus_pid, with the
# accessibility bus it starts when a program asks for it); DBUS_SESSION_BUS_ADDRESS names it.
start_session_bus() {
  mkdir -p -m 700 "$work/run"
  export XDG_RUNTIME_DIR="$work/run"
  unset NO_AT_BRIDGE
  setsid dbus-daemon --session --nofork --address="unix:path=$work/run/bus" >"$work/bus.log" 2>&1 &
  bus_pid=$!
  for _ in $(seq 100); do [ -S "$work/run/bus" ] && break; sleep 0.1; done
  [ -S "$work/run/bus" ] || fail "dbus-daemon did not start: $(cat "$work/bus.log")"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus"
}

# PATTERN SECONDS [PID]: the first visible window whose name matches PATTERN, waited for up to SECONDS
# (no longer once the process PID has ended); prints its id, or nothing
await_window() {
  local id="" deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    [ -n "$id" ] && break
    [ -z "${3:-}" ] || kill -0 "$3" 2>/dev/null || break
    sleep 0.5
  done
  echo "$id"
}

# WINDOW: its root position and size, as "X Y W H"
geometry() {
  xwininfo -id "$1" | sed -n -E 's/^ *(Absolute upper-left [XY]|Width|Height): +(-?[0-9]+)$/\2/p' | paste -sd' '
}

# TOP [W H]: our editor's window among the descendants of the host's plug-in window TOP: mapped, of
# the editor's size (W x H, else the reference's), with an id of a client none of its ancestors up to
# TOP belongs to (X gives each client its own id range, told by the bits above the low 21; a host may
# have a connection of its own for the parent it hands over, as Ardour's VST 2.4 host has); printed
# as "ID X Y" (root coordinates), or nothing.
foreign_child() {
  local top=$(($1)) want_w=${2:-$ref_w} want_h=${3:-$ref_h}
  xwininfo -tree -id "$top" 2>/dev/null |
    sed -n -E 's/^ *(0x[0-9a-f]+) .* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2 \3 \4 \5/p' |
    while read -r id w h x y; do
      [ "$w" -eq "$want_w" ] && [ "$h" -eq "$want_h" ] || continue
      xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
      local up=$((id)) own=1 depth=0
      while [ "$up" -ne "$top" ] && [ "$up" -ne 0 ] && [ $((depth += 1)) -le 20 ]; do
        up=$(($(xwininfo -children -id "$up" | sed -n -E 's/^ *Parent window id: (0x[0-9a-f]+).*/\1/p')))
        [ $((up >> 21)) -ne $((id >> 21)) ] || own=0
      done
      if [ "$own" = 1 ] && [ "$up" -eq "$top" ]; then
        echo "$id $x $y"
        return 0
      fi
    done || true
}

# PHOTO (root window) at X Y matches the reference (or REF, drawn at the scale K): nearly all pixels
# within a small distance, and so does each of a few regions on its own (the logo, the comp knob, the
# filter rows, the mix knob)
matches_reference() {
  local photo=$1 x=$2 y=$3 ref=${4:-$work/reference.png} k=${5:-1} region rw rh rx ry bad
  for region in "${ref_w}x${ref_h}+0+0" 110x110+20+20 90x85+195+60 130x95+365+40 90x80+505+50; do
    IFS='x+' read -r rw rh rx ry <<<"$region"
    rw=$((rw * k)) rh=$((rh * k)) rx=$((rx * k)) ry=$((ry * k)) region="${rw}x${rh}+${rx}+${ry}"
    convert "$photo" -crop "${rw}x${rh}+$((x + rx))+$((y + ry))" +repage "$work/part.png"
    convert "$ref" -crop "$region" +repage "$work/part-ref.png"
    bad=$(compare -metric AE -fuzz 6% "$work/part-ref.png" "$work/part.png" null: 2>&1) || true
    [[ $bad =~ ^[0-9]+$ ]] && [ "$bad" -le $((rw * rh / 100)) ] || return 1
  done
}

# WINDOW: the width and height of its parent
parent_size() {
  local parent
  parent=$(xwininfo -children -id "$1" | sed -n -E 's/^ *Parent window id: (0x[0-9a-f]+).*/\1/p')
  xwininfo -id "$parent" | sed -n -E 's/^ *(Width|Height): +([0-9]+)$/\2/p' | paste -sd' '
}

# The size of the window's parent once the host has finished sizing it: the same for three reads in a
# row, half a second apart (at most 30 s).
settled_parent_size() {
  local last="" now same=0
  for _ in $(seq 60); do
    now=$(parent_size "$1")
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && break
    else
      same=0
    fi
    last=$now
    sleep 0.5
  done
  echo "$last"
}
