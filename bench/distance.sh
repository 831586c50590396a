#!/usr/bin/env bash
# The board at a distance from its server: builds a delayed link between network namespaces of
# its own (Debian's vde_switch and wirefilter; this kernel has no netem), starts a private
# PostgreSQL behind it, and runs bench/distance at a round-trip time of 0, 10 and 40 ms, then
# bench/friday_night at 10 and 40 ms. Every address it uses belongs to those namespaces. It
# removes everything it made on every exit. Run as root, by `scripts/bench.sh --distance`; not
# in CI.
#
#   bench/distance.sh [--rtt "0 10 40"] [--night-rtt "10 40"] [--no-night] [--rounds N]
#                     [--night-args "..."]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${RV_BUILD_DIR:-build}
RTTS="0 10 40"
NIGHT_RTTS="10 40"
ROUNDS=5
NIGHT_ARGS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rtt) RTTS=$2; shift 2 ;;
    --night-rtt) NIGHT_RTTS=$2; shift 2 ;;
    --no-night) NIGHT_RTTS=""; shift ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    --night-args) NIGHT_ARGS=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "distance.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "distance.sh: network namespaces need root" >&2; exit 1; }
[ -x "$BUILD_DIR/bench/distance" ] || { echo "distance.sh: build $BUILD_DIR/bench/distance first" >&2; exit 1; }
if ! command -v vde_switch >/dev/null 2>&1 || ! command -v wirefilter >/dev/null 2>&1; then
  apt-get update -qq && apt-get install -y -qq vde-switch vde-wirefilter >/dev/null
fi
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

# Names of this run only (interface names stay within 15 characters).
T=rvd$(printf '%05d' $(( $$ % 100000 )))
NS_B=${T}b NS_D=${T}d NS_W=${T}w
BOARD_IP=10.250.77.1 DB_IP=10.250.77.2 PORT=5432
WORK=$(mktemp -d /tmp/rv-distance.XXXXXX)
chmod 755 "$WORK"
WIREPID="" PGPID=""

