#!/usr/bin/env bash
# Builds the libraries of the web build with emcc, from Debian's source packages, into a cache
# in the build tree: SDL2, SDL2_image (its own stb loaders), SDL2_mixer (WAV, and Ogg through
# stb_vorbis), freetype and SDL2_ttf, sqlite; and nlohmann's json headers beside them.
# A second run finds the cache and does nothing; editing this script rebuilds it.
# Emscripten's "ports" are never used: they download at build time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOV_BUILD_DIR:-$root/build}"
cache="$build/web-deps"
prefix="$cache/prefix"
# TOV_JOBS caps the jobs, as for ./tov.
jobs="${TOV_JOBS:-$(nproc 2>/dev/null || echo 2)}"

say() { printf 'web-deps: %s\n' "$*" >&2; }
die() {
    say "$*"
    exit 1
}

# The upstream versions this recipe was made for; Debian's revision may move on.
declare -A upstream=(
    [libsdl2]=2.26.5
    [libsdl2-image]=2.6.3
    [libsdl2-mixer]=2.6.2
    [freetype]=2.12.1
    [libsdl2-ttf]=2.20.1
    [sqlite3]=3.40.1
)

as_root() {
    if [[ "$(id -u)" == 0 ]]; then
        "$@"
    else
        command -v sudo >/dev/null || die "need root or sudo for: $*"
        sudo "$@"
    fi
}

# emcc runs parts of itself under node; a node not from Debian does not see Debian's node
# modules (acorn) without this.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# Debian's emcc wrapper starts the first python3 on PATH, which may be a slow shim.
[[ -x /usr/bin/python3 ]] && export EMSDK_PYTHON=/usr/bin/python3
# Keep pkg-config inside the cross prefix: the host's .pc files describe native libraries.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig"
export PKG_CONFIG_PATH=""

recipe="$(cat "${BASH_SOURCE[0]}" "$root/web/toolchain.cmake" | sha256sum | cut -d' ' -f1)"
stamps="$prefix/.stamps"

install_tools() {
    "$root/deps/install.sh" "$root/deps/debian-packages.txt" "$root/deps/web-packages.txt"
    command -v emcc >/dev/null || die "emcc not found after installing emscripten"
}

# apt-get source needs deb-src entries; add them for the bookworm entries already configured,
# so the same mirror serves the sources.
enable_deb_src() {
    apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1 && return 0
    say "enabling deb-src for the configured bookworm entries"
    local deb822 oneline
    deb822="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
        BEGIN { RS = ""; ORS = "\n\n" }
        /(^|\n)Types:[^\n]*deb/ && /(^|\n)Suites:[^\n]*bookworm/ && !/deb-src/ {
            sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
        }')"
    oneline="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        grep -E '^deb[[:space:]].*[[:space:]]bookworm' | sed 's/^deb[[:space:]]/deb-src /' || true)"
    [[ -n "$deb822$oneline" ]] || die "no bookworm entry in apt's sources to take deb-src from"
    [[ -z "$deb822" ]] || printf '%s\n' "$deb822" | as_root tee /etc/apt/sources.list.d/tov-deb-src.sources >/dev/null
    [[ -z "$oneline" ]] || printf '%s\n' "$oneline" | as_root tee /etc/apt/sources.list.d/tov-deb-src.list >/dev/null
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
}

