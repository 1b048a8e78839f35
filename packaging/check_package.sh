#!/bin/sh
# Builds the Debian package of a build tree and checks it: the files it holds
# and their places, its control fields, and the unpacked program, help
# document and manual page at work.
#   check_package.sh <build directory> <version>
# Exit status 77: the tools it needs are missing.
set -eu
build=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zop-package.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
fail() {
  echo "check_package: $*" >&2
  exit 1
}

# Without the Debian tools there is no package to build: reported as skipped.
for tool in dpkg-deb dpkg-shlibdeps man col readelf; do
  command -v "$tool" >/dev/null 2>&1 || { echo "check_package: no $tool here"; exit 77; }
done

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
set -- "$work"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package in $work/out"
deb=$1
[ "$(basename "$deb")" = "zop_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package named $(basename "$deb")"

# The files, nothing more and nothing less.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
cat >"$work/expected" <<LIST
./usr/bin/zop
./usr/share/bash-completion/completions/zop
./usr/share/doc/zop/ZOP.DOC
./usr/share/man/man1/zop.1
LIST
diff "$work/expected" "$work/files" || fail "the package holds other files"

[ "$(dpkg-deb -f "$deb" Package)" = zop ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field"

# Unpacked, the program runs, its help is the installed document, and the
# manual page shows the same text.
dpkg-deb -x "$deb" "$work/root"
zop="$work/root/usr/bin/zop"
# Linked statically (where the toolchain can) the program loads no shared
# library, and the package depends on nothing; otherwise on the C library.
depends=$(dpkg-deb -f "$deb" Depends)
if readelf -d "$zop" | grep -q '(NEEDED)'; then
  echo "$depends" | grep -q 'libc6' || fail "Depends field: $depends"
else
  readelf -l "$zop" | grep -q 'INTERP' && fail "a static program with an interpreter"
  [ -z "$depends" ] || fail "Depends field of a static program: $depends"
fi
[ "$("$zop" --version)" = "ZOP 3.00" ] || fail "zop --version printed: $("$zop" --version)"
status=0
"$zop" --help </dev/null | tr -d '\r' >"$work/help" || status=$?
[ $status -eq 0 ] || fail "zop --help ended with status $status"
cmp "$work/help" "$work/root/usr/share/doc/zop/ZOP.DOC" || fail "ZOP.DOC is not the help"

LC_ALL=C MANWIDTH=100 man -l "$work/root/usr/share/man/man1/zop.1" 2>"$work/man.err" |
  col -bx | sed 's/^ *//' >"$work/manual"
[ -s "$work/man.err" ] && { cat "$work/man.err"; fail "the manual page has faults"; }
# Every line of the help from its first section on is a line of the manual.
sed -n '/^1  The most important details$/,$p' "$work/help" | grep -v '^-*$' | sed 's/^ *//' |
  while IFS= read -r line; do
    grep -qxF -- "$line" "$work/manual" || fail "not in the manual: $line"
  done
echo "package $(basename "$deb") checked"
