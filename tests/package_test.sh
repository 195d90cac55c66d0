#!/usr/bin/env bash
# Checks the Debian package as a user's machine and Debian's tools see it: lintian finds nothing
# (not even an info tag), its dependencies are Debian's runtime packages and cover every library
# the program links, the program, menu entry, metainfo, icons, man pages, copyright and changelog
# are where Debian puts them and pass their validators, and the installed program runs headless
# to its first frame and quits with status 0. With --from, the package is made with CPack first.
# A package for another processor (arm64, armhf) is checked the same way, its program run, and
# its libraries listed, by the target's own loader under EMULATOR (qemu-aarch64, qemu-arm), with
# the driver built for that processor; it is unpacked, not installed.
# Usage: package_test.sh DRIVER_LIBRARY PACKAGE.deb [EMULATOR [ARGUMENT...]]
#        package_test.sh DRIVER_LIBRARY --from BUILD_DIR [EMULATOR [ARGUMENT...]]
set -euo pipefail
driver=$(realpath "$1")
source_dir=$(realpath "$(dirname "$0")/..")
source "$source_dir/scripts/lib.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# Every check is made, and the verdict comes at the end.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# ---- The package ----
deb=$2
if [[ $deb == --from ]]; then
    cpack -G DEB --config "$3/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
    deb=$(echo "$scratch"/out/*.deb)
    shift
fi
shift 2
emulator=("$@")
[[ -f $deb ]] || { echo "FAIL: no package $deb"; exit 1; }
echo "package: $(basename "$deb")"
# The program embeds compressed tracks, whose bytes spell words by chance.
lintian --info --display-info --pedantic --suppress-tags spelling-error-in-binary "$deb" \
    >"$scratch/lintian" 2>"$scratch/lintian.log" ||
    fail "lintian: $(cat "$scratch/lintian" "$scratch/lintian.log")"
[[ ! -s "$scratch/lintian" ]] || fail "lintian says: $(cat "$scratch/lintian")"
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root/usr
game=$root/games/norbatika
[[ -x "$game" ]] || { echo "FAIL: no executable usr/games/norbatika in the package"; exit 1; }

# ---- The architecture: the one the program is built for, and the file's name says it ----
architecture=$(dpkg-deb -f "$deb" Architecture)
machine=$(readelf -h "$game" | sed -n 's/^ *Machine: *//p; s/^ *Flags: *.*, \(hard-float\) ABI.*/\1/p' |
    paste -sd ' ')
case "$architecture:$machine" in
    amd64:"Advanced Micro Devices X86-64" | arm64:AArch64 | "armhf:ARM hard-float") ;;
    *) fail "Architecture $architecture for a program built for $machine" ;;
esac
[[ $(basename "$deb") == "norbatika_$(dpkg-deb -f "$deb" Version)_$architecture.deb" ]] ||
    fail "the file's name $(basename "$deb") is not the package's name, version and architecture"
