#!/usr/bin/env bash
# The browser build, from a fresh Debian 12 machine: installs emscripten and chromium, enables
# Debian's source packages, builds the wasm dependency prefix once (tools/web/build-deps.sh),
# builds the game into build/web/site and puppeteer-core into build/web-tools for the tests.
#   tools/web/build.sh            build the page
#   tools/web/build.sh test       build it, run the platform tests under node and the smoke test
# SR_WEB_PORT=N gives the smoke test's server a port of its own (by default any free one).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
export NODE_PATH=/usr/share/nodejs
jobs="${SR_WEB_JOBS:-4}"

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

# tcl builds SQLite's amalgamation; dpkg-dev unpacks source packages; the native compiler and
# fonts are what the asset tools and the page's font come from (fonttools cuts the page's copy
# down); oggenc compresses the music and the long effects.
packages=(emscripten python3 chromium dpkg-dev tcl cmake ninja-build pkg-config fonts-dejavu-core fonttools vorbis-tools
  libglm-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev libstb-dev libgtest-dev libgmock-dev)
# A node that comes with its own npm (another vendor's build) conflicts with Debian's npm.
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then missing+=("$p"); fi
done
# Source packages of the archive this machine already uses, as a deb822 entry of our own (a
# one-line deb-src .list beside a deb822 .sources file is a conflicting duplicate to apt).
src_list=/etc/apt/sources.list.d/shardrun-web-src.sources
need_update=0
if [ ! -f "$src_list" ]; then
  base=/etc/apt/sources.list.d/debian.sources
  if [ ! -f "$base" ]; then
    echo "web: no $base to take the archive from; add a deb-src entry by hand" >&2
    exit 1
  fi
  # Every deb stanza of the machine's own list, as deb-src.
  awk 'BEGIN{RS=""; ORS="\n\n"} /Types:[^\n]*deb/ {sub(/Types:[^\n]*/, "Types: deb-src"); print}' "$base" \
    | "${sudo[@]}" tee "$src_list" >/dev/null
  need_update=1
fi
if [ "${#missing[@]}" -gt 0 ] || [ "$need_update" = 1 ]; then
  "${sudo[@]}" apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "web: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

SR_WEB_JOBS="$jobs" tools/web/build-deps.sh

mkdir -p build/web-tools
if [ ! -d build/web-tools/node_modules/puppeteer-core ]; then
  (cd build/web-tools && { [ -f package.json ] || npm init -y >/dev/null; } &&
    npm install --no-audit --no-fund --loglevel=error puppeteer-core@22)
fi

(cd web && cmake --preset web >/dev/null && cmake --build --preset web -j"$jobs" --target shardrun_web)
if [ "${1:-}" = test ]; then
  # No folder of this checkout is written into the page, so another folder builds the same bytes.
  if grep -laF "$root" build/web/site/*; then
    echo "web: the files above name the checkout's folder $root" >&2
    exit 1
  fi
  # The platform's tests under node. Left out (see web/CMakePresets.json): the picture tests
  # (PictureTest, Pictures/UiOrder, Methods/UiFill, Alphas/Blend, and PadWindow's window: no GL context under node; the smoke test renders in Chromium instead), the sound tests (the
  # browser's OpenAL has no loopback device), and four that check what differs here on purpose:
  # the rollback journal in place of WAL, the /prefs folder, the kill -9 tests of a child
  # process, and the store's fault table (its file holds values in a write-ahead log that a
  # killed child left); the install test is a shell script of the native build. One at a time: under
  # emscripten every process has the same pid, so tests that name temp files by pid collide
  # when run side by side.
  (cd web && cmake --build --preset web -j"$jobs" --target \
    test_platform_core test_platform_scenefile test_platform_services test_platform_physics \
    test_platform_ui test_platform_anim test_platform_fx test_platform_render &&
    ctest --preset web -j1)
  node --test tools/web/serve_test.mjs
  node tools/web/smoke.mjs build/web/site
fi
