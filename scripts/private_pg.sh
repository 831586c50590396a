# Starts a private PostgreSQL server on 127.0.0.1 (a throwaway cluster in a temporary folder) and
# exports its connection in RV_TEST_PG; the server is stopped by its own pid when the sourcing
# script exits, whatever the reason. Source it; do not run it.
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
PGDIR=$(mktemp -d /tmp/rv-pg.XXXXXX)
PGPID=""

stop_pg() {
  # The server's own pid, from its pid file (the launcher's pid may be runuser's).
  if [ -f "$PGDIR/data/postmaster.pid" ]; then PGPID=$(head -n 1 "$PGDIR/data/postmaster.pid"); fi
  if [ -n "$PGPID" ] && kill -0 "$PGPID" 2>/dev/null; then
    kill -INT "$PGPID" 2>/dev/null || true        # fast shutdown of this server only
    for _ in $(seq 1 100); do kill -0 "$PGPID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$PGPID" 2>/dev/null || true
  fi
  rm -rf "$PGDIR"
}
trap stop_pg EXIT
trap 'exit 130' INT TERM

port_free() { ! (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; }
PORT=""
for p in $(shuf -i 20000-60000 -n 50); do
  if port_free "$p"; then PORT=$p; break; fi
done
[ -n "$PORT" ] || { echo "no free port for PostgreSQL" >&2; exit 1; }

# The server refuses to run as root: the cluster belongs to the postgres user when we are root.
RUNAS=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$PGDIR"
  RUNAS=(runuser -u postgres --)
fi
"${RUNAS[@]}" "$PGBIN/initdb" -D "$PGDIR/data" -E UTF8 --locale=C.UTF-8 -A trust -U rv >/dev/null
"${RUNAS[@]}" "$PGBIN/postgres" -D "$PGDIR/data" -c listen_addresses=127.0.0.1 -p "$PORT" \
    -k "$PGDIR" -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
    >"$PGDIR/server.log" 2>&1 &
PGPID=$!
for _ in $(seq 1 100); do
  "$PGBIN/pg_isready" -q -h 127.0.0.1 -p "$PORT" && break
  sleep 0.1
done
"$PGBIN/pg_isready" -q -h 127.0.0.1 -p "$PORT" || { cat "$PGDIR/server.log" >&2; exit 1; }
PGPID=$(head -n 1 "$PGDIR/data/postmaster.pid")

# Tests make and drop their own databases on this server.
export RV_TEST_PG="host=127.0.0.1 port=$PORT dbname=postgres user=rv"
echo "PostgreSQL for tests: $RV_TEST_PG (pid $PGPID)"

