#!/usr/bin/env bash
# Installs the Debian packages Dustlap needs to build, run and test.
# Quiet and quick when everything is already there; refreshes the package
# lists only when something has to be installed.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config clang
  # the linter make test runs over src/
  clang-tidy
  # libFuzzer for make fuzz
  libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libmpg123-dev libmp3lame-dev libpng-dev zlib1g-dev
  # network races
  libenet-dev
  # the accelerated renderer under X without a GPU driver (llvmpipe)
  libgl1-mesa-dri libegl-mesa0
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xfonts-base xdotool x11-utils matchbox-window-manager qpdf poppler-utils
  # checks of the installed launcher, AppStream data and manual page
  desktop-file-utils appstream man-db groff-base mandoc
  # fonts copied into the game folder
  fonts-league-spartan fonts-liberation2 fonts-kaushanscript fonts-rampart
  fonts-comfortaa fonts-cabin fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Dustlap needs these Debian packages; install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