stop_wire() {
  # wirefilter and the sleep that holds its console run in a process group of their own.
  if [ -n "$WIREPID" ] && kill -0 "$WIREPID" 2>/dev/null; then
    kill -TERM -- "-$WIREPID" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$WIREPID" 2>/dev/null || break; sleep 0.1; done
  fi
  WIREPID=""
}
cleanup() {
  set +e
  stop_wire
  if [ -f "$WORK/pg/data/postmaster.pid" ]; then PGPID=$(head -n 1 "$WORK/pg/data/postmaster.pid"); fi
  if [ -n "$PGPID" ] && kill -0 "$PGPID" 2>/dev/null; then
    kill -INT "$PGPID"
    for _ in $(seq 1 100); do kill -0 "$PGPID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$PGPID" 2>/dev/null
  fi
  if [ -f "$WORK/switch.pid" ]; then
    SW=$(cat "$WORK/switch.pid")
    kill -TERM "$SW" 2>/dev/null
  fi
  for ns in "$NS_B" "$NS_D" "$NS_W"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# board namespace --veth-- [bridge A + tap A] --vde hub--wirefilter-- [tap B + bridge B] --veth-- db namespace
ip netns add "$NS_B"; ip netns add "$NS_D"; ip netns add "$NS_W"
ip link add "${T}b0" type veth peer name "${T}b1"
ip link add "${T}d0" type veth peer name "${T}d1"
ip link set "${T}b0" netns "$NS_B"; ip link set "${T}b1" netns "$NS_W"
ip link set "${T}d0" netns "$NS_D"; ip link set "${T}d1" netns "$NS_W"
W=(ip netns exec "$NS_W")
"${W[@]}" ip tuntap add "${T}ta" mode tap
"${W[@]}" ip tuntap add "${T}tb" mode tap
"${W[@]}" ip link add "${T}ba" type bridge
"${W[@]}" ip link add "${T}bb" type bridge
"${W[@]}" ip link set "${T}b1" master "${T}ba"; "${W[@]}" ip link set "${T}ta" master "${T}ba"
"${W[@]}" ip link set "${T}d1" master "${T}bb"; "${W[@]}" ip link set "${T}tb" master "${T}bb"
for dev in "${T}b1" "${T}d1" "${T}ta" "${T}tb" "${T}ba" "${T}bb" lo; do "${W[@]}" ip link set "$dev" up; done
ip netns exec "$NS_B" ip addr add "$BOARD_IP/24" dev "${T}b0"
ip netns exec "$NS_D" ip addr add "$DB_IP/24" dev "${T}d0"
for ns in "$NS_B" "$NS_D"; do ip netns exec "$ns" ip link set lo up; done
ip netns exec "$NS_B" ip link set "${T}b0" up
ip netns exec "$NS_D" ip link set "${T}d0" up
# Static neighbours: no ARP wait after a quiet spell adds to a measured round trip.
MAC_B=$(ip netns exec "$NS_B" cat "/sys/class/net/${T}b0/address")
MAC_D=$(ip netns exec "$NS_D" cat "/sys/class/net/${T}d0/address")
ip netns exec "$NS_B" ip neigh replace "$DB_IP" lladdr "$MAC_D" dev "${T}b0" nud permanent
ip netns exec "$NS_D" ip neigh replace "$BOARD_IP" lladdr "$MAC_B" dev "${T}d0" nud permanent

"${W[@]}" vde_switch --daemon --hub --tap "${T}ta" --sock "$WORK/switch" --pidfile "$WORK/switch.pid" \
  </dev/null >"$WORK/switch.log" 2>&1
for _ in $(seq 1 50); do [ -e "$WORK/switch/ctl" ] && break; sleep 0.1; done

# The delay of each direction is half the round trip.
start_wire() {
  local rtt=$1
  stop_wire
  local half=$(( rtt / 2 ))
  setsid "${W[@]}" sh -c 'echo $$ > "$1"; sleep infinity | exec wirefilter -v "$2:tap://$3" -d "$4"' \
    sh "$WORK/wire.pid" "$WORK/switch" "${T}tb" "$half" </dev/null >"$WORK/wire.log" 2>&1 &
  for _ in $(seq 1 50); do [ -s "$WORK/wire.pid" ] && break; sleep 0.1; done
  WIREPID=$(cat "$WORK/wire.pid")
  rm -f "$WORK/wire.pid"
  sleep 0.5
}

# A private PostgreSQL in the server's namespace, as tests have one.
mkdir -p "$WORK/pg"; chown postgres: "$WORK/pg"
runuser -u postgres -- "$PGBIN/initdb" -D "$WORK/pg/data" -E UTF8 --locale=C.UTF-8 -A trust -U rv >/dev/null
echo "host all all $BOARD_IP/32 trust" >> "$WORK/pg/data/pg_hba.conf"
ip netns exec "$NS_D" runuser -u postgres -- "$PGBIN/postgres" -D "$WORK/pg/data" -c listen_addresses="$DB_IP" \
  -p "$PORT" -k "$WORK/pg" -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 \
  >"$WORK/pg/server.log" 2>&1 &
for _ in $(seq 1 100); do
  [ -f "$WORK/pg/data/postmaster.pid" ] && ip netns exec "$NS_D" "$PGBIN/pg_isready" -q -h "$DB_IP" -p "$PORT" && break
  sleep 0.1
done
PGPID=$(head -n 1 "$WORK/pg/data/postmaster.pid")
CONN="host=$DB_IP port=$PORT dbname=postgres user=rv"
BOARD=(ip netns exec "$NS_B" env RV_TEST_PG="$CONN" QT_QPA_PLATFORM=offscreen)

# What the link really takes: a statement's round trip, measured through the same path.
measure() {
  ip netns exec "$NS_B" "$PGBIN/psql" -X -q -d "$CONN" -c '\timing on' -c 'select 1' -c 'select 1' -c 'select 1' 2>/dev/null \
    | sed -n 's/^Time: \([0-9.]*\) ms.*/\1/p' | sort -n | sed -n 2p
}

for rtt in $RTTS; do
  start_wire "$rtt"
  echo
  echo "== round trip $rtt ms (measured: $(measure) ms per statement)"
  "${BOARD[@]}" "$BUILD_DIR/bench/distance" --rounds "$ROUNDS" 2>/dev/null
done
for rtt in $NIGHT_RTTS; do
  start_wire "$rtt"
  echo
  echo "== friday_night, round trip $rtt ms (measured: $(measure) ms per statement)"
  # shellcheck disable=SC2086
  "${BOARD[@]}" "$BUILD_DIR/bench/friday_night" --db pg $NIGHT_ARGS 2>/dev/null || echo "friday_night ended with $?"
done