echo "Architecture: $architecture ($machine)"
# The libraries the program would load, as ldd lists them; for another processor, its loader
# lists them under the emulator.
libraries() {
    if ((${#emulator[@]} == 0)); then
        ldd "$game"
        return
    fi
    local loader
    loader=$(readelf -l "$game" | sed -n 's/.*Requesting program interpreter: \(.*\)]/\1/p')
    "${emulator[@]}" "$loader" --list "$game"
}

# ---- Dependencies: the SDL2 family's runtime packages, no -dev, and nothing the program misses ----
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
mapfile -t names < <(tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*//' | sed '/^$/d')
for wanted in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0; do
    printf '%s\n' "${names[@]}" | grep -qx "$wanted" || fail "Depends lacks $wanted"
done
for name in "${names[@]}"; do
    [[ "$name" == *-dev ]] && fail "Depends names a development package: $name"
done
# Every library the program asks for by name must come from a package it depends on.
while read -r soname; do
    # The loader itself is listed by its path alone.
    path=$(libraries | awk -v lib="$soname" '$1 == lib { print $3 }
        substr($1, length($1) - length(lib)) == "/" lib { print $1 }')
    [[ -n "$path" && "$path" != "not" ]] || { fail "$soname does not resolve"; continue; }
    owner=""
    for candidate in "$path" "$(realpath "$path")" "/usr${path#/usr}" "${path#/usr}"; do
        owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) && [[ -n "$owner" ]] &&
            break
    done
    [[ -n "$owner" ]] || { fail "no Debian package owns $path"; continue; }
    printf '%s\n' "${names[@]}" | grep -qx "$owner" ||
        fail "$soname comes from $owner, which the package does not depend on"
done < <(readelf -d "$game" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

# ---- The menu entry and the icons ----
desktop="$root/share/applications/org.norbatika.Norbatika.desktop"
if [[ -f "$desktop" ]]; then
    grep -qx 'Name=ノルバティカ' "$desktop" || fail "desktop entry: Name is not ノルバティカ"
    grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry: Categories"
    grep -qx 'Exec=norbatika' "$desktop" || fail "desktop entry: Exec"
    grep -qx 'Icon=norbatika' "$desktop" || fail "desktop entry: Icon"
    for key in 'GenericName\[ja\]' 'Comment\[ja\]' 'Keywords\[ja\]'; do
        grep -q "^$key=." "$desktop" || fail "desktop entry: no $key"
    done
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"
else
    fail "no usr/share/applications/org.norbatika.Norbatika.desktop"
fi
metainfo=$root/share/metainfo/org.norbatika.Norbatika.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$scratch/appstream" 2>&1 ||
    fail "appstreamcli: $(cat "$scratch/appstream")"
# Pedantic hints may stay (the ID's capital letter is the desktop entry's name); nothing else.
! grep -E '^[EWI]:' "$scratch/appstream" || fail "appstreamcli has errors, warnings or infos"
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
grep -q '<p xml:lang="ja">' "$metainfo" || fail "the metainfo has no Japanese description"
zcat "$root/share/doc/norbatika/changelog.gz" | head -n 1 | grep -qF "norbatika ($version)" ||
    fail "the changelog's first entry is not $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$root/share/doc/norbatika/copyright" || fail "no machine-readable copyright file"
# The English page and the Japanese one, which `man 6 norbatika` finds under a Japanese locale.
for page in man6 ja/man6; do
    [[ -f "$root/share/man/$page/norbatika.6.gz" ]] || { fail "no $page/norbatika.6.gz"; continue; }
    man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
        "$root/share/man/$page/norbatika.6.gz" 2>&1 >/dev/null) || fail "man cannot read $page"
    [[ -z "$man_warnings" ]] || fail "$page page warnings: $man_warnings"
done
"$python" "$source_dir/tools/icon/make_icons.py" "$scratch/icons"
for size in 16 32 48 64 128 256; do
    icon="$root/share/icons/hicolor/${size}x${size}/apps/norbatika.png"
    [[ -f "$icon" ]] || { fail "no ${size}x${size} icon"; continue; }
    shape=$(identify -format '%m %w x %h' "$icon") || { fail "${size}x${size} icon unreadable"; continue; }
    [[ "$shape" == "PNG $size x $size" ]] || fail "${size}x${size} icon is $shape"
    cmp -s "$icon" "$scratch/icons/norbatika-$size.png" ||
        fail "${size}x${size} icon differs from what tools/icon/make_icons.py draws now"
done
cmp -s "$source_dir/icons/norbatika.ico" "$scratch/icons/norbatika.ico" ||
    fail "icons/norbatika.ico differs from what tools/icon/make_icons.py draws now"

# ---- The installed program, headless, to its first frame and a quit ----
mkdir "$scratch/empty"
status=0
# Under an emulator the preload is the program's alone: the host's loader cannot load it.
preload=(env LD_PRELOAD="$driver")
((${#emulator[@]} == 0)) || preload=(env QEMU_SET_ENV=LD_PRELOAD="$driver" "${emulator[@]}")
(cd "$scratch/empty" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DRIVER_QUIT=1 \
    "${preload[@]}" "$game" >"$scratch/stdout" 2>"$scratch/stderr") || status=$?
cat "$scratch/stderr"
[[ $status -eq 0 ]] || fail "the installed game ended with status $status"
[[ ! -s "$scratch/stdout" ]] || fail "the installed game printed: $(cat "$scratch/stdout")"
# The quit is taken in the second iteration, which still draws its frame before the loop ends.
grep -qx 'driver: 2 frames, 1 tracks loaded' "$scratch/stderr" ||
    fail "expected the first frame, then the quit ending the run after one more"

((failures == 0)) || exit 1
echo "package, dependencies, files and a headless run as expected"
