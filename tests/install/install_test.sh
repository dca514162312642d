#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the installed tree to a second prefix and
# plays it from / : the game must read its assets from beside its executable, and know
# nothing of the source or build tree. Then the Debian package made from the same build must
# pass lintian.
#   install_test.sh BUILD_DIR APP_ID [release|sanitize]
set -euo pipefail
build="$(cd "$1" && pwd)"
app_id="$2"
kind="${3:-release}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/sr_install_test_XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$tmp/first" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
cp -a "$tmp/first" "$tmp/moved"
rm -rf "$tmp/first"
prefix="$tmp/moved"
export XDG_DATA_HOME="$tmp/xdg"

for f in games/shardrun share/shardrun/scenes/build.json share/shardrun/scenes/course_01.json \
  share/shardrun/anim/bob.json share/shardrun/sounds/glass_1.ogg share/shardrun/pictures/medal_3.png \
  "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" share/man/man6/shardrun.6.gz \
  share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/"$app_id.png" \
  "share/icons/hicolor/scalable/apps/$app_id.svg" share/doc/shardrun/copyright share/doc/shardrun/changelog.gz; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
[ ! -e "$prefix/share/shardrun/README.md" ] || fail "the assets' developer notes were installed"
[ ! -e "$prefix/share/shardrun/assets" ] || fail "assets installed one folder too deep"
game="$prefix/games/shardrun"
# GCC's sanitizers write each header's own path into their reports, past the prefix maps; a
# sanitized build is never shipped, so only the others are held to this.
if [ "$kind" != sanitize ]; then
  for tree in "$source_dir" "$build"; do
    if grep -qaF "$tree" "$game"; then fail "the installed game names $tree"; fi
  done
fi
gzip -dc "$prefix/share/man/man6/shardrun.6.gz" | grep -q -- 'headless' || fail "the man page lacks the options"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net "$prefix" >"$tmp/appstream.log" 2>&1 || { cat "$tmp/appstream.log"; fail "appstreamcli validate-tree"; }
fi

# A scene that only the installed copy has: it plays only if the installed tree is the one read.
scenes="$prefix/share/shardrun/scenes"
sed 's/"name": "course_01"/"name": "installed_only"/' "$scenes/course_01.json" >"$scenes/installed_only.json"
cd /
out="$("$game" --headless --scene installed_only --autopilot --data-dir "$tmp/data")" ||
  fail "headless run from / exited $?"
case "$out" in
  *'"scene":"installed_only"'*'"outcome":"finished"'*) ;;
  *) fail "headless run from /: $out" ;;
esac

"$game" validate "$scenes" >"$tmp/validate.log" 2>&1 || { cat "$tmp/validate.log"; fail "validate $scenes"; }

# Bare `validate` checks the installed scenes: a broken one there must be reported by its path.
echo '{"name": "broken", "objects": [{"id": "x", "components": [{"type": "NoSuchKind"}]}]}' >"$scenes/broken.json"
if "$game" validate >"$tmp/validate.log" 2>&1; then
  fail "validate passed over a broken installed scene"
fi
grep -q "^$scenes/broken.json: " "$tmp/validate.log" || { cat "$tmp/validate.log"; fail "bare validate did not check $scenes"; }
# Without its assets the installed game says where it looked, in one line, and stops.
rm -rf "$prefix/share/shardrun"
if "$game" --headless --scene course_01 --autopilot --data-dir "$tmp/data" >"$tmp/out.log" 2>"$tmp/err.log"; then
  fail "the game ran without its assets"
fi
[ "$(wc -l <"$tmp/err.log")" -eq 1 ] && grep -qF "$prefix/share/shardrun" "$tmp/err.log" ||
  { cat "$tmp/err.log"; fail "no one-line error naming $prefix/share/shardrun"; }
[ ! -s "$tmp/out.log" ] || fail "a report was printed without assets: $(cat "$tmp/out.log")"
echo "installed game ran from $prefix"

# The package: lintian reports nothing at warning or error level.
command -v lintian >/dev/null || fail "lintian is not installed (setup.sh installs it)"
cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack -G DEB"; }
deb="$(ls "$tmp"/pkg/shardrun_*.deb)"
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || { cat "$tmp/lintian.log"; fail "lintian on $(basename "$deb")"; }
echo "$(basename "$deb") passes lintian"
