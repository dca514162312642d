#!/usr/bin/env bash
# Sets up a Debian 12 machine for shardrun, builds it, and then plays or tests:
#   ./setup.sh play [GAME FLAGS...]   build the release game and start it
#   ./setup.sh test                   build everything and run the whole suite through CTest
#   ./setup.sh web [PORT]             build the browser version and serve it on 127.0.0.1
# Installs only the packages that are missing (through sudo when not root); a second run
# with nothing changed skips apt and rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")"

mode="${1:-}"
case "$mode" in
  play | test) shift ;;
  web)
    # Its own packages and build (tools/web/build.sh); the desktop set-up below is not needed.
    shift
    tools/web/build.sh
    exec node tools/web/serve.mjs build/web/site "${1:-8080}"
    ;;
  *)
    echo "usage: ./setup.sh play [GAME FLAGS...] | ./setup.sh test | ./setup.sh web [PORT]" >&2
    exit 2
    ;;
esac

packages=(
  g++ cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  xvfb xauth libstb-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core libopenal-dev
  libbullet-dev libsqlite3-dev nlohmann-json3-dev libspdlog-dev libcli11-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev help2man appstream clang-14 libclang-rt-14-dev python3 dpkg-dev lintian
  vorbis-tools clang-format
)

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: run as root, or install sudo, to install: ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"
# CI builds with every warning an error (.ci/run sets SR_WERROR=ON); a player's build does not.
cmake --preset release -DSR_WERROR="${SR_WERROR:-OFF}" >/dev/null
if [ "$mode" = test ]; then
  cmake --build --preset release -j"$jobs"
  ctest --preset release -j"$jobs"
  exit 0
fi

cmake --build --preset release -j"$jobs" --target shardrun
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "$#" -eq 0 ]; then
  # Nowhere to open a window (a server, a container): let the game play itself headless.
  echo "setup: no display here; running a headless autopilot round instead of the window" >&2
  exec build/release/shardrun --headless --autopilot --seconds 120
fi
exec build/release/shardrun "$@"
