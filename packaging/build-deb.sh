#!/usr/bin/env bash
# build-deb.sh SOURCE BUILD OUT: the Debian package of Storevia. Configures BUILD for the /usr
# prefix, builds the installed programs and ownerkit.zip, installs them into a staging folder
# (stripped), adds what a Debian binary package carries (control, conffiles, md5sums, the
# compressed manual pages, changelog and copyright) and writes OUT/storevia_<version>_<arch>.deb
# with dpkg-deb, files owned by root. Prints the package's path.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$2
out=$3
jobs=${STOREVIA_JOBS:-6}

version=$(sed -n 's/^project(Storevia VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
arch=$(dpkg --print-architecture)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX=/usr -DSTOREVIA_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target shopdoor postrel mallutil ownerkit_zip >/dev/null

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --strip >/dev/null
doc="$stage/usr/share/doc/storevia"
gzip -9n "$stage"/usr/share/man/man1/*.1
gzip -9n "$doc/README.md"
cat >"$doc/changelog" <<CHANGELOG
storevia ($version) unstable; urgency=medium

  * The programs, manual pages, examples and the mall round as a service.

 -- Storevia developers <storevia@example.org>  $(date -R -u -d @"${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)}")
CHANGELOG
gzip -9n "$doc/changelog"
install -m 0644 "$source_dir/packaging/copyright" "$doc/copyright"

# Shared libraries the programs need, as dpkg-shlibdeps finds them.
shlibs=$(mktemp -d)
mkdir -p "$shlibs/debian"
printf 'Source: storevia\n\nPackage: storevia\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage"/usr/bin/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
rm -rf "$shlibs"

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find etc -type f | sed 's|^|/|' | sort) >"$stage/DEBIAN/conffiles"
(cd "$stage" && find usr lib -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
installed=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
    -e "s/@INSTALLED@/$installed/" "$source_dir/packaging/control.in" >"$stage/DEBIAN/control"
find "$stage" -type d -exec chmod 0755 {} +

mkdir -p "$out"
deb="$out/storevia_${version}_${arch}.deb"
dpkg-deb --root-owner-group --build "$stage" "$deb" >/dev/null
echo "$deb"
