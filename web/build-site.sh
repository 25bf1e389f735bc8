#!/usr/bin/env bash
# Builds the game for the browser into OUT: the libraries once (web/build-deps.sh), the game
# from the same sources with the web toolchain in build/web (optimised for size: the code is
# most of what the first screen waits for), and the page's files copied into OUT. The browser's resources come from the desktop build (build/web-resources, its target
# tov_web_resources), which ./tov web makes first, and so do the How to play and about pages
# with their pictures (build/web-help, target tov_web_help_pages): plain files beside the page,
# outside its data, which the game's links open in a new tab.
# Usage: web/build-site.sh OUT
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOV_BUILD_DIR:-$root/build}"
jobs="${TOV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
out="${1:?usage: web/build-site.sh OUT}"

[[ -d "$build/web-resources/logo" ]] ||
    { echo "web: no browser resources in $build/web-resources; build the target tov_web_resources" >&2; exit 1; }
[[ -f "$build/web-help/howto/index.html" ]] ||
    { echo "web: no help pages in $build/web-help; build the target tov_web_help_pages" >&2; exit 1; }
"$root/web/build-deps.sh"
generator=()
[[ ! -f "$build/web/CMakeCache.txt" ]] && command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build/web" "${generator[@]}" -DTOV_WERROR="$([[ -n "${CI:-}" ]] && echo ON || echo OFF)" \
    -DCMAKE_TOOLCHAIN_FILE="$root/web/toolchain.cmake" -DTOV_WEB_PREFIX="$build/web-deps/prefix" \
    -DTOV_WEB_RESOURCES="$build/web-resources" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$build/web" -j "$jobs"
mkdir -p "$out"
for file in tides-of-valor.js tides-of-valor.wasm tides-of-valor.data tides-of-valor-title.data \
    tides-of-valor-title.json tides-of-valor-rest.data tides-of-valor-rest.json; do
    cp "$build/web/app/$file" "$out/"
done
cp "$build/web/app/tides-of-valor.html" "$out/index.html"
# The social network's public settings, from the environment the desktop game reads too (the
# access token is the player's, never the site's: the page takes it from its own address).
python3 - "$out/social.json" <<'EOF_JSON'
import json, os, sys
names = {"appId": "TOV_FB_APP_ID", "apiBase": "TOV_FB_API_BASE", "dialogBase": "TOV_FB_DIALOG_BASE"}
settings = {key: os.environ[name] for key, name in names.items() if os.environ.get(name)}
with open(sys.argv[1], "w") as out:
    json.dump(settings, out, indent=2)
    out.write("\n")
EOF_JSON
cp -R "$build/web-help/." "$out/"
