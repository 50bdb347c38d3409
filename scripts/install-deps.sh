#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Halvaron needs.
# Idempotent: asks apt only for what is missing, and refreshes the package lists once.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config ccache lld
  # engine and game libraries
  libglfw3-dev libglew-dev libgl-dev libgl1-mesa-dri libpng-dev zlib1g-dev
  libcurl4-gnutls-dev libfreetype-dev libfontconfig-dev libx11-dev
  libois-dev libxxhash-dev libtinyxml2-dev libpolyclipping-dev
  uthash-dev fonts-freefont-ttf fonts-dejavu-core
  # the faces the bitmap fonts are baked from (assets/fonts/SOURCES.md)
  fonts-droid-fallback fonts-horai-umefont
  # sound: Ogg Vorbis decoding and the sound server's client
  libvorbis-dev libpulse-dev
  # the authorities that the HTTP client verifies TLS peers against
  ca-certificates
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps zip unzip python3 python3-fonttools openssl imagemagick pngcheck vorbis-tools etc1tool
  # a sound server with a null sink, whose monitor the smoke tests record
  pulseaudio pulseaudio-utils
)
# clang compiles the test build (./test.sh), scripts/build-clang.sh and the
# fuzz targets (scripts/fuzz.sh: libFuzzer and the sanitizer runtimes are
# Debian 12's clang 14 runtime package); ./run.sh builds with g++ alone.
if [ "${HALVARON_NEED_CLANG:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

# The Windows build (scripts/build-windows.sh): Debian's MinGW-w64 cross
# toolchain with posix threads (the win32 thread model has no std::thread or
# std::mutex), zlib built for it, and Wine with Mesa to run the cross-built
# tests; 64-bit Wine and compilers for the machines whose kernel runs no
# 32-bit programs. The usual build does not need them. HALVARON_NEED_WINDOWS=64
# leaves out the 32-bit build's packages (its compilers, 32-bit Wine and Mesa:
# about half of the download) where that build cannot run.
case "${HALVARON_NEED_WINDOWS:-0}" in
  1) packages+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools libz-mingw-w64-dev
                wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386
                wine64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64) ;;
  64) packages+=(mingw-w64-tools libz-mingw-w64-dev wine wine64 g++-mingw-w64-x86-64-posix
                 binutils-mingw-w64-x86-64) ;;
esac

# One query for the whole list: one per package took over half a second
# each on a loaded machine, about 20 s of every run.
declare -A installed=()
while read -r state name arch; do
  if [ "$state" = ii ]; then installed[$name:$arch]=1; fi
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Architecture}\n' "${packages[@]}" 2>/dev/null || true)
native=$(dpkg --print-architecture)
missing=()
for p in "${packages[@]}"; do
  case "$p" in
    *:*) [ -n "${installed[$p]:-}" ] || missing+=("$p") ;;
    *) [ -n "${installed[$p:$native]:-}${installed[$p:all]:-}" ] || missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine comes from the i386 architecture.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  # A machine (or mirror) without the 32-bit packages still gets the rest:
  # the Windows build is then made for 64-bit Windows (scripts/build-windows.sh
  # says why) and a test that Wine cannot start is reported as not run.
  native_only=()
  for p in "${missing[@]}"; do
    case "$p" in *:i386) ;; *) native_only+=("$p") ;; esac
  done
  [ ${#native_only[@]} -lt ${#missing[@]} ] || exit 1
  echo "install-deps: the 32-bit packages could not be installed; installing the rest" >&2
  [ ${#native_only[@]} -eq 0 ] ||
    $sudo apt-get install -y -qq --no-install-recommends "${native_only[@]}"
fi
