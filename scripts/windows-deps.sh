#!/usr/bin/env bash
# Cross-builds, for the Windows build, the libraries that Debian has no
# MinGW package of, from Debian's own source packages (apt-get source; a
# deb-src entry is added when missing). Each is built once per architecture
# and source version into a cache outside the clone (never committed):
#   ${HALVARON_WINDOWS_DEPS_CACHE:-~/.cache/halvaron-windows-deps}/ARCH/prefix
# and that prefix is printed last. zlib comes from Debian's MinGW package
# (libz-mingw-w64-dev); xxHash and uthash are used as headers.
# Usage: scripts/windows-deps.sh [i686|x86_64]   (default i686)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-i686}
case "$arch" in
  i686|x86_64) ;;
  *) echo "usage: $0 [i686|x86_64]" >&2; exit 2 ;;
esac
toolchain="$PWD/cmake/mingw-w64-$arch.cmake"
cache="${HALVARON_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/halvaron-windows-deps}/$arch"
prefix="$cache/prefix"
jobs=${HALVARON_JOBS:-$(nproc)}
mkdir -p "$cache/src" "$prefix/.built"
# The libraries built here find each other in the prefix.
export HALVARON_WINDOWS_DEPS="$prefix"
. scripts/windows-timing.sh
timing_prefix="windows-deps ($arch)"

sources_list=/etc/apt/sources.list.d/halvaron-sources.sources
# Without a deb-src entry apt knows no source package: one is added. Asked
# of apt-cache, which answers in about a second; apt-get source's dry run
# took 17 s of every cached run on the loaded machine.
if ! apt-cache showsrc glfw3 2>/dev/null | grep -q '^Package: glfw3$'; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  . /etc/os-release
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$VERSION_CODENAME" "$VERSION_CODENAME" | $sudo tee "$sources_list" >/dev/null
  $sudo apt-get update -qq
fi

# source_dir PACKAGE: unpacks Debian's source of PACKAGE (its patches
# applied) once per version; prints the folder.
source_dir() {
  local version dir
  version=$(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n1)
  dir="$cache/src/$1-$version"
  if [ ! -d "$dir" ]; then
    local work
    work=$(mktemp -d "$cache/src/.get.XXXXXX")
    local unpacked
    (cd "$work" && apt-get source -qq "$1=$version" >/dev/null 2>&1) || true
    unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
    if [ -z "$unpacked" ]; then
      # Without Debian's own part (a mirror may miss it) the upstream
      # tarball it came with is used as it is, and said so.
      local tarball
      tarball=$(find "$work" -maxdepth 1 -name '*.orig.tar.*' | head -n1)
      if [ -z "$tarball" ]; then
        echo "windows-deps: cannot fetch the source of $1 $version" >&2
        exit 1
      fi
      echo "windows-deps: $1 $version: Debian's patches could not be fetched; building the upstream source" >&2
      tar -xf "$tarball" -C "$work"
      unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
    fi
    mv "$unpacked" "$dir"
    rm -rf "$work"
  fi
  echo "$dir"
}

# build PACKAGE SUBFOLDER [CMAKE ARGUMENTS...]: configures, builds and
# installs the CMake project in SUBFOLDER of the package's source, once per
# source version. Optimised (-O2, or $opt) without debug information: the
# game debugs its own code, not these. $targets, when set, names the only
# targets built (the rest of the project's default build is not installed).
# $alone lists files (from the project's top folder) kept out of a unity
# build's batches ($unity below).
build() {
  local package=$1 sub=$2 dir stamp log
  shift 2
  dir=$(source_dir "$package")
  stamp="$prefix/.built/$(basename "$dir")"
  [ -e "$stamp" ] && return 0
  echo "windows-deps: building $(basename "$dir") for $arch" >&2
  log="$cache/build-$package.log"
  rm -rf "$cache/build/$package"
  timed "$package: configure" cmake -S "$dir/$sub" -B "$cache/build/$package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="${opt:--O2} -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="${opt:--O2} -DNDEBUG" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF ${alone:+"-DHALVARON_UNITY_ALONE=$alone"} "$@" >"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; exit 1; }
  # shellcheck disable=SC2086 # $targets is a list of target names
  timed "$package: build" cmake --build "$cache/build/$package" -j "$jobs" ${targets:+--target $targets} >>"$log" 2>&1 &&
    cmake --install "$cache/build/$package" >>"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; exit 1; }
  touch "$stamp"
}

# wait_all PID...: waits for every one of the jobs; fails when any failed.
wait_all() {
  local pid failed=0
  for pid in "$@"; do
    wait "$pid" || failed=1
  done
  return $failed
}

# Every source first, fetched and unpacked side by side (each takes seconds
# of apt-get's own work, little of it the download)...
pids=()
for package in glfw3 glew libpng1.6 freetype tinyxml2 libpolyclipping libogg libvorbis curl ois; do
  timed "$package: source" source_dir "$package" >/dev/null &
  pids+=($!)
done
wait_all "${pids[@]}"

