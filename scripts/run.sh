#!/usr/bin/env bash
# Installs what is missing, builds in Release, creates the embedded databases
# in ./var (KALVEX_HOME) when they are missing and starts the programs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVEX_BUILD_TESTS=OFF -DKALVEX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build"

export KALVEX_HOME="${KALVEX_HOME:-$root/var}"
# The settings and data written from here on are no one else's business.
umask 007
mkdir -p "$KALVEX_HOME"
if [ ! -f "$KALVEX_HOME/KALVEXBASE.INI" ]; then
  printf '[Database]\nEmbedded=1\n' > "$KALVEX_HOME/KALVEXBASE.INI"
fi

# The programs never create tables: the schema tool makes the embedded
# databases when one of them is missing (the INI file's alias prefix included).
if grep -qiE '^[[:space:]]*Embedded[[:space:]]*=[[:space:]]*-?[1-9]' "$KALVEX_HOME/KALVEXBASE.INI"; then
  for db in kalvex_sys kalvex_data kalvex_addon; do
    if ! compgen -G "$KALVEX_HOME/LocalData/*$db.sqlite3" >/dev/null && \
       ! compgen -G "$KALVEX_HOME/LocalData/*/*$db.sqlite3" >/dev/null; then
      "$build/bin/kalvex-db" create
      break
    fi
  done
fi

# The desktop programs keep running with their windows: in the background,
# and only where there is a display to show them on. One that ends within
# its first seconds did not start: a second instance ends at once and
# silently (the first one runs on), and a failed start says why above.
started_desktop() {
  local program="$1" pid="$2" status=0
  for _ in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$program läuft (PID $pid)"
    return
  fi
  wait "$pid" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "$program: gleich wieder beendet, nicht gestartet (läuft schon einer auf diesem Rechner?)"
  else
    echo "$program: gleich wieder beendet (Exit $status), nicht gestartet"
  fi
}
for program in runwatch wallboard; do
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$build/bin/$program" &
    started_desktop "$program" $!
  else
    echo "$program: kein Bildschirm (DISPLAY und WAYLAND_DISPLAY sind leer), nicht gestartet"
  fi
done

# The self-service server listens on 8080 unless its own INI file says
# otherwise; it serves without a display as well (then offscreen).
if [ ! -f "$KALVEX_HOME/Selfdesk.INI" ]; then
  printf '[Settings]\nServerPort=8080\n' > "$KALVEX_HOME/Selfdesk.INI"
fi
"$root/scripts/start_selfdesk.sh" "$build/bin/selfdesk"
