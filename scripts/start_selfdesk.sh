#!/usr/bin/env bash
# Starts Selfdesk (the executable given) in the background with
# /INTERACTIVE, unless a server answers on the port of
# $KALVEX_HOME/Selfdesk.INI already: a second Selfdesk would wait for the
# taken port for ever. Used by run.sh.
#
# What answers is named: this installation's Selfdesk (the process of the
# pid file that this script writes, still running this executable), another
# Selfdesk (it answers a remote function), or another program. Only the
# first counts as started; the others end the script with 1, since this
# installation's server is then not running.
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
pidfile="$KALVEX_HOME/selfdesk.pid"
answers() { timeout 2 bash -c "exec 3<>/dev/tcp/$address/$port" 2>/dev/null; }

# Whether the pid file names a running process of this executable.
ours() {
  local pid
  pid="$(cat "$pidfile" 2>/dev/null)" || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$selfdesk")" ] || return 1
  echo "$pid"
}

# Whether the server on the port answers "gglist" as a Selfdesk does (plain
# HTTP only; with TLS in the INI file it is not asked).
answers_as_selfdesk() {
  [ -z "$(ini_value TlsCertFile)" ] || return 1
  local key auth=""
  key="$(ini_value SecureKey)"
  [ -z "$key" ] || auth="Authorization: Bearer $key\r\n"
  timeout 3 bash -c '
    exec 3<>"/dev/tcp/$1/$2" || exit 1
    printf "POST /common/gglist HTTP/1.1\r\nHost: %s\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n%b\r\n{}" "$1" "$3" >&3
    head -c 8192 <&3' _ "$address" "$port" "$auth" 2>/dev/null | grep -q '"Res"'
}

exec 9>"$KALVEX_HOME/.selfdesk-start.lock"
flock 9
if answers; then
  if pid="$(ours)"; then
    echo "selfdesk: läuft bereits (PID $pid) auf $address:$port, kein zweiter gestartet"
    exit 0
  fi
  if answers_as_selfdesk; then
    echo "selfdesk: auf $address:$port antwortet ein Selfdesk, der nicht von dieser Installation ($KALVEX_HOME) gestartet wurde; nicht gestartet (anderen ServerPort in Selfdesk.INI eintragen oder den anderen beenden)" >&2
  else
    echo "selfdesk: auf $address:$port antwortet ein anderes Programm, kein Selfdesk dieser Installation; nicht gestartet (anderen ServerPort in $KALVEX_HOME/Selfdesk.INI eintragen)" >&2
  fi
  exit 1
fi
# The server must not inherit the lock: it would hold it as long as it runs.
"$selfdesk" /INTERACTIVE 9>&- &
pid=$!
echo "$pid" > "$pidfile"
echo "selfdesk läuft (PID $pid)"
for _ in $(seq 1 600); do
  answers && exit 0
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then
  status=0
  wait "$pid" || status=$?
  rm -f "$pidfile"
  echo "selfdesk: gleich wieder beendet (Exit $status), nicht gestartet; die Gründe stehen in seiner Ausgabe darüber" >&2
  exit 1
fi
