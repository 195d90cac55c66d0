#!/usr/bin/env bash
# Plays one scripted game headless with the host's program and with a cross-built one under its
# emulator, each with the preloaded driver of its own build, and compares them frame by frame:
# the autopilot steering, the walls forced down every 1500 frames so that all seven levels are
# played, the calendar clock held still so the palettes agree, no pacing wait. Every frame's
# line (ball, paddle, blocks, text and the digest of every colour, rectangle and text drawn)
# must be the same from the first to the last, and the game must be won. The host's program
# and driver are built first in HOST_TREE (the tests preset's tree), so they match the source.
# Usage: same_frames.sh HOST_TREE GAME DRIVER EMULATOR [ARGUMENT...]
set -euo pipefail
host_tree=$1
game=$(realpath "$2")
driver=$(realpath "$3")
shift 3
source "$(dirname "$(realpath "$0")")/../scripts/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$root"
if [[ ! -f $host_tree/CMakeCache.txt ]]; then
    cmake --preset tests >"$work/stderr" 2>&1 || fail "configuring the host's tree"
fi
cmake --build "$host_tree" --target norbatika driver -j 2 >"$work/stderr" 2>&1 ||
    fail "building the host's program and driver"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DRIVER_PLAY=1 DRIVER_CLOCK=1765238400
# Each wall falls after 1500 frames of play; the quit comes 100 frames after the last.
export DRIVER_UNPACED=1 DRIVER_QUIT=10600
DRIVER_HITS=$(for level in 1 2 3 4 5 6 7; do printf '%s,' "$((level * 1500))-$((level * 1500 + 1))"; done)
export DRIVER_HITS=${DRIVER_HITS%,}
# play NAME COMMAND...: one run, its frames in $work/NAME.frames
play() {
    local name=$1 status=0
    shift
    DRIVER_FRAMES=$work/$name.frames "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
    [[ $status -eq 0 ]] || fail "the $name run ended with status $status"
    grep -qx 'driver: 10601 frames, 7 tracks loaded' "$work/stderr" ||
        fail "the $name run: $(grep '^driver:' "$work/stderr" || echo 'no driver summary')"
}
SECONDS=0
play host env LD_PRELOAD="$(realpath "$host_tree/tests/libdriver.so")" "$(realpath "$host_tree/norbatika")"
host_seconds=$SECONDS
# The emulator takes the host's environment to the program, all but the preload, which is for
# the program alone (the host's loader cannot load the target's driver).
play emulated env QEMU_SET_ENV=LD_PRELOAD="$driver" "$@" "$game"
pass "both runs played 10601 frames and loaded all 7 tracks (host ${host_seconds} s," \
    "emulated $((SECONDS - host_seconds)) s)"

last=$(tail -n 1 "$work/host.frames")
[[ $last == *"texts SCORE: "*"|LEVEL: 8|YOU WIN draws"* ]] || fail "the game was not won: $last"
levels=$(grep -o 'LEVEL: [0-9]' "$work/host.frames" | sort -u | sed 's/LEVEL: //' | tr -d '\n')
[[ $levels == 12345678 ]] || fail "levels shown: $levels, not 1 to 8"
# A bounce off the paddle: the ball, low on the screen, turns from falling to rising.
bounces=$(awk '{ dy = $4 - y; if (dy < 0 && fall > 0 && $4 > 500) n++; if (dy != 0) fall = dy
    y = $4 } END { print n + 0 }' "$work/host.frames")
pass "the scripted game played levels 1 to 7 and won ($bounces paddle bounces): $last"

frames=$(wc -l <"$work/host.frames")
if ! cmp -s "$work/host.frames" "$work/emulated.frames"; then
    first=$(cmp "$work/host.frames" "$work/emulated.frames" | sed -n 's/.* line \([0-9]*\)$/\1/p' ||
        true)
    echo "host:     $(sed -n "${first:-1}p" "$work/host.frames")"
    echo "emulated: $(sed -n "${first:-1}p" "$work/emulated.frames")"
    fail "the frames differ from frame $((${first:-1} - 1)) of $frames on"
fi
pass "all $frames frames the same, from the first to the last"
echo "same frames: $passed passed, 0 failed"
