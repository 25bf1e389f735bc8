#!/usr/bin/env bash
# The game's CPU in a real window under a virtual display (Xvfb), as a player without a working
# GPU driver runs it: the title left idle, and a single battle left running from the first hand
# on, each measured over a stretch of seconds from /proc (utime + stime) with the thread count.
set -euo pipefail

game="@CMAKE_BINARY_DIR@/app/tides-of-valor"
resources="@TOV_RESOURCE_DIR@"
seconds=30 size=1920x1080 cpu=12 scenes="title duel" shots=""

usage() {
    cat <<USAGE
usage: tov-bench-window [--seconds N] [--size WxH] [--cpu LIST] [--scene title|duel] [--shots DIR]
  --seconds N   how long each scene is measured (default 30)
  --size WxH    the window and the virtual screen (default 1920x1080)
  --cpu LIST    the cores the game is pinned to, as taskset takes them (default 12)
  --scene S     only this scene (default both)
  --shots DIR   keep a screenshot of the screen at the end of each measurement in DIR
USAGE
}

while (($#)); do
    case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    --scene) scenes="$2"; shift 2 ;;
    --shots) shots="$2"; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    --benchmark_*) shift ;; # ./tov bench hands every program the same options
    *) usage >&2; exit 2 ;;
    esac
done
[[ "$seconds" =~ ^[0-9]+$ && "$size" =~ ^[0-9]+x[0-9]+$ ]] || { usage >&2; exit 2; }
for tool in xvfb-run xdotool taskset; do
    command -v "$tool" >/dev/null || { echo "tov-bench-window: skipped, needs $tool" >&2; exit 0; }
done

# Runs inside the virtual display: one scene from a fresh data folder.
measure() {
    local scene="$1" data
    data="$(mktemp -d)"
    taskset -c "$cpu" "$game" --resources "$resources" --data-dir "$data" --temp-dir "$data" \
        --window "$size" >"$data/game.log" 2>&1 &
    local pid=$! wid=""
    for _ in $(seq 100); do
        wid="$(xdotool search --pid "$pid" --name "Tides of Valor" 2>/dev/null | head -1 || true)"
        [[ -n "$wid" ]] && break
        sleep 0.1
    done
    [[ -n "$wid" ]] || { echo "$scene: no window"; kill "$pid"; return 1; }
    # The title's menu opens after its logo animation (later on a busy machine: a key pressed
    # before it opens is lost, and the rest then lead elsewhere; --shots shows where it got).
    sleep 15
    if [[ "$scene" == duel ]]; then
        # 1 Player, Single battle, Initiate, the first mystic, the first stage; then the loading
        # screen and the first hand.
        for key in 1 2 1 Return Return; do
            xdotool key --window "$wid" "$key"
            sleep 4
        done
        sleep 6
    fi
    local hz before after t0 t1 threads
    hz="$(getconf CLK_TCK)"
    before="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
    t0="$(date +%s.%N)"
    sleep "$seconds"
    after="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
    t1="$(date +%s.%N)"
    threads="$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")"
    [[ -n "$shots" ]] && command -v import >/dev/null && import -window root "$shots/$scene.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$data"
    awk -v s="$scene" -v b="$before" -v a="$after" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        -v th="$threads" -v cpu="$cpu" -v size="$size" 'BEGIN {
        printf "%-6s %5.1f %% of one core over %.1f s, %d threads (window %s, cores %s)\n",
            s, (a - b) * 100 / hz / (t1 - t0), t1 - t0, th, size, cpu }'
}

if [[ "${TOV_BENCH_WINDOW_INSIDE:-}" == 1 ]]; then
    for scene in $scenes; do measure "$scene"; done
    exit 0
fi
[[ -n "$shots" ]] && mkdir -p "$shots"
TOV_BENCH_WINDOW_INSIDE=1 exec xvfb-run -a -s "-screen 0 ${size}x24" "$0" --seconds "$seconds" \
    --size "$size" --cpu "$cpu" --scene "$scenes" ${shots:+--shots "$shots"}