# Unpacks Debian's sources of the libraries into $cache/src, once.
fetch_sources() {
    local missing=() pkg dir
    for pkg in "${!upstream[@]}"; do
        [[ -n "$(find_source "$pkg")" ]] || missing+=("$pkg")
    done
    ((${#missing[@]} == 0)) && return 0
    enable_deb_src
    say "fetching the sources of ${missing[*]}"
    rm -rf "$cache/src/download" && mkdir -p "$cache/src/download"
    (cd "$cache/src/download" && apt-get source -qq --only-source "${missing[@]}" >/dev/null 2>"$cache/src/download.log") ||
        die "apt-get source failed: $(tail -n3 "$cache/src/download.log")"
    for pkg in "${missing[@]}"; do
        dir="$(find "$cache/src/download" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)"
        [[ "$(basename "$dir")" == "$pkg-${upstream[$pkg]}"* ]] ||
            die "Debian's $pkg source is '$(basename "$dir")', this recipe is for ${upstream[$pkg]}"
        mv "$dir" "$cache/src/"
    done
    rm -rf "$cache/src/download"
}

find_source() { find "$cache/src" -maxdepth 1 -type d -name "$1-${upstream[$1]}*" | head -n1; }

source_dir() {
    local dir
    dir="$(find_source "$1")"
    [[ -n "$dir" ]] || die "no source of $1 in $cache/src"
    printf '%s\n' "$dir"
}

# A CMake project built with the web toolchain, which finds the other libraries only in the prefix.
cmake_build() {
    local name="$1" src="$2"
    shift 2
    local dir="$cache/build/$name"
    rm -rf "$dir"
    cmake -S "$src" -B "$dir" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$root/web/toolchain.cmake" -DTOV_WEB_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$dir.log" 2>&1 ||
        die "configuring $name failed; see $dir.log"
    cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1 || die "building $name failed; see $dir.log"
    cmake --install "$dir" >>"$dir.log" 2>&1 || die "installing $name failed; see $dir.log"
}

# SDL's satellite libraries install a .pc file only when shared. Ours name the archive by its
# path: emcc turns -lSDL2_mixer into its SDL2_mixer port.
write_pc() {
    local name="$1" version="$2" requires="$3"
    cat >"$prefix/lib/pkgconfig/$name.pc" <<EOF
prefix=$prefix
Name: $name
Description: $name for the web build
Version: $version
Requires: $requires
Libs: \${prefix}/lib/lib$name.a
Cflags: -I\${prefix}/include/SDL2
EOF
}

build_sdl2() {
    cmake_build sdl2 "$(source_dir libsdl2)" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
        -DSDL2_DISABLE_UNINSTALL=ON -DSDL_CCACHE=OFF
}

build_sdl2_image() {
    cmake_build sdl2_image "$(source_dir libsdl2-image)" \
        -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
        -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
        -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON \
        -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
        -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
        -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF
    write_pc SDL2_image "${upstream[libsdl2-image]}" sdl2
}

build_sdl2_mixer() {
    cmake_build sdl2_mixer "$(source_dir libsdl2-mixer)" \
        -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF \
        -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
        -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
        -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
    write_pc SDL2_mixer "${upstream[libsdl2-mixer]}" sdl2
}

build_freetype() {
    cmake_build freetype "$(source_dir freetype)" \
        -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_sdl2_ttf() {
    cmake_build sdl2_ttf "$(source_dir libsdl2-ttf)" \
        -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
    write_pc SDL2_ttf "${upstream[libsdl2-ttf]}" "sdl2 freetype2"
}

# sqlite's own build makes the single-file source with host tools; emcc compiles that file.
build_sqlite() {
    local src dir
    src="$(source_dir sqlite3)"
    dir="$cache/build/sqlite"
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && "$src/configure" --disable-tcl >"$dir.log" 2>&1 && make -j "$jobs" sqlite3.c >>"$dir.log" 2>&1) ||
        die "making sqlite3.c failed; see $dir.log"
    # One thread, no extension loading: neither exists in the browser.
    emcc -O2 -DNDEBUG -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
        -DSQLITE_DQS=0 -c "$dir/sqlite3.c" -o "$dir/sqlite3.o" >>"$dir.log" 2>&1 ||
        die "compiling sqlite3.c failed; see $dir.log"
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    rm -f "$prefix/lib/libsqlite3.a"
    emar rcs "$prefix/lib/libsqlite3.a" "$dir/sqlite3.o"
    cp "$dir/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/"
    cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
Name: SQLite
Description: SQL database engine
Version: ${upstream[sqlite3]}
Libs: \${prefix}/lib/libsqlite3.a
Cflags: -I\${prefix}/include
EOF
}

# Header-only; the host package's files are the same for any target.
build_json() {
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    cp -r /usr/include/nlohmann "$prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds_since() {
    local ms=$(($(now_ms) - $1))
    printf '%d.%01d s' $((ms / 1000)) $((ms % 1000 / 100))
}

step() {
    local name="$1" start
    [[ -f "$stamps/$name" ]] && return 0
    say "building $name"
    start="$(now_ms)"
    "build_$name"
    touch "$stamps/$name"
    say "$name took $(seconds_since "$start")"
}

# Runs steps side by side and fails if any failed.
parallel() {
    local pids=() pid failed=0
    for name in "$@"; do
        step "$name" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    ((failed == 0)) || die "a library failed to build"
}

main() {
    install_tools
    if [[ "$(cat "$stamps/recipe" 2>/dev/null)" != "$recipe" ]]; then
        rm -rf "$prefix" "$cache/build"
        mkdir -p "$stamps" "$cache/build" "$cache/src" "$prefix/lib/pkgconfig"
        printf '%s\n' "$recipe" >"$stamps/recipe"
    elif [[ -f "$stamps/done" ]]; then
        say "cached in $prefix"
        return 0
    fi
    local start
    start="$(now_ms)"
    fetch_sources
    # SDL's configure checks take most of the time, one at a time: the libraries that do not
    # need SDL build beside it; the ones that do, after it.
    parallel sdl2 freetype sqlite json
    parallel sdl2_image sdl2_mixer sdl2_ttf
    touch "$stamps/done"
    say "built in $prefix in $(seconds_since "$start") on $jobs jobs"
}

main "$@"
