#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds everything into ./build, including the runtime
# directory ./build/runtime that the program starts in.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ cmake ninja-build pkg-config        # the build
  libsdl2-dev                              # the window, input and sound
  libx11-dev                               # fullscreen without a window manager
  libxcb1-dev                              # the DOS engine's window inside ours
  libvterm-dev                             # text screen of started programs
  libpng-dev zlib1g-dev                    # screenshots; reading the console fonts
  console-setup-linux                      # source of the fixed-pitch fonts
  libfreetype-dev xfonts-75dpi xfonts-base fonts-spleen  # the proportional fonts and fallbacks;
                                           # xfonts-base: the core X font of the start-error window
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  libncurses-dev                           # the companions' text-mode forms
  xvfb xauth xdotool x11-apps x11-utils    # the window smoke tests (xwd, xwininfo)
  openbox                                  # a window manager for the fullscreen test
  python3                                  # the include-edge check, random-input runs, picture checks
  clang libclang-rt-14-dev                 # the sanitizer stage and libFuzzer
  desktop-file-utils man-db                # checks of the desktop entry and man page
  dpkg-dev file                            # the Debian package (cpack -G DEB, dpkg-shlibdeps)
  dosbox nasm                              # DOS programs; the DOS test programs
)

missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
