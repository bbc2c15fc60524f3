#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the test suites.
#
#   pg-test-cluster.sh start [DIR]   creates a cluster in DIR (default: a new
#                                    temporary folder), starts it on 127.0.0.1
#                                    on a free port, creates the template
#                                    database and prints its connection URL
#   pg-test-cluster.sh stop DIR      stops the cluster in DIR and removes DIR
#
# The server listens on the loopback address only and asks for a password
# (SCRAM) on TCP; the password is random per cluster and part of the URL.
# Durability is switched off: the cluster lives for one test run.
#
# As root the server programs run as the "postgres" user (initdb refuses to
# run as root); as any other user they run as that user.
#
# Environment: PG_BIN overrides the folder of the server programs
# (default /usr/lib/postgresql/15/bin, else the newest installed version).
set -euo pipefail

template_db=corvane_template
marker=.corvane-pg-test-cluster

die() { echo "pg-test-cluster: $*" >&2; exit 1; }

find_bin() {
  if [ -n "${PG_BIN:-}" ]; then echo "$PG_BIN"; return; fi
  if [ -x /usr/lib/postgresql/15/bin/initdb ]; then echo /usr/lib/postgresql/15/bin; return; fi
  local newest
  newest=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$newest" ] && [ -x "$newest/initdb" ] && { echo "$newest"; return; }
  command -v pg_config >/dev/null && { pg_config --bindir; return; }
  die "no PostgreSQL server programs found (install the postgresql package or set PG_BIN)"
}

# Runs a server program as the cluster's owner, from a folder it can read.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd "$dir" && runuser -u postgres -- "$@")
  else
    (cd "$dir" && "$@")
  fi
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  local bin
  bin=$(find_bin)
  if [ -z "${dir:-}" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/corvane-pg.XXXXXX")
    echo "pg-test-cluster: cluster folder $dir (stop with: $0 stop $dir)" >&2
  fi
  mkdir -p "$dir"
  [ -z "$(ls -A "$dir")" ] || die "$dir is not empty"
  touch "$dir/$marker"
  mkdir "$dir/data" "$dir/socket"

  local password
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  printf '%s\n' "$password" >"$dir/pwfile"
  chmod 600 "$dir/pwfile"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres: "$dir"
  fi

  as_owner "$bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pwfile" \
    --auth-local=peer --auth-host=scram-sha-256 \
    --encoding=UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; die "initdb failed"; }
  rm -f "$dir/pwfile"

  cat >>"$dir/data/postgresql.conf" <<EOF
# throwaway test cluster
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir/socket'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
log_min_messages = warning
EOF

  local port attempt started=0
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$(( 20000 + RANDOM % 20000 ))
    port_in_use "$port" && continue
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
         -o "-p $port" start >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  [ "$started" -eq 1 ] || { tail -n 20 "$dir/server.log" >&2 || true; die "the server did not start"; }
  echo "$port" >"$dir/port"

  local admin="postgresql://postgres:$password@127.0.0.1:$port/postgres"
  "$bin/psql" -X -q -v ON_ERROR_STOP=1 "$admin" \
    -c "CREATE DATABASE $template_db TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'" \
    -c "ALTER DATABASE $template_db IS_TEMPLATE true" >/dev/null \
    || die "could not create the template database"

  echo "postgresql://postgres:$password@127.0.0.1:$port/$template_db"
}

stop() {
  [ -n "${dir:-}" ] || die "usage: $0 stop DIR"
  [ -d "$dir" ] || return 0
  [ -f "$dir/$marker" ] || die "$dir is not a test cluster folder"
  if [ -f "$dir/data/postmaster.pid" ]; then
    local bin
    bin=$(find_bin)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

command=${1:-}
dir=${2:-}
case "$command" in
  start) start ;;
  stop) stop ;;
  *) die "usage: $0 start [DIR] | stop DIR" ;;
esac
