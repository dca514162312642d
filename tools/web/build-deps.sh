#!/usr/bin/env bash
# Builds the wasm dependency prefix (SDL2, freetype, SDL2_ttf, Bullet, SQLite, GoogleTest and
# the header-only libraries) from Debian's source packages into build/web-deps/prefix.
# Built once: a stamp keyed by this script's contents and the package versions skips a rebuild.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deps="$root/build/web-deps"
prefix="$deps/prefix"
src="$deps/src"
jobs="${SR_WEB_JOBS:-4}"
export NODE_PATH=/usr/share/nodejs
# Every compile of the libraries names its files relative to the checkout, so the page built
# from them is the same bytes in any folder.
export EMCC_CFLAGS="-ffile-prefix-map=$root/="

packages=(libsdl2 freetype libsdl2-ttf bullet sqlite3)
versions=""
for p in "${packages[@]}"; do
  versions+="$p=$(apt-cache showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p' | head -1);"
done
stamp="$(printf '%s\n%s\n' "$versions" "$(sha256sum "$0")" | sha256sum | cut -c1-16)"
if [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$stamp" ]; then
  echo "web-deps: prefix up to date ($prefix)"
  exit 0
fi

rm -rf "$prefix" "$deps/work"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$src" "$deps/work"
cd "$src"
for p in "${packages[@]}"; do
  if ! ls "${p}"_*.dsc >/dev/null 2>&1; then
    apt-get source --download-only "$p"
  fi
done
cd "$deps/work"
for f in "$src"/*.orig.tar.*; do
  case "$f" in *.asc | *ft2demos* | *ft2docs* | *orig-www*) continue ;; esac
  tar xf "$f"
done

cm=(emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF)

echo "web-deps: SDL2"
# SDL ships a ready configuration for this platform (SDL_config_emscripten.h, threads off when
# not built with pthreads), so its sources build directly: its CMake probes take several
# seconds each under emcc and would make most of the prefix's time.
(
  cd SDL2-*
  dirs=(. atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
    filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten joystick/virtual libm
    loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten render
    render/software render/opengles2 sensor sensor/dummy stdlib thread thread/generic timer
    timer/unix video video/emscripten video/yuv2rgb)
  mkdir -p obj
  for d in "${dirs[@]}"; do ls src/"$d"/*.c; done | sort -u >sources.txt
  xargs -P "$jobs" -I{} sh -c 'o=obj/$(echo "{}" | tr / _).o; exec emcc -O2 -Iinclude -c "{}" -o "$o"' <sources.txt
  emar rcs "$prefix/lib/libSDL2.a" obj/*.o
  mkdir -p "$prefix/include/SDL2"
  cp include/*.h "$prefix/include/SDL2/"
)

echo "web-deps: freetype"
"${cm[@]}" -S freetype-* -B b-ft -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
cmake --build b-ft -j"$jobs" >/dev/null && cmake --install b-ft >/dev/null

echo "web-deps: SDL2_ttf"
# One source file; built directly against the prefix's SDL2 and freetype (no harfbuzz).
emcc -O2 -I"$prefix/include/SDL2" -I"$prefix/include/freetype2" -DTTF_USE_HARFBUZZ=0 \
  -c SDL2_ttf-*/SDL_ttf.c -o SDL_ttf.o
emar rcs "$prefix/lib/libSDL2_ttf.a" SDL_ttf.o
cp SDL2_ttf-*/SDL_ttf.h "$prefix/include/SDL2/"

echo "web-deps: Bullet"
"${cm[@]}" -S bullet3-* -B b-bullet -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
  -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON >/dev/null
cmake --build b-bullet -j"$jobs" --target BulletDynamics BulletCollision LinearMath >/dev/null
mkdir -p "$prefix/include/bullet"
find b-bullet -name 'lib*.a' \( -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' -o -name 'libLinearMath.a' \) \
  -exec cp {} "$prefix/lib/" \;
(cd bullet3-*/src && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)

echo "web-deps: SQLite"
# The amalgamation is generated from the source tree by the host's tools, then built for wasm.
(cd sqlite3-* && mkdir -p host && cd host && ../configure --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
sq="$(echo sqlite3-*/host)"
emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -c "$sq/sqlite3.c" -o sqlite3.o
emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
cp "$sq/sqlite3.h" "$prefix/include/"

echo "web-deps: GoogleTest"
"${cm[@]}" -S /usr/src/googletest -B b-gtest -Dgtest_disable_pthreads=ON >/dev/null
cmake --build b-gtest -j"$jobs" >/dev/null && cmake --install b-gtest >/dev/null

echo "web-deps: header-only libraries"
for d in glm nlohmann spdlog fmt CLI stb; do
  cp -r "/usr/include/$d" "$prefix/include/"
done

rm -rf "$deps/work"
echo "$stamp" >"$prefix/.stamp"
echo "web-deps: prefix ready ($prefix)"
