#!/usr/bin/env bash
# Starts or stops the throw-away PostgreSQL cluster that the database tests share.
#   pg-test-cluster.sh start STATE_DIR   initdb + start on 127.0.0.1, a free port
#   pg-test-cluster.sh stop STATE_DIR    stop it and delete its files
# STATE_DIR receives the files "port" and "datadir" that the tests read. Missing
# PostgreSQL programs are an error: the tests that need the cluster must not pass silently.
set -euo pipefail
cmd=${1:?start or stop}
state=${2:?state folder}

# CORVANE_PG_BINDIR names the programs' folder; else PostgreSQL 15's, else the newest.
bindir=${CORVANE_PG_BINDIR:-/usr/lib/postgresql/15/bin}
if [ -z "${CORVANE_PG_BINDIR:-}" ] && [ ! -x "$bindir/initdb" ]; then
  newest=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$newest" ] && bindir=$newest
fi

# initdb refuses root: the cluster then belongs to the user postgres.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  [ -f "$state/datadir" ] || return 0
  local dir
  dir=$(cat "$state/datadir")
  if [ -d "$dir/data" ] && [ -x "$bindir/pg_ctl" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  case "$dir" in /tmp/corvane-pg-*) rm -rf "$dir" ;; esac
  rm -f "$state/datadir" "$state/port"
}

case "$cmd" in
  start)
    for tool in initdb pg_ctl; do
      if [ ! -x "$bindir/$tool" ]; then
        echo "pg-test-cluster: $bindir/$tool not found; install the package postgresql (scripts/packages.d/db.txt)" >&2
        exit 1
      fi
    done
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
      echo "pg-test-cluster: running as root, but there is no user postgres to own the cluster" >&2
      exit 1
    fi
    mkdir -p "$state"
    stop_cluster  # a cluster left behind by an interrupted run
    dir=$(mktemp -d /tmp/corvane-pg-XXXXXX)
    echo "$dir" > "$state/datadir"
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale --no-sync \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # Every role is trusted but corvane_password, which must give its password over TCP
    # (the tests of the password file ~/.pgpass), and corvane_nosuchrole, never created, for
    # which the server answers as for a wrong password. The first matching line wins.
    as_owner sed -i '1i host all corvane_password,corvane_nosuchrole 127.0.0.1/32 scram-sha-256' \
      "$dir/data/pg_hba.conf"
    for attempt in $(seq 1 20); do
      port=$((20000 + RANDOM % 30000))
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
      if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
           -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null 2>&1; then
        echo "$port" > "$state/port"
        echo "pg-test-cluster: PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on 127.0.0.1:$port"
        exit 0
      fi
    done
    echo "pg-test-cluster: the server did not start; its log:" >&2
    cat "$dir/server.log" >&2 || true
    exit 1
    ;;
  stop)
    stop_cluster
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
