#!/usr/bin/env bash
# Installs what building and testing Pellumor needs on Debian 12, and only
# what is missing, so it can run before every build. Works as root and, for
# other users, through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config make git zip
  libcpp-httplib-dev nlohmann-json3-dev libzip-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  chromium poppler-utils
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
if [ "${1:-}" = "--wincheck" ]; then
  packages+=(g++-mingw-w64-x86-64-posix)
fi
# Node.js may come from elsewhere with its own npm; Debian's packages only
# when there is none.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages: reinstall only when the lock file changed since the last run.
stamp=node_modules/.pellumor-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
