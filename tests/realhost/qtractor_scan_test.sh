#!/usr/bin/env bash
# Qtractor's plug-in scanner loads Vesk.clap and lists it: one audio effect "Vesk" with a stereo pair,
# one MIDI input and 15 parameters. With NEIGHBOUR (a LADSPA module) the scanner gets that first, as
# in a scan of folders holding other plug-ins: Vesk's row is found by its name, and the neighbour's
# row must be there too.
# Usage: qtractor_scan_test.sh MODULE SCANNER [NEIGHBOUR]
set -euo pipefail
module=$1 scanner=$2 neighbour=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"
{
  [ -z "$neighbour" ] || echo "LADSPA:$neighbour"
  echo "CLAP:$module"
} | timeout 60 "$scanner" >"$work/out" 2>"$work/err"
line=$(grep -E "^CLAP\|Vesk\|" "$work/out" || true)
if ! [[ "$line" =~ ^CLAP\|Vesk\|2:2\|1:0\|15:0\|[^|]*\|$module\|0\| ]]; then
  echo "qtractor_plugin_scan did not list Vesk as expected; it wrote:" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
fi
if [ -n "$neighbour" ] && ! grep -qE "^LADSPA\|Zzz Neighbour\|" "$work/out"; then
  echo "qtractor_plugin_scan did not list the neighbour; it wrote:" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
fi
echo "listed: $line"
