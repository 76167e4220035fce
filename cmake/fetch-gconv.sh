#!/bin/sh
# Usage: fetch-gconv.sh DEBIAN_ARCH DEST
# The C library's character-set converters (iconv's modules, CP932 among
# them) for a Linux cross build's programs under qemu: Debian's cross C
# libraries leave them out, so they are taken from Debian's libc6 of that
# architecture (downloaded, not installed) into DEST, which the tests give
# the programs as GCONV_PATH. Adds the architecture to dpkg's list once, for
# the download.
set -e
arch=$1
dest=$2
[ -f "$dest/gconv-modules" ] && exit 0
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  dpkg --add-architecture "$arch"
  apt-get update -qq
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq "libc6:$arch" >/dev/null)
dpkg-deb -x "$work"/libc6_*.deb "$work/root"
mkdir -p "$dest"
cp -R "$work"/root/usr/lib/*/gconv/. "$dest/"
