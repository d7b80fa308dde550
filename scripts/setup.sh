#!/usr/bin/env bash
# Shared by test.sh and run.sh: installs the Debian packages the build, the
# tests and the demo need (only when one is missing; fonts-liberation2 gives
# the windows a face with the whole Cyrillic alphabet where "MS Sans Serif" is
# missing), then configures and builds into build/.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  fonts-liberation2
  unrtf libxml2-utils xmltv-util poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The build's progress goes to a log, shown only when the build fails.
log="$root/build/build.log"
echo "Building into build/ (progress in build/build.log) ..."
if ! cmake --build "$root/build" -j"$(nproc)" >"$log" 2>&1; then
  cat "$log"
  echo "The build failed; its output is above and in $log." >&2
  exit 1
fi
