#!/usr/bin/env bash
# Builds the Debian package from a finished full build and checks it: the
# desktop entry, the AppStream metainfo, both manual pages and the package
# itself (lintian, errors fail), then runs the programs installed with
# `cmake --install` into a temporary prefix.
# Usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
BUILD="$(cd "${1:?usage: scripts/check-package.sh BUILD_DIR}" && pwd)"
STAGE="$(mktemp -d)"
trap 'rm -rf "$STAGE"' EXIT

echo "-- package"
rm -f "$BUILD"/package/tavlex_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null 2>&1)
DEB="$(ls "$BUILD"/package/tavlex_*.deb)"
echo "$(basename "$DEB"): $(dpkg-deb -f "$DEB" Depends)"
echo "-- lintian"
rc=0
report="$(lintian --fail-on error "$DEB" 2>&1)" || rc=$?
printf '%s\n' "$report" | grep -v "running with root privileges" || echo "no tags"
if [ "$rc" -ne 0 ]; then
  echo "lintian reports errors"
  exit 1
fi

echo "-- installed files"
cmake --install "$BUILD" --prefix "$STAGE/usr" >/dev/null
SHARE="$STAGE/usr/share"
desktop-file-validate "$SHARE/applications/org.tavlex.Tavlex.desktop"
appstreamcli validate --no-net "$SHARE/metainfo/org.tavlex.Tavlex.metainfo.xml"
for page in tavlex tavlexctl; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$SHARE/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    echo "man $page: $warnings"
    exit 1
  fi
  echo "man $page: no warnings"
done
bash -n "$SHARE/bash-completion/completions/tavlexctl"

echo "-- installed programs"
"$STAGE/usr/bin/tavlexctl" --version
"$STAGE/usr/bin/tavlexctl" "$STAGE/data" init
"$STAGE/usr/bin/tavlexctl" "$STAGE/data" verify >/dev/null
QT_QPA_PLATFORM=offscreen "$STAGE/usr/bin/tavlex" --version
echo "-- package checks passed"
