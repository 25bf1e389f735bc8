#!/usr/bin/env bash
# Builds the game for the browser and for the desktop, then has a browser player and a desktop
# player (headless, on the real clock) meet through a relay by matchmaking and play a networked
# duel to its end in headless chromium (web/driver/netduel.mjs).
# Usage: web/run-netduel.sh [SHOT_PREFIX]   (default build/web-netduel: -duel.png, -results.png)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOV_BUILD_DIR:-$root/build}"
site="$build/web-site"
shots="${1:-$build/web-netduel}"

"$root/tov" web --out "$site"
cmake --build "$build" -j "${TOV_JOBS:-$(nproc)}" --target tides-of-valor tov-relay
"$root/web/driver/install.sh"
node "$root/web/driver/netduel.mjs" "$site" "$build" "$shots"
