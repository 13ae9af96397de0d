#!/bin/sh
# Builds the Debian package from a build tree with CPack, into a scratch
# directory, and checks what a sysop installs: the file name, the binary and
# the manual page in it, dependencies from dpkg-shlibdeps, and the unpacked
# binary's version. Without dpkg-deb and dpkg-shlibdeps the check is skipped
# (exit 77), except as root, where scripts/ensure-deps --tests installs them.
#   tests/package_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
for tool in dpkg-deb dpkg-shlibdeps cpack; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (Debian package dpkg-dev; scripts/ensure-deps --tests installs it as root):"
    if [ "$(id -u)" = 0 ]; then
      echo "the package cannot be checked"
      exit 1
    fi
    echo "the package is not checked"
    exit 77
  fi
done

out=$(mktemp -d "${TMPDIR:-/tmp}/pollwick-package-XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; fail "cpack"; }
deb="$out/pollwick_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$out"; fail "no $deb"; }

contents=$(dpkg-deb --contents "$deb") || fail "dpkg-deb --contents"
echo "$contents"
for file in ./usr/bin/pollwick ./usr/share/man/man1/pollwick.1; do
  echo "$contents" | awk '{ print $NF }' | grep -qx "$file" || fail "$file is not in the package"
done
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libc6' || fail "the dependencies were not computed"
# Packed relocations need the loader of glibc 2.36: the package must say so.
if command -v readelf >/dev/null 2>&1 && readelf -d "$build/pollwick" | grep -q '(RELR)'; then
  echo "$depends" | grep -Eq 'libc6 \(>= 2\.(3[6-9]|[4-9][0-9])' || fail "packed relocations, but Depends does not ask for glibc 2.36"
  dpkg-deb --field "$deb" Description | grep -q 'Debian 12' || fail "the description does not name Debian 12"
fi
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

dpkg-deb -x "$deb" "$out/root" || fail "dpkg-deb -x"
printed=$("$out/root/usr/bin/pollwick" --version 2>&1)
echo "pollwick --version: $printed"
[ "$printed" = "pollwick $version" ] || fail "the unpacked binary does not print pollwick $version"
echo "the package holds pollwick $version"
