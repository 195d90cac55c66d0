#!/usr/bin/env bash
# Runs a command with DISPLAY on a fresh Xvfb server of its own, which ends with it. The screen
# is 1280 x 1024, 24-bit colour, room for the game's window with any frame, or NORBATIKA_SCREEN
# (WIDTHxHEIGHTxDEPTH). The server picks a free display and names it once it takes clients; the
# command starts once the server's socket is in the file system too, the one way a program run
# under qemu reaches it. The server is waited for at the end, so none outlives the command.
# Usage: [NORBATIKA_SCREEN=1920x1200x24] with-xvfb.sh COMMAND [ARGUMENT...]
set -euo pipefail
work=$(mktemp -d)
xvfb=
trap '[[ -z $xvfb ]] || { kill "$xvfb" && wait "$xvfb"; } 2>/dev/null || true; rm -rf "$work"' EXIT

# serving: whether the server started last has named its display and made its socket file.
serving() {
    [[ -s "$work/display" && -S /tmp/.X11-unix/X$(head -n 1 "$work/display") ]]
}
for attempt in 1 2 3; do
    Xvfb -displayfd 3 -screen 0 "${NORBATIKA_SCREEN:-1280x1024x24}" -nolisten tcp \
        3>"$work/display" >"$work/log" 2>&1 &
    xvfb=$!
    for _ in $(seq 200); do
        serving && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    serving && break
    cat "$work/log" >&2
    echo "with-xvfb: Xvfb did not start (attempt $attempt): display '$(cat "$work/display")'" >&2
    { kill "$xvfb" && wait "$xvfb"; } 2>/dev/null || true
    xvfb=
done
[[ -n "$xvfb" ]] || exit 1
status=0
DISPLAY=":$(head -n 1 "$work/display")" "$@" || status=$?
exit "$status"