# A unity build: each target's files in one compiler run (see the file for
# those that clash).
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 "-DCMAKE_PROJECT_INCLUDE=$PWD/scripts/windows-unity-alone.cmake")

# ...then the builds, in lanes of libraries that need nothing from another
# lane: a configure step runs its checks one at a time, so one lane alone
# leaves a core idle for most of the cold build.
# TLS through Windows' own Schannel, verifying peers as on Linux; HTTP(S)
# only, with what the engine's web client asks for (cookies, gzip through
# zlib, proxies, error texts) and nothing else. The picky warning flags are
# each a configure check of their own.
lane_web() {
  # Its configure checks answered from the record of a full run (see the
  # file) when the toolchain and source are the recorded ones.
  local checks="$PWD/scripts/windows-curl-checks-$arch.cmake" recorded=()
  if [ -f "$checks" ] &&
     grep -qxF "#   toolchain: gcc-mingw-w64-${arch/_/-}-posix $(dpkg-query -W -f='${Version}' "gcc-mingw-w64-${arch/_/-}-posix"), mingw-w64-${arch/_/-}-dev $(dpkg-query -W -f='${Version}' "mingw-w64-${arch/_/-}-dev")" "$checks" &&
     grep -qxF "#   source: $(basename "$(source_dir curl)")" "$checks"; then
    recorded=(-C "$checks")
  fi
  # In one batch: with only HTTP(S) on most of its 160-odd files compile to
  # nothing but the Windows headers. Two have file-local names that others
  # have too (tailmatch() in hostip.c and cookie.c, protocols[] in version.c
  # and url.c).
  opt=-O1 alone="lib/hostip.c;lib/version.c" build curl . "${recorded[@]}" "${unity[@]}" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DBUILD_CURL_EXE=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_ZLIB=ON -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_NTLM=ON \
    -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_GETOPTIONS=ON \
    -DCURL_DISABLE_LIBCURL_OPTION=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF
}
# Images and fonts. One batch each: libpng's files in one compiler run took
# a third of their CPU time one by one (the same exports); FreeType's are
# already one file per module, but still a quarter less. Its smooth rasteriser
# defines ONE_PIXEL again, differently from the SDF module: on its own.
lane_images() {
  build libpng1.6 . "${unity[@]}" -DPNG_TESTS=OFF -DPNG_STATIC=OFF -DPNG_EXECUTABLES=OFF
  alone="src/smooth/smooth.c" build freetype . "${unity[@]}" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON
}
# Sound: a lane of its own, as it needs nothing from the images' libraries.
lane_sound() {
  build libogg . -DINSTALL_DOCS=OFF
  # Static: its module definition files do not link with MinGW's ld. In one
  # batch (half the CPU time), but for two files with a file-local name that
  # another file has too (FLOOR1_fromdB_LOOKUP, bitreverse()).
  alone="lib/floor1.c;lib/sharedbook.c" build libvorbis . "${unity[@]}" -DBUILD_SHARED_LIBS=OFF
}
# The window, GL, data files and shapes.
lane_window() {
  opt=-O1 build glfw3 . -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
  # One glew32.dll that the engine library and the program share; its
  # static twin is not built.
  opt=-O1 targets=glew build glew build/cmake -DBUILD_UTILS=OFF -DGLEW_OSMESA=OFF
  build tinyxml2 . -Dtinyxml2_BUILD_TESTING=OFF
  build libpolyclipping cpp
  timed "ois (its platform-free part)" build_input_core
}

# The input library: Debian's source is repacked without its Windows
# (DirectInput) back end, so only its platform-free part is built, the effect
# and force-feedback descriptions the game's controllers use; the pads come
# through the window library's joysticks (src/win32/Joysticks.cpp).
build_input_core() {
  local dir stamp compiler objects=()
  dir=$(source_dir ois)
  stamp="$prefix/.built/$(basename "$dir")"
  [ -e "$stamp" ] && return 0
  echo "windows-deps: building $(basename "$dir") (its platform-free part) for $arch" >&2
  compiler="$arch-w64-mingw32-g++-posix"
  rm -rf "$cache/build/ois"
  mkdir -p "$cache/build/ois" "$prefix/include/OIS" "$prefix/lib"
  for source in OISEffect OISForceFeedback OISException; do
    "$compiler" -O2 -std=c++17 -I"$dir/includes" -c "$dir/src/$source.cpp" -o "$cache/build/ois/$source.o"
    objects+=("$cache/build/ois/$source.o")
  done
  rm -f "$prefix/lib/libOIS.a"
  "$arch-w64-mingw32-ar" rcs "$prefix/lib/libOIS.a" "${objects[@]}"
  cp "$dir"/includes/*.h "$prefix/include/OIS/"
  touch "$stamp"
}

pids=()
for lane in lane_web lane_images lane_sound lane_window; do
  timed "$lane" "$lane" &
  pids+=($!)
done
wait_all "${pids[@]}" || { echo "windows-deps: a library did not build (its log is in $cache)" >&2; exit 1; }

echo "$prefix"
