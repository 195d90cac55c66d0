# shellcheck shell=bash
# Sourced by the test scripts: the source folder, the Python that CTest names (Debian's, with its
# modules), a verdict with its reason, waiting for an effect up to a deadline instead of for a
# time, and making a Wine prefix.
root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
python=${NORBATIKA_PYTHON:?run the test through ctest, which names Python}
passed=0

pass() {
    echo "ok: $*"
    passed=$((passed + 1))
}

# fail REASON: says why, then what the program under test said, and stops.
fail() {
    echo "FAIL: $*"
    said
    echo "$passed passed, 1 failed"
    exit 1
}

# said: what the program run last left in $work: its exit status, the end of its standard
# output (where the game prints its own failure line) and of its standard error (Wine's too).
said() {
    [[ -n "${work:-}" ]] || return 0
    local file
    if [[ -s "$work/status" ]]; then echo "the program ended with status $(cat "$work/status")"; fi
    for file in stdout stderr; do
        if [[ -s "$work/$file" ]]; then echo "the end of its $file:" && tail -n 20 "$work/$file"; fi
    done
}

# within SECONDS COMMAND...: runs the command every tenth of a second until it succeeds, and
# fails when the time is up.
within() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# boot_wine: makes a Wine prefix, $work/prefix, with Debian's wine64 (kept out of PATH), that
# writes no menu entries to the host's desktop and plays its sound into an ALSA device that
# swallows it. Wine prints its errors, not its fixme notes, so a failed run says what Wine saw. Making one has failed at once, rarely, for reasons outside the test (every rerun
# passed), so a failed attempt is shown and tried again in a clean prefix, up to three times.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
boot_wine() {
    local attempt
    export WINEPREFIX=$work/prefix WINEDEBUG=fixme-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    echo 'pcm.!default { type null }' >"$work/asound.conf"
    export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$work/asound.conf"
    for attempt in 1 2 3; do
        "$wine" wineboot --init >"$work/wineboot.log" 2>&1 && "$wineserver" -w && return 0
        echo "wineboot failed (attempt $attempt):" && tail -n 20 "$work/wineboot.log"
        "$wineserver" -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    done
    fail "wineboot"
}
