#!/usr/bin/env bash
# Builds the Debian package build-pkg/hfmbx_VERSION_ARCH.deb with CPack: a
# release build of its own (build-pkg/, no sanitizer, no tests) with the
# flags Debian builds its packages with, then the programs, the service, the
# manual pages and the documentation packed (packaging/package.cmake).
# Installs what is missing, through sudo -n when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# The package's own tools: dpkg-shlibdeps and dpkg-buildflags (dpkg-dev),
# file (CPack looks at each file with it), gzip for the manual pages.
need=()
for p in dpkg-dev file gzip; do
    dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}"
fi

# Debian's flags: -O2, the stack protector, _FORTIFY_SOURCE, RELRO.
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_INSTALL_PREFIX=/usr -DHFMBX_TESTS=OFF -DHFMBX_BENCH=OFF
cmake --build build-pkg -j "$(nproc)"
rm -f build-pkg/hfmbx_*.deb
(cd build-pkg && cpack -G DEB)
ls build-pkg/hfmbx_*.deb
