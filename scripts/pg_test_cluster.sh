#!/usr/bin/env bash
# Starts or stops the throw-away PostgreSQL cluster of one test run.
#
#   pg_test_cluster.sh start <build folder>
#   pg_test_cluster.sh stop  <build folder>
#
# start: initdb in a temp folder (as user postgres when run as root), a free
# port, TCP on 127.0.0.1 and the Unix socket in the temp folder, TLS with a
# self-signed certificate made here, the roles kalvex_regular (which may
# create databases) and kalvex_internal as the README makes them, with random
# passwords in a password file for libpq; no grant beyond that. Where
# the cluster is goes to <build>/pg_test_cluster/env, which the test fixture
# (tests/support/db_fixture.h) reads. Without CI set, a cluster that cannot
# start is reported and the PostgreSQL cases skip; with CI set it fails.
set -euo pipefail

cmd="${1:?start or stop}"
build="$(cd "${2:?build folder}" && pwd)"
state="$build/pg_test_cluster"
envfile="$state/env"
bin="${KALVEX_PG_BIN:-/usr/lib/postgresql/15/bin}"

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_cluster() {
  [ -f "$envfile" ] || return 0
  local dir
  dir="$(sed -n 's/^KALVEX_PG_DIR=//p' "$envfile")"
  rm -f "$envfile"
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_postgres "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
}

# Below the kernel's ephemeral range (32768 and up): a port there may be
# the local end of some other test's outgoing connection at the moment the
# server binds, which ends the start with "could not bind" although nothing
# was listening when we looked.
free_port() {
  local p
  for _ in $(seq 1 100); do
    p=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

start_cluster() {
  stop_cluster
  mkdir -p "$state"
  local dir port pw_admin pw_regular pw_internal
  dir="$(mktemp -d /tmp/kalvex_pg.XXXXXX)"
  chmod 755 "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  pw_admin="$(openssl rand -hex 16)"
  pw_regular="$(openssl rand -hex 16)"
  pw_internal="$(openssl rand -hex 16)"

  echo "$pw_admin" > "$dir/pw"
  chmod 644 "$dir/pw"
  as_postgres "$bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pw" -A scram-sha-256 \
    -E UTF8 --no-locale >"$dir/initdb.log" 2>&1
  rm -f "$dir/pw"

  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -keyout "$dir/data/server.key" -out "$dir/data/server.crt" >/dev/null 2>&1
  chmod 600 "$dir/data/server.key"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir/data/server.key" "$dir/data/server.crt"; fi

  # Room for every connection of ctest's parallel programs: each keeps its
  # superuser connection for the databases it makes, and a reader thread
  # that finds the server full reads in place instead, which a test that
  # counts the reader's work takes for a fault.
  cat >> "$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir'
ssl = on
max_connections = 400
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
  # The port is passed on the command line so that a start that lost its
  # port to another process between the look and the bind can try another;
  # the last failure shows the server's own log.
  local attempt started=0
  for attempt in 1 2 3; do
    port="$(free_port)"
    if as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "-p $port" -w -t 60 start >/dev/null; then
      started=1
      break
    fi
    echo "PostgreSQL test cluster: start $attempt on port $port failed" >&2
  done
  if [ "$started" -ne 1 ]; then
    tail -n 20 "$dir/server.log" >&2 || true
    return 1
  fi

  # The password file belongs to the user who runs the tests.
  printf '*:*:*:postgres:%s\n*:*:*:kalvex_regular:%s\n*:*:*:kalvex_internal:%s\n' \
    "$pw_admin" "$pw_regular" "$pw_internal" > "$dir/pgpass"
  chmod 600 "$dir/pgpass"
  PGPASSFILE="$dir/pgpass" "$bin/psql" -q -X -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres -d postgres \
    -c "CREATE ROLE kalvex_regular LOGIN CREATEDB PASSWORD '$pw_regular'" \
    -c "CREATE ROLE kalvex_internal LOGIN PASSWORD '$pw_internal'" >/dev/null

  cat > "$envfile" <<ENV
KALVEX_PG_DIR=$dir
KALVEX_PG_HOST=127.0.0.1
KALVEX_PG_PORT=$port
KALVEX_PG_SOCKET_DIR=$dir
KALVEX_PG_PASSFILE=$dir/pgpass
ENV
  echo "PostgreSQL test cluster on 127.0.0.1:$port and $dir"
}

case "$cmd" in
  start-strict) start_cluster ;;  # inner step of start: every failing command ends it
  start)
    if ! "$0" start-strict "$build"; then
      stop_cluster
      if [ -n "${CI:-}" ]; then
        echo "PostgreSQL test cluster could not start" >&2
        exit 1
      fi
      echo "PostgreSQL test cluster could not start; the PostgreSQL cases will skip" >&2
    fi
    ;;
  stop) stop_cluster ;;
  *) echo "usage: $0 start|stop <build folder>" >&2; exit 2 ;;
esac
