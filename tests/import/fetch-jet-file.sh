#!/usr/bin/env bash
# Puts a real Jet 4 file into the build tree for the reader's tests: Monitor.mdb from Debian's
# mrtg-contrib package (GPL, in its documentation's examples). The package is downloaded and unpacked
# here rather than installed, since slim images leave documentation files out when installing.
# Usage: fetch-jet-file.sh DEST_FILE
set -euo pipefail

dest=$1
[ -s "$dest" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

as_root=()
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
fi

# A fresh machine may have no package lists yet (install-deps refreshes them only when it installs).
if ! apt-get download -q mrtg-contrib >download.log 2>&1; then
    "${as_root[@]}" apt-get update -q >/dev/null
    apt-get download -q mrtg-contrib
fi
dpkg-deb -x mrtg-contrib_*.deb unpacked
found=$(find unpacked -name 'Monitor.mdb*' | head -n 1)
if [ -z "$found" ]; then
    echo "mrtg-contrib holds no Monitor.mdb" >&2
    exit 1
fi
mkdir -p "$(dirname "$dest")"
case "$found" in
*.gz) gunzip -c "$found" >"$dest.part" ;;
*) cp "$found" "$dest.part" ;;
esac
mv "$dest.part" "$dest"
