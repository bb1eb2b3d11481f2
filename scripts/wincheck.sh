#!/usr/bin/env bash
# Compiles every source of the program for Windows with MinGW, syntax only:
# the Windows parts (platform layer, folder view, sockets) are built nowhere
# else here. The libraries' headers are Debian's own, reached through a
# folder of links so that MinGW does not see the rest of /usr/include.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=${WIN_CXX:-x86_64-w64-mingw32-g++-posix}
inc=$(mktemp -d)
trap 'rm -rf "$inc"' EXIT
mkdir -p "$inc/arch/openssl"
for h in nlohmann openssl httplib.h zip.h zipconf.h; do
  ln -s "/usr/include/$h" "$inc/$h"
done
for h in /usr/include/x86_64-linux-gnu/openssl/*; do ln -s "$h" "$inc/arch/openssl/"; done
# The version comes from package.json, as in the real build.
version=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' package.json)
[ -n "$version" ] || { echo "wincheck: no version in package.json"; exit 1; }
failed=0
for f in src/*/*.cc; do
  case "$f" in *_linux.cc) continue ;; esac
  if ! "$cxx" -std=c++2b -fsyntax-only -Isrc -I"$inc" -I"$inc/arch" -DPLM_VERSION="\"$version\"" "$f"; then
    echo "wincheck: $f does not compile for Windows"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "wincheck: every source compiles for Windows"
exit "$failed"
