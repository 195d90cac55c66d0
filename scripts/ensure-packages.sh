#!/usr/bin/env bash
# Installs the Debian packages of the groups named as arguments (see packages.txt) that are not
# installed yet, through apt-get, as root or with sudo. Asks nothing when all are there. A name
# may carry an architecture (libsdl2-dev:arm64), which is added to dpkg's first when missing;
# a bare name means the machine's own architecture (or an Architecture: all package).
# Usage: ensure-packages.sh GROUP...
set -euo pipefail
list=$(dirname "$0")/packages.txt

wanted=()
for group in "$@"; do
    line=$(grep "^$group:" "$list") || { echo "no package group '$group' in $list" >&2; exit 1; }
    read -ra names <<<"${line#*:}"
    wanted+=("${names[@]}")
done
native=$(dpkg --print-architecture)
# find_missing: the wanted packages not installed, in $missing; their foreign architectures in
# $foreign.
find_missing() {
    missing=()
    foreign=()
    local package name arch
    for package in "${wanted[@]}"; do
        name=${package%%:*}
        arch=$native
        [[ $package != *:* ]] || arch=${package#*:}
        # One line for each architecture the name is known in; the one meant must be installed.
        dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
            grep -xE "install ok installed ($arch|all)" >/dev/null || missing+=("$package")
        [[ $arch == "$native" ]] || foreign+=("$arch")
    done
}
find_missing
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if ((EUID != 0)); then
    command -v sudo >/dev/null || { echo "Run as root or install sudo to install packages." >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
for arch in $(printf '%s\n' "${foreign[@]}" | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo[@]}" dpkg --add-architecture "$arch"
done
"${sudo[@]}" apt-get update -qq
# Never by removing another package: the architectures' development packages live side by side.
"${sudo[@]}" apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
find_missing
((${#missing[@]} == 0)) || { echo "Still not installed: ${missing[*]}" >&2; exit 1; }
