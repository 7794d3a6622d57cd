#!/usr/bin/env bash
# Installs the build into a fresh prefix and starts the installed program from the command on
# the PATH, headless: the files a desktop expects are in place, and the program lays out its
# folders, opens its system database and waits at the login.
# Arguments: the build tree, a scratch folder of the test's own (removed afterwards).
set -euo pipefail
build=$1
scratch=$2
prefix=$scratch/prefix
home=$scratch/home
rm -rf "$scratch"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
program=
cleanup() {
  if [ -n "$program" ]; then
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
id=com.example.kova
for expected in bin/kova lib/kova/kova-xlsread "lib/kova/升级说明.TXT" share/applications/$id.desktop \
    share/mime/packages/$id.xml share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/icons/hicolor/16x16/apps/$id.png share/icons/hicolor/256x256/apps/$id.png; do
  [ -e "$prefix/$expected" ] || { echo "not installed: $expected"; exit 1; }
done
grep -q '^Exec=kova %f$' "$prefix/share/applications/$id.desktop"
grep -q "^Icon=$id\$" "$prefix/share/applications/$id.desktop"
# The desktop's own validators, where they are installed, find nothing to say.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop"
  [ -z "$(desktop-file-validate "$prefix/share/applications/$id.desktop")" ] || exit 1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"
fi

# The desktop's caches: left alone for a prefix the desktop does not read, brought up to date for
# the user's own data folder (each where its tool is installed), left alone again when the
# install is staged for a package.
[ ! -e "$prefix/share/mime/mime.cache" ] || { echo "caches written for a prefix the desktop does not read"; exit 1; }
user=$scratch/user
env XDG_DATA_HOME="$user/share" cmake --install "$build" --prefix "$user" >/dev/null
if command -v update-mime-database >/dev/null; then
  grep -q '^[0-9]*:application/x-kova:\*\.kova$' "$user/share/mime/globs2" || { echo "MIME database not updated"; exit 1; }
  if command -v xdg-mime >/dev/null; then
    : >"$scratch/A1.kova"
    type=$(env XDG_DATA_HOME="$user/share" xdg-mime query filetype "$scratch/A1.kova")
    [ "$type" = application/x-kova ] || { echo "xdg-mime takes A1.kova for $type"; exit 1; }
  fi
fi
if command -v update-desktop-database >/dev/null; then
  grep -q "^application/x-kova=$id.desktop;\?\$" "$user/share/applications/mimeinfo.cache" \
    || { echo "desktop database not updated"; exit 1; }
fi
if command -v gtk-update-icon-cache >/dev/null; then
  [ -s "$user/share/icons/hicolor/icon-theme.cache" ] || { echo "icon cache not updated"; exit 1; }
fi
env DESTDIR="$scratch/staged" XDG_DATA_HOME="$user/share" cmake --install "$build" --prefix "$user" >/dev/null
[ -e "$scratch/staged$user/share/applications/$id.desktop" ]
for cache in mime/mime.cache applications/mimeinfo.cache icons/hicolor/icon-theme.cache; do
  [ ! -e "$scratch/staged$user/share/$cache" ] || { echo "$cache written into a staged install"; exit 1; }
done

env QT_QPA_PLATFORM=offscreen HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home" \
  "$prefix/bin/kova" >"$scratch/output.txt" 2>&1 &
program=$!
for _ in $(seq 1 600); do
  kill -0 "$program" 2>/dev/null || { echo "the installed program ended:"; cat "$scratch/output.txt"; exit 1; }
  database=$(find "$prefix" "$home" -path '*/Data/GL.xgl' -print -quit)
  if [ -n "$database" ] && [ -S "$home/runtime/XQSOFT_KOVA.socket" ]; then
    echo "the installed program started with $database"
    exit 0
  fi
  sleep 0.1
done
echo "the installed program did not reach its login within a minute:"
cat "$scratch/output.txt"
exit 1
