#!/usr/bin/env bash
# Builds the web release and zips the whole site (gzip copies too, for servers that send them)
# with the licences and the third-party notices into
# OUT_DIR/norbatika-VERSION-web.zip, the same bytes for the same SOURCE_DATE_EPOCH (default: the
# last commit's time); prints it.
# Usage: platforms/web/package.sh OUT_DIR
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
out=$(realpath -m "${1:?usage: platforms/web/package.sh OUT_DIR}")
cd "$root"
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
site=$(platforms/build.sh web)
version=$(scripts/version.sh)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=$stage/norbatika-$version-web
mkdir -p "$top/licenses" "$out"
cp "$site"/* docs/screenshot.png "$top/"
cp LICENSE "$top/LICENSE.txt"
cp licenses/*.txt "$top/licenses/"
scripts/notices.sh "$(platforms/web/deps.sh)" >"$top/THIRD-PARTY-NOTICES.txt"
scripts/zip-tree.sh "$top" "$out/norbatika-$version-web.zip"
echo "$out/norbatika-$version-web.zip"
