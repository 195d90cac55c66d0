#!/usr/bin/env bash
# Prints the game's version as project() in CMakeLists.txt gives it: the working tree's, or that
# of a commit (`version.sh HEAD`). Every script that names a file by the version asks here.
# Usage: scripts/version.sh [COMMIT]
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# == 1 ]]; then lists=$(git show "$1:CMakeLists.txt"); else lists=$(<CMakeLists.txt); fi
version=$(sed -n 's/^project(norbatika VERSION \([0-9.]*\).*/\1/p' <<<"$lists")
[[ -n $version ]] || { echo "no version in ${1:+$1:}CMakeLists.txt" >&2; exit 1; }
echo "$version"
