#!/usr/bin/env bash
# Qtractor's plug-in scanner loads Vesk.clap and lists it: one audio effect "Vesk" with a stereo pair,
# one MIDI input and 15 parameters.
# Usage: qtractor_scan_test.sh MODULE SCANNER
set -euo pipefail
module=$1 scanner=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"
echo "CLAP:$module" | timeout 60 "$scanner" >"$work/out" 2>"$work/err"
line=$(grep -E "^CLAP\|Vesk\|" "$work/out" || true)
if ! [[ "$line" =~ ^CLAP\|Vesk\|2:2\|1:0\|15:0\|[^|]*\|$module\|0\| ]]; then
  echo "qtractor_plugin_scan did not list Vesk as expected; it wrote:" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
fi
echo "listed: $line"
