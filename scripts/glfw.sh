# GLFW 3.4 for every build, from Debian 13's glfw3 source package (3.4-3), with our patches
# (scripts/glfw-*.patch, one fault each, its header says which), built static once per target into
# a cache outside the tree and reused:
#   ${XDG_CACHE_HOME:-~/.cache}/kelpwise/linux/prefix     X11 and Wayland, the system's compiler
#   ${XDG_CACHE_HOME:-~/.cache}/kelpwise/windows/prefix   Win32, mingw-w64 (scripts/windows)
# The source package is fetched with a private apt set-up (a sources list with one deb-src line
# for trixie main at the system's own Debian mirror, lists and cache of its own in a scratch
# directory): the system's apt configuration and state stay untouched. Sourced by setup.sh.

glfw_version=3.4
glfw_suite=trixie
glfw_patches=("$top"/scripts/glfw-*.patch)
# What building GLFW for Linux needs: the headers of its X11 and Wayland backends (it loads
# their libraries at run time), wayland-scanner for its protocols, pkg-config to find them,
# apt's keyring, dpkg-source and patch to fetch, unpack and patch the source.
glfw_linux_packages=(libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev
  libwayland-dev libwayland-bin libxkbcommon-dev pkg-config debian-archive-keyring dpkg-dev
  xz-utils patch)
# What the tool needs of the system to run on Wayland: the libraries GLFW loads (libwayland's
# client, cursor and EGL parts, xkbcommon), Mesa's EGL, and libdecor with its plugin for the
# window's title bar and borders.
glfw_wayland_run_packages=(libwayland-client0 libwayland-cursor0 libwayland-egl1 libxkbcommon0
  libegl1 libegl-mesa0 libdecor-0-0 libdecor-0-plugin-1-cairo)

glfw_elapsed() { echo "kelpwise: $1 in $(($(date +%s) - $2)) s" >&2; }

# The URI of the system's Debian archive, from its own apt sources for bookworm (one-line or
# deb822 format); Debian's default mirror where none names bookworm. The same mirror carries
# trixie.
debian_uri() {
  local uri
  # One-line format: "deb [OPTIONS] URI SUITE COMPONENTS...".
  uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | awk '
    { sub(/#.*/, ""); gsub(/\[[^]]*\]/, "") }
    ($1 == "deb" || $1 == "deb-src") && $3 == "bookworm" { print $2; exit }' || true)
  if [ -z "$uri" ]; then
    # deb822 format: stanzas of "Field: value" lines, separated by blank lines.
    uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
      function stanza_end() { if (suite && uris && enabled && !found) { print uris; found = 1 } }
      /^[ \t]*$/ { stanza_end(); suite = 0; uris = ""; enabled = 1; next }
      NR == 1 { enabled = 1 }
      tolower($1) == "uris:" { uris = $2 }
      tolower($1) == "enabled:" { enabled = ($2 != "no") }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == "bookworm") suite = 1 }
      END { stanza_end() }' || true)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

# Downloads and unpacks Debian's glfw3 source package (Debian's patches applied) into DIR/glfw,
# then applies the project's patches.
fetch_glfw_source() {
  local dir=$1 uri
  uri=$(debian_uri)
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/src"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $glfw_suite main" \
    >"$dir/sources.list"
  local apt_options=(-q -o "Dir::Etc::sourcelist=$dir/sources.list" -o Dir::Etc::sourceparts=-
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update >/dev/null
  (cd "$dir/src" && apt-get "${apt_options[@]}" source --download-only glfw3 >/dev/null)
  local dsc
  dsc=$(ls "$dir"/src/glfw3_"$glfw_version"-*.dsc 2>/dev/null | head -n 1)
  if [ -z "$dsc" ]; then
    echo "kelpwise: Debian $glfw_suite's glfw3 source package is not GLFW $glfw_version:" \
      "$dir"/src/*.dsc >&2
    return 1
  fi
  # apt checked every file against the archive's signed index already; dpkg-source could only
  # check the uploader's signature with a keyring that is not here.
  dpkg-source -q --no-check -x "$dsc" "$dir/glfw" >/dev/null
  local p
  for p in "${glfw_patches[@]}"; do
    patch -s -d "$dir/glfw" -p1 <"$p"
  done
  basename "$dsc" .dsc >"$dir/version"
}

# What a cached GLFW was built from: source, patches and compiler (a toolchain file, or the
# system's C compiler), so that a change to any of them rebuilds it.
glfw_stamp() {
  local source=$1 compiler=$2
  echo "$source $(cat "${glfw_patches[@]}" | sha256sum | cut -c1-16) $(printf '%s' "$compiler" |
    sha256sum | cut -c1-16)"
}

# ensure_glfw PREFIX COMPILER [CMAKE OPTIONS]: GLFW built into PREFIX unless its stamp there
# matches. COMPILER is what the stamp records of the compiler; the options choose it. One build
# of a cache at a time, whichever checkout runs this.
ensure_glfw() {
  local prefix=$1 compiler=$2
  shift 2
  mkdir -p "$prefix"
  (
    flock 9
    if [ -f "$prefix/glfw.stamp" ] &&
      [ "$(cut -d' ' -f2- "$prefix/glfw.stamp")" = "$(glfw_stamp - "$compiler" | cut -d' ' -f2-)" ]
    then
      exit 0
    fi
    work=$(mktemp -d)
    # shellcheck disable=SC2064
    trap "rm -rf '$work'" EXIT
    start=$(date +%s)
    fetch_glfw_source "$work"
    glfw_elapsed "GLFW source fetched" "$start"
    start=$(date +%s)
    cmake -S "$work/glfw" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_EXAMPLES=OFF \
      -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF "$@" >/dev/null
    cmake --build "$work/build" -j "$(job_count)" >/dev/null
    cmake --install "$work/build" >/dev/null
    glfw_stamp "$(cat "$work/version")" "$compiler" >"$prefix/glfw.stamp"
    glfw_elapsed "GLFW $glfw_version built" "$start"
  ) 9>"$prefix.lock"
}

# GLFW for the Linux builds, X11 and Wayland in one library; the option that makes every
# configure_and_build find it.
glfw_linux_prefix=${XDG_CACHE_HOME:-$HOME/.cache}/kelpwise/linux/prefix
ensure_glfw_linux() {
  ensure_packages "${glfw_linux_packages[@]}" || return 1
  ensure_glfw "$glfw_linux_prefix" "$(cc --version | head -n 1)" -DGLFW_BUILD_X11=ON \
    -DGLFW_BUILD_WAYLAND=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON
}
