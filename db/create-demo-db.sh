#!/usr/bin/env bash
# Creates a demo central database (the schema and the demo lists) and the handheld's data
# source file "\Corvane\CorvaneDB.dsn" below the device root.
#
#   create-demo-db.sh [--root DIR] [--sqlite FILE] [--force]
#       SQLite (the default): the database file FILE, by default DIR/CorvaneDB.sqlite.
#   create-demo-db.sh [--root DIR] --server HOST [--port N] [--user NAME] [--dbname NAME]
#       PostgreSQL: creates the database NAME (default corvane) on HOST (default port 5432,
#       user postgres). A password comes from ~/.pgpass or PGPASSWORD, never from here.
#
# DIR is the device root: --root, else $CORVANE_DEVICE_ROOT, else
# ${XDG_DATA_HOME:-~/.local/share}/corvane/device. The data source file names the driver
# by Debian's names ("SQLite3", "PostgreSQL Unicode"). The server's address is not written
# into the file: the handheld takes it from its setting db_server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

root=${CORVANE_DEVICE_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/corvane/device}
sqlite_file=""
server="" port=5432 user=postgres dbname=corvane force=0
usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root=${2:?}; shift 2 ;;
    --sqlite) sqlite_file=${2:?}; shift 2 ;;
    --server) server=${2:?}; shift 2 ;;
    --port) port=${2:?}; shift 2 ;;
    --user) user=${2:?}; shift 2 ;;
    --dbname) dbname=${2:?}; shift 2 ;;
    --force) force=1; shift ;;
    -h|--help) usage ;;
    *) echo "create-demo-db: unknown option $1" >&2; usage ;;
  esac
done

case "$server$port$user$dbname" in
  *[\;\{\}=[:cntrl:]]*)
    echo "create-demo-db: server, port, user and database name may not hold ';', '{', '}', '=' or control characters" >&2
    exit 2 ;;
esac
case "$dbname" in
  [A-Za-z_]*) ;;
  *) echo "create-demo-db: the database name must start with a letter or '_'" >&2; exit 2 ;;
esac
case "$dbname" in *[!A-Za-z0-9_]*) echo "create-demo-db: the database name may hold letters, digits and '_' only" >&2; exit 2 ;; esac

mkdir -p "$root/Corvane"
dsn="$root/Corvane/CorvaneDB.dsn"
if [ -e "$dsn" ] && [ "$force" -ne 1 ]; then
  echo "create-demo-db: $dsn exists; --force replaces it" >&2
  exit 1
fi

if [ -z "$server" ]; then
  command -v sqlite3 >/dev/null || { echo "create-demo-db: sqlite3 is not installed" >&2; exit 1; }
  [ -n "$sqlite_file" ] || sqlite_file="$root/CorvaneDB.sqlite"
  case "$sqlite_file" in /*) ;; *) sqlite_file="$PWD/$sqlite_file" ;; esac
  case "$sqlite_file" in *[\;\{\}]*) echo "create-demo-db: the database path may not hold ';', '{' or '}'" >&2; exit 2 ;; esac
  if [ -e "$sqlite_file" ]; then
    if [ "$force" -ne 1 ]; then
      echo "create-demo-db: $sqlite_file exists; --force replaces it" >&2
      exit 1
    fi
    rm -f "$sqlite_file"
  fi
  mkdir -p "$(dirname "$sqlite_file")"
  sqlite3 -bail "$sqlite_file" < <(cat "$here/schema-sqlite.sql" "$here/demo-lists.sql")
  tmp="$dsn.tmp.$$"
  printf '[ODBC]\nDriver=SQLite3\nDatabase=%s\n' "$sqlite_file" > "$tmp"
  mv "$tmp" "$dsn"
  echo "create-demo-db: SQLite database $sqlite_file"
else
  command -v psql >/dev/null || { echo "create-demo-db: psql is not installed (postgresql-client)" >&2; exit 1; }
  psql_opts=(-X -q -v ON_ERROR_STOP=1 -h "$server" -p "$port" -U "$user")
  psql "${psql_opts[@]}" -d postgres -c "CREATE DATABASE $dbname ENCODING 'UTF8' TEMPLATE template0"
  cat "$here/schema-postgresql.sql" "$here/demo-lists.sql" | psql "${psql_opts[@]}" -d "$dbname" -1 -f -
  tmp="$dsn.tmp.$$"
  printf '[ODBC]\nDriver=PostgreSQL Unicode\nDatabase=%s\nPort=%s\nUsername=%s\nCommLog=0\nDebug=0\n' \
    "$dbname" "$port" "$user" > "$tmp"
  mv "$tmp" "$dsn"
  echo "create-demo-db: PostgreSQL database $dbname on $server:$port"
  echo "create-demo-db: point the handheld at the server: db_server=$server in its settings file, or CORVANE_DB_SERVER=$server"
fi
echo "create-demo-db: data source file $dsn"
