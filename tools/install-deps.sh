#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, skipping what is there.
set -euo pipefail

# Each package for files that the build, the tests or README's commands read from the system.
pkgs=(
  cmake ninja-build make g++ pkg-config              # the native build and its tools
  libcairo2-dev libfontconfig-dev libfreetype-dev    # the artwork renderer's headers and libraries
  fonts-dejavu-core                                  # the artwork's DejaVuSans.ttf, DejaVuSans-Bold.ttf; the labels' DejaVuSansMono.ttf
  fonts-dejavu-extra                                 # the artwork's DejaVuSansCondensed*.ttf
  libstb-dev                                         # stb_image_write.h of the PNG writer, stb_image.h of gauge_images, stb_truetype.h of the labels
  libpng-dev                                         # png.h: the image tests write palette PNGs
  libpixman-1-dev                                    # pixman: the render benchmark's peer (native)
  googletest libgtest-dev libbenchmark-dev           # the tests' sources (/usr/src/googletest) and libraries
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix  # the Windows cross compilers
  binutils-mingw-w64-i686 mingw-w64-i686-dev         # windres, the linker, windows.h and the import libraries
  wine wine32:i386                                   # wine, wineboot, wineserver (libwine:i386) for the tests
  xvfb                                               # the virtual display of tools/with-xvfb.sh
  procps                                             # pgrep: the launcher test finds the live window
  clang libclang-rt-14-dev                           # README's fuzzing command (libFuzzer)
)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi
case " $(dpkg --print-foreign-architectures | tr '\n' ' ') " in
  *" i386 "*) ;;
  *) dpkg --add-architecture i386 ;;
esac
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
