# Installs the Debian packages named in "$@" that are not installed yet.
# Sourced by the run and test scripts.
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

# What building and running the program needs.
BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev libgl-dev qt6-qpa-plugins
                fonts-liberation2 fonts-dejavu-core)
# What the tests add: GoogleTest, a virtual X server with its tools, the
# validators of desktop entries and AppStream metadata, and numpy for the peer
# that the map is checked against.
TEST_PACKAGES=(googletest libgtest-dev xvfb xauth x11-utils desktop-file-utils appstream python3-numpy
               man-db lintian)
