#!/usr/bin/env bash
# Makes the pictures in docs/screenshots: builds (Release) the picture tool,
# which creates a realistic embedded installation (40 employees in every
# presence state) in a temp folder, and runs it under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target wallboard_screenshots

mkdir -p "$root/docs/screenshots"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/bin/wallboard_screenshots" "$root/docs/screenshots"

# Runwatch: the log-in window and the three pages over a small plant.
cmake --build "$build" --target runwatch_screenshots
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/bin/runwatch_screenshots" "$root/docs/screenshots"
