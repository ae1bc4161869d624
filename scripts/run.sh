#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the main job on the
# embedded database in ./var (KALVEX_HOME).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"

export KALVEX_HOME="${KALVEX_HOME:-$root/var}"
mkdir -p "$KALVEX_HOME"
if [ ! -f "$KALVEX_HOME/KALVEXBASE.INI" ]; then
  printf '[Database]\nEmbedded=1\n' > "$KALVEX_HOME/KALVEXBASE.INI"
fi

for program in runwatch selfdesk wallboard; do
  "$build/bin/$program"
done
