#!/bin/sh
# `cmake --install` puts the three modules where hosts scan, and vesk-host loads each installed one:
# with a prefix given, PREFIX/lib/{vst3,clap,vst}; without, the configured prefix (under DESTDIR, so
# nothing outside the temporary folder is touched): the user's folders ~/.vst3, ~/.clap, ~/.vst when
# the build took the default prefix, else the system layout.
# Usage: install_test.sh BUILD_DIR VESK_HOST CONFIGURED_PREFIX USER_PREFIX (empty: not the default)
set -eu
build=$1 host=$2 configured=$3 user=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# expects exactly the three modules below $1 in the folders $2 (VST3), $3 (CLAP), $4 (VST 2.4)
expect() {
  root=$1
  for module in "$2/Vesk.vst3" "$3/Vesk.clap" "$4/Vesk.so"; do
    if ! "$host" info "$root/$module" >"$tmp/info" 2>&1 || ! grep -q "Vesk" "$tmp/info"; then
      cat "$tmp/info"
      echo "FAIL: vesk-host does not load $root/$module" >&2
      exit 1
    fi
  done
  found=$(cd "$root" && find . -type f | sort | tr '\n' ' ')
  wanted=$(printf '%s\n' "./$2/Vesk.vst3/Contents/x86_64-linux/Vesk.so" "./$3/Vesk.clap" "./$4/Vesk.so" | sort | tr '\n' ' ')
  if [ "$found" != "$wanted" ]; then
    echo "FAIL: installed [$found], expected [$wanted]" >&2
    exit 1
  fi
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
expect "$tmp/prefix" lib/vst3 lib/clap lib/vst

DESTDIR="$tmp/dest" cmake --install "$build" >/dev/null
if [ -n "$user" ]; then
  expect "$tmp/dest$configured" .vst3 .clap .vst
else
  expect "$tmp/dest$configured" lib/vst3 lib/clap lib/vst
fi
echo "installed and loaded: prefix layout and configured prefix $configured"
