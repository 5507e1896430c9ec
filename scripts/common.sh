# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by every script: the Debian packages each task needs, installing the
# missing ones, and configuring and building a CMake tree with Ninja.

# What building and running the program needs: FFTW and Eigen for recovering
# shape, Highway for the renderer's lanes, Qt's OpenGL widgets for the solids;
# lupdate and lrelease come with qt6-l10n-tools, which qt6-tools-dev's CMake
# targets need but do not pull in.
BUILD_PACKAGES=(build-essential cmake ninja-build pkgconf qt6-base-dev qt6-svg-dev libgl-dev zlib1g-dev libeigen3-dev
                libfftw3-dev libhwy-dev qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core qt6-tools-dev qt6-l10n-tools
                libqt6opengl6-dev)
# What running it adds: Qt's own texts (dialog buttons, the file dialog) in
# Russian, Qt's TIFF reader for photographs, and Mesa's drivers, which give X
# servers without a graphics card (Xvfb among them) their OpenGL.
RUN_PACKAGES=(qt6-translations-l10n qt6-image-formats-plugins libgl1-mesa-dri)
# A virtual X server and the tool that lists its windows.
X_PACKAGES=(xvfb xauth x11-utils)
# What the tests add: GoogleTest, the X server, the validators of desktop
# entries and AppStream metadata, numpy for the peer that the map is checked
# against, and groff for the manual page.
TEST_PACKAGES=("${RUN_PACKAGES[@]}" googletest libgtest-dev "${X_PACKAGES[@]}" desktop-file-utils appstream python3-numpy
               man-db groff-base lintian)
# The benchmarks, the numpy, scipy, numba and hypre peers and the start-up measurement.
BENCH_PACKAGES=(libbenchmark-dev python3-numpy python3-scipy python3-numba libhypre-dev libx11-dev "${X_PACKAGES[@]}"
                libgl1-mesa-dri time)
STARTUP_PACKAGES=(python3 "${X_PACKAGES[@]}" time)
# libFuzzer comes with clang.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# Clicking into the window and grabbing the screen.
SCREENSHOT_PACKAGES=("${X_PACKAGES[@]}" xdotool imagemagick)

# Installs the Debian packages named in "$@" that are not installed yet.
install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures DIR with Ninja and builds the targets after "--", or everything.
# The source tree is the current directory unless the options give -S.
# --quiet keeps the configure step's progress off the output.
#   configure_and_build [--quiet] DIR [cmake options...] [-- targets...]
configure_and_build() {
  local quiet=no
  if [ "${1:-}" = --quiet ]; then quiet=yes; shift; fi
  local dir=$1; shift
  local source=. options=() targets=()
  while [ $# -gt 0 ]; do
    case $1 in
      --) shift; targets=("$@"); break ;;
      -S) source=$2; shift 2 ;;
      *) options+=("$1"); shift ;;
    esac
  done
  if [ "$quiet" = yes ]; then
    cmake -S "$source" -B "$dir" -G Ninja "${options[@]}" >/dev/null
  else
    cmake -S "$source" -B "$dir" -G Ninja "${options[@]}"
  fi
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" --target "${targets[@]}"
  else
    cmake --build "$dir"
  fi
}
