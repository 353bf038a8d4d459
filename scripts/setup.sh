# Shared set-up for the scripts in this folder: installs missing Debian packages and configures
# a build. Sourced, not run.

export DEBIAN_FRONTEND=noninteractive
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and running the tool needs; GLFW itself is built from source (glfw.sh), with
# what that needs and what it loads on Wayland. The tool links libOpenGL.so.0 (libopengl-dev),
# the GL without a window system, so that one program serves GLX and EGL contexts alike; the GL
# headers come with libgl-dev. rsvg-convert and Python render the window's icon from its SVG at
# build time.
run_packages=(cmake make g++ libopengl-dev libgl-dev libgl1-mesa-dri libx11-dev librsvg2-bin
  python3)
# What the tests add: a display server, input through xdotool, Python's X protocol library
# (XTEST input, pixels, X's DAMAGE extension to see what is drawn into a window), a window
# manager, keyboard layouts and the tool to switch them, the test and benchmark libraries, the
# scripting the window tests are written in, taskset to pin the benchmarks to two cores, and the
# fuzzer's compiler; weston, the Wayland compositor the Wayland tests nest in Xvfb; ImageMagick
# to read images (the icon rendered from its SVG, the Windows build's screen).
test_packages=(xvfb xdotool python3-xlib openbox xkb-data x11-xkb-utils libgtest-dev
  libbenchmark-dev python3 procps util-linux clang libclang-rt-14-dev valgrind weston imagemagick)
# What the Windows build needs (scripts/windows): the mingw-w64 compilers, apt's keyring and
# dpkg-source to fetch and unpack Debian's GLFW source package, Debian's GoogleTest sources, and
# icotool for the program's icon.
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix debian-archive-keyring
  dpkg-dev xz-utils patch googletest icoutils)
# What testing it adds: Wine to run it, xwd to take the screen it draws; and the validators of
# the Linux desktop files.
windows_test_packages=(wine wine64 x11-apps)
desktop_test_packages=(desktop-file-utils appstream)
# What packaging adds (scripts/package): Debian's build flags and dpkg-shlibdeps (dpkg-dev),
# lintian to check the package, unzip to check the Windows zip.
package_packages=(dpkg-dev lintian unzip)

missing_packages() {
  local p
  for p in "$@"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
      printf '%s\n' "$p"
    fi
  done
}

# Installs what is missing: as root directly, else through sudo, else prints the command.
ensure_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  set -- $missing
  local cmd="apt-get update && apt-get install -y --no-install-recommends $*"
  echo "kelpwise: installing $*" >&2
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -q && apt-get install -y -q --no-install-recommends "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo env DEBIAN_FRONTEND=noninteractive sh -c "$cmd"
  else
    echo "kelpwise: these Debian packages are missing; as root, run:" >&2
    echo "  $cmd" >&2
    return 1
  fi
}

job_count() { nproc 2>/dev/null || echo 2; }

source "$top/scripts/glfw.sh"
run_packages+=("${glfw_linux_packages[@]}" "${glfw_wayland_run_packages[@]}")

# No sanitizers, for valgrind and the soak; debug symbols for valgrind's stacks.
plain_build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# libFuzzer: Clang with AddressSanitizer and UndefinedBehaviorSanitizer, every library
# instrumented for coverage.
fuzz_build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
  -DKELPWISE_SANITIZE=ON -DKELPWISE_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link)

# configure_and_build DIR [cmake options...]: with GLFW built first where it is not cached.
configure_and_build() {
  local dir=$1
  shift
  ensure_glfw_linux || return 1
  cmake -S "$top" -B "$top/$dir" -DCMAKE_PREFIX_PATH="$glfw_linux_prefix" "$@" >/dev/null ||
    return 1
  cmake --build "$top/$dir" -j "$(job_count)"
}

# configure_and_build_targets DIR "TARGET..." [cmake options...]: as configure_and_build, but
# builds only the named targets.
configure_and_build_targets() {
  local dir=$1 targets=$2
  shift 2
  ensure_glfw_linux || return 1
  cmake -S "$top" -B "$top/$dir" -DCMAKE_PREFIX_PATH="$glfw_linux_prefix" "$@" >/dev/null ||
    return 1
  # shellcheck disable=SC2086
  cmake --build "$top/$dir" -j "$(job_count)" --target $targets
}
