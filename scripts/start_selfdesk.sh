#!/usr/bin/env bash
# Starts Selfdesk (the executable given) in the background with
# /INTERACTIVE, unless a server answers on the port of
# $KALVEX_HOME/Selfdesk.INI already: a second Selfdesk would wait for the
# taken port for ever. Used by run.sh.
#
# Two runs at the same moment would both probe before either server
# listens and start two; so the probe and the start happen under a lock on
# a file in KALVEX_HOME, held until the started server answers (or has
# ended, or a minute has passed).
set -euo pipefail
selfdesk="$1"
: "${KALVEX_HOME:?KALVEX_HOME must be set}"

ini_value() {
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*\([^[:space:]]*\).*/\1/Ip" "$KALVEX_HOME/Selfdesk.INI" | head -n 1
}
port="$(ini_value ServerPort)"
port="${port:-80}"
address="$(ini_value ServerAddress)"
case "$address" in ""|0.0.0.0) address=127.0.0.1 ;; ::|"[::]") address=::1 ;; esac
answers() { timeout 2 bash -c "exec 3<>/dev/tcp/$address/$port" 2>/dev/null; }

exec 9>"$KALVEX_HOME/.selfdesk-start.lock"
flock 9
if answers; then
  echo "selfdesk: auf $address:$port antwortet bereits ein Server, kein zweiter gestartet"
  exit 0
fi
# The server must not inherit the lock: it would hold it as long as it runs.
"$selfdesk" /INTERACTIVE 9>&- &
pid=$!
echo "selfdesk läuft (PID $pid)"
for _ in $(seq 1 600); do
  answers && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
