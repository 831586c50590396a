#!/usr/bin/env bash
# Runs the README's PostgreSQL and standby sections as written, on two servers of this machine
# (127.0.0.1, two free ports) standing for the two machines: the blocks marked
# "<!-- readme-run: ... -->" run in order, on the machine they name, with only the README's own
# variables for host names, ports and paths given values of this machine. Between them it checks
# what the text promises: the workstations log in under their own roles, a refused login is not
# stored, the standby is synchronous, a failover keeps the committed booking, the old primary
# comes back as a standby, and no password sits in a server's configuration.
# Usage: readme_standby.sh [BUILD_DIR [README.md]] (default: ./build, ./README.md). Exit 77 (skipped) where it cannot run.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
README=${2:-README.md}
[ "$(id -u)" -eq 0 ] || { echo "needs root (the servers run as postgres)"; exit 77; }
id postgres >/dev/null 2>&1 || { echo "no postgres user"; exit 77; }
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$PGBIN/pg_rewind" ] || { echo "no PostgreSQL server programs"; exit 77; }

T=$(mktemp -d /tmp/rv-readme.XXXXXX)
chmod 711 "$T"
KEEP=${RV_README_KEEP:-}
stop_all() {
  [ -n "$KEEP" ] && { echo "kept $T"; return; }
  for m in db1 db2; do
    if [ -f "$T/$m/data/postmaster.pid" ]; then
      runuser -u postgres -- "$PGBIN/pg_ctl" -D "$T/$m/data" stop -m immediate >/dev/null 2>&1 || true
    fi
  done
  rm -rf "$T"
}
trap stop_all EXIT
port_free() { ! (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; }
# The second server starts long after its port was chosen: ports below the kernel's ephemeral
# range, so no client connection of a test running beside this one takes it meanwhile.
EPHEMERAL_FROM=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
free_port() { for p in $(shuf -i 20000-$((EPHEMERAL_FROM - 1)) -n 50); do port_free "$p" && { echo "$p"; return; }; done; exit 1; }
P1=$(free_port); P2=$(free_port)
while [ "$P2" = "$P1" ]; do P2=$(free_port); done
mkdir -p "$T/db1" "$T/db2" "$T/work/build" "$T/home"
chown postgres: "$T/db1" "$T/db2"
ln -s "$BUILD/bin" "$T/work/build/bin"
export HOME=$T/home QT_QPA_PLATFORM=offscreen
unset PGPASSWORD PGHOST PGPORT PGUSER PGDATABASE PGPASSFILE

# Every password the README asks for (it reads them from the terminal; here from standard input).
SECRET="Rv pw'42"
for _ in $(seq 1 40); do printf '%s\n' "$SECRET"; done > "$T/typed"
fail() { echo "FAIL: $*" >&2; for m in db1 db2; do [ -f "$T/$m/data/log" ] && tail -n 20 "$T/$m/data/log" >&2; done; exit 1; }

# The README's variables for this machine, set before each block; the block's own assignments of
# them (the README's example values) are taken out.
ADAPTED='PGDATA|PGSOCK|PORT|LISTEN|DB1|DB2|DB1_PORT|DB2_PORT|PGPASS'
env_of() {
  local m=$1 port=$P1
  [ "$m" = db2 ] && port=$P2
  cat <<VARS
PGBIN=$PGBIN; PGDATA=$T/$m/data; PGSOCK=$T/$m/sock; PORT=$port; LISTEN=127.0.0.1
DB1=127.0.0.1; DB2=127.0.0.1; DB1_PORT=$P1; DB2_PORT=$P2; PGPASS=$T/$m/pgpass
VARS
}
# Block n of the README (0-based) as "machines<TAB>first line" listings, and its text.
awk '
  /^<!-- readme-run: .* -->$/ { sub(/^<!-- readme-run: /, ""); sub(/ -->$/, ""); names = $0; want = 1; inblk = 0; next }
  want && /^    / { if (!inblk) { n++; print names > (dir "/names." n); inblk = 1 } sub(/^    /, ""); print > (dir "/block." n); next }
  want && inblk && /^$/ { print "" > (dir "/block." n); next }
  want && inblk { want = 0; inblk = 0 }
' dir="$T" "$README"
BLOCKS=$(ls "$T"/names.* 2>/dev/null | wc -l)
[ "$BLOCKS" -ge 8 ] || fail "only $BLOCKS marked blocks found in $README"
NEXT=1
# Runs the next marked block, which must be for the given machines (the README's order).
run_next() {
  local expect=$1 n=$NEXT names
  names=$(cat "$T/names.$n")
  [ "$names" = "$expect" ] || fail "block $n is for '$names', expected '$expect'"
  for m in $names; do
    [ "$m" = setup ] || [ "$m" = ws3 ] || [ "$m" = pos ] || [ "$m" = db1 ] || [ "$m" = db2 ] || fail "unknown machine $m"
    local machine=$m
    case $m in setup|ws3|pos) machine=db1 ;; esac
    # The block as written, less the assignments of the adapted variables.
    perl -pe "1 while s/(^|;\\s*)(?:$ADAPTED)=[^;\\s]*(?:\\s*;)?\\s*/\$1/; s/^\\s*;\\s*//" "$T/block.$n" > "$T/run.$n.$m"
    # Each machine's blocks run as in one terminal: what an earlier block read or set (the
    # passwords, PSQL) is still there.
    { echo "set -euo pipefail"; env_of "$machine"; [ -f "$T/state.$machine" ] && cat "$T/state.$machine"; cat "$T/run.$n.$m"
      echo "declare -p PW WSPW REPLPW PSQL 2>/dev/null > $T/state.$machine || true"; } > "$T/script.$n.$m"
    (cd "$T/work" && bash "$T/script.$n.$m" < "$T/typed") > "$T/out.$n.$m" 2>&1 \
      || { cat "$T/out.$n.$m" >&2; fail "block $n ($m) failed:"$'\n'"$(cat "$T/run.$n.$m")"; }
  done
  NEXT=$((n + 1))
}
psql_on() { local port=$1; shift; runuser -u postgres -- "$PGBIN/psql" -h "$T/$( [ "$port" = "$P1" ] && echo db1 || echo db2 )/sock" -p "$port" -U rv -d "$@"; }
as_role() { local port=$1 role=$2; shift 2; PGPASSWORD=$SECRET "$PGBIN/psql" "host=127.0.0.1 port=$port dbname=rv user=$role" -qAt -v ON_ERROR_STOP=1 "$@"; }
report() { # a headless list from a workstation, through its stored login
  (cd "$T/work" && XDG_CONFIG_HOME=$T/work/$1/config "$T/work/$1/bin/RV" --report detail --date "$(date +%Y/%m/%d)" --pdf "$T/$1-$2.pdf") \
    >"$T/report.out" 2>&1 || { cat "$T/report.out" >&2; return 1; }
}

# ---- one server, two workstations under their own roles ----------------------------------------
run_next setup
for ws in ws1 ws2; do
  grep -q "user=rv_$ws" "$T/work/$ws/config/rvsuite/DI_DIZ.ini" || fail "$ws does not log in as rv_$ws"
done
printf '%s\n' "$SECRET" | XDG_CONFIG_HOME=$T/work/ws1/config "$BUILD/bin/rvsuite" login "$T/work/ws1" --user 001 --group MANAGER \
  --keep --password-stdin >/dev/null || fail "the report user's login"
report ws1 one || fail "ws1's board cannot start on its own role"
[ "$(as_role "$P1" rv_ws1 -c "SELECT count(*) > 0 FROM tblbook")" = t ] || fail "the demo day is not on the server"

# A login the server refuses is not stored; one out of reach now is, with a warning.
stored() { grep -h "ADOCntStr" -A3 "$T/work/ws1/config/rvsuite/DI_DIZ.ini" | md5sum; }
before=$(stored)
for refused in "wrong-password|host=127.0.0.1 port=$P1 dbname=rv user=rv_ws1" \
               "sslmode|host=127.0.0.1 port=$P1 dbname=rv user=rv_ws1 sslmode=require"; do
  why=${refused%%|*}; cs=${refused#*|}
  pw=$SECRET; [ "$why" = wrong-password ] && pw="not it"
  if printf '%s\n' "$pw" | XDG_CONFIG_HOME=$T/work/ws1/config "$BUILD/bin/rvsuite" login "$T/work/ws1" --no-start \
       --connection "$cs" --password-stdin >"$T/login.out" 2>&1; then
    fail "a login the server refuses ($why) was taken: $(cat "$T/login.out")"
  fi
  [ "$(stored)" = "$before" ] || fail "a refused login ($why) changed the stored connection"
done
# A refusal in words rvsuite does not know is a refusal all the same.
printf "CREATE ROLE rv_shut LOGIN PASSWORD '%s';\n" "${SECRET//\'/\'\'}" | psql_on "$P1" rv -q -v ON_ERROR_STOP=1
sed -i "1i host all rv_shut 127.0.0.1/32 reject" "$T/db1/data/pg_hba.conf"
psql_on "$P1" postgres -qAt -c "SELECT pg_reload_conf()" >/dev/null
# The postmaster takes the reload a moment later: wait until a new connection meets the rule.
rejected() { local told; told=$(as_role "$P1" rv_shut -c "SELECT 1" 2>&1) || true; [[ $told == *"pg_hba.conf rejects"* ]]; }
for _ in $(seq 300); do
  rejected && break
  sleep 0.1
done
rejected || fail "the server did not take the reject rule"
if printf '%s\n' "$SECRET" | XDG_CONFIG_HOME=$T/work/ws1/config "$BUILD/bin/rvsuite" login "$T/work/ws1" --no-start \
     --connection "host=127.0.0.1 port=$P1 dbname=rv user=rv_shut" --password-stdin >"$T/login.out" 2>&1; then
  fail "a login pg_hba.conf rejects was taken: $(cat "$T/login.out")"
fi
grep -q "pg_hba.conf rejects" "$T/login.out" || fail "the rejection is not named: $(cat "$T/login.out")"
[ "$(stored)" = "$before" ] || fail "a rejected login changed the stored connection"
printf '%s\n' "$SECRET" | XDG_CONFIG_HOME=$T/work/ws1/config "$BUILD/bin/rvsuite" login "$T/work/ws1" --no-start \
  --connection "host=127.0.0.1 port=1 dbname=rv user=rv_ws1" --password-stdin >"$T/login.out" 2>&1 \
  || fail "a server out of reach is stored with a warning: $(cat "$T/login.out")"
grep -q "警告" "$T/login.out" || fail "no warning for a server out of reach: $(cat "$T/login.out")"

# ---- a third workstation, and the POS -----------------------------------------------------------
run_next ws3
[ "$(as_role "$P1" rv_ws3 -c "SELECT count(*) >= 0 FROM tblbook")" = t ] || fail "rv_ws3 cannot work"
grep -q "roles that may connect to rv: .*rv_ws3" "$T/out.$((NEXT - 1)).ws3" || fail "init-db does not name rv_ws3: $(cat "$T/out.$((NEXT - 1)).ws3")"
printf "CREATE ROLE pos LOGIN PASSWORD '%s';\n" "${SECRET//\'/\'\'}" | psql_on "$P1" rv -q -v ON_ERROR_STOP=1
run_next pos
as_role "$P1" pos -c "SELECT pnonextstr FROM getnonext('POS', 'T1')" >/dev/null || fail "the POS cannot draw a number"
as_role "$P1" pos -c "INSERT INTO tblbook (bookno, custname, status) VALUES ('POS-1', 'pos', '1')" || fail "the POS cannot book"

# ---- the standby --------------------------------------------------------------------------------
run_next db1          # restarted to listen for the standby; the replication role and pg_hba.conf
run_next "db1 db2"    # the password files
run_next db2          # the copy, started as a standby
run_next db1          # synchronous
for _ in $(seq 1 100); do
  [ "$(psql_on "$P1" postgres -qAt -c "SELECT sync_state FROM pg_stat_replication WHERE application_name = 'db2'")" = sync ] && break
  sleep 0.2
done
[ "$(psql_on "$P1" postgres -qAt -c "SELECT sync_state FROM pg_stat_replication WHERE application_name = 'db2'")" = sync ] \
  || fail "the standby is not synchronous"
as_role "$P1" rv_ws1 -c "INSERT INTO tblbook (bookno, custname, status) VALUES ('SYNC-1', '同步', '1')"

# The primary fails at once; the standby is promoted as the README says.
runuser -u postgres -- "$PGBIN/pg_ctl" -D "$T/db1/data" stop -m immediate >/dev/null
run_next db2
[ "$(as_role "$P2" rv_ws1 -c "SELECT count(*) FROM tblbook WHERE bookno = 'SYNC-1'")" = 1 ] || fail "the committed booking is lost"
BOTH="host=127.0.0.1,127.0.0.1 port=$P1,$P2 dbname=rv user=rv_ws1 target_session_attrs=read-write"
printf '%s\n' "$SECRET" | XDG_CONFIG_HOME=$T/work/ws1/config "$BUILD/bin/rvsuite" login "$T/work/ws1" --no-start \
  --connection "$BOTH" --password-stdin >"$T/login.out" 2>&1 || fail "the two-host string: $(cat "$T/login.out")"
# The stored report user keeps the menu connection it was stored with: stored again on the new one.
printf '%s\n' "$SECRET" | XDG_CONFIG_HOME=$T/work/ws1/config "$BUILD/bin/rvsuite" login "$T/work/ws1" --user 001 --group MANAGER \
  --keep --connection "$BOTH" --password-stdin >/dev/null || fail "the report user's login on the two-host string"
report ws1 two || fail "ws1's board does not reach the promoted standby"

# The old primary comes back as the new standby, and the new primary waits for it.
run_next db1
run_next db2
for _ in $(seq 1 150); do
  [ "$(psql_on "$P2" postgres -qAt -c "SELECT sync_state FROM pg_stat_replication WHERE application_name = 'db1'")" = sync ] && break
  sleep 0.2
done
[ "$(psql_on "$P2" postgres -qAt -c "SELECT sync_state FROM pg_stat_replication WHERE application_name = 'db1'")" = sync ] \
  || fail "the old primary is not the new primary's synchronous standby"
[ "$(psql_on "$P1" postgres -qAt -c "SELECT pg_is_in_recovery()")" = t ] || fail "the old primary runs as a primary"
[ "$(psql_on "$P1" postgres -qAt -c "SHOW synchronous_standby_names")" = "" ] || fail "the old primary still names a synchronous standby"
as_role "$P2" rv_ws1 -c "INSERT INTO tblbook (bookno, custname, status) VALUES ('BACK-1', '回來', '1')"
[ "$(as_role "$P1" rv_ws1 -c "SELECT count(*) FROM tblbook WHERE bookno = 'BACK-1'")" = 1 ] || fail "the new standby does not follow"
for m in db1 db2; do
  if grep -rIl -F "$SECRET" "$T/$m/data" 2>/dev/null | grep -q .; then fail "a password in clear in $m's data folder"; fi
  grep -qi "password" "$T/$m/data/postgresql.auto.conf" && fail "a password in $m's postgresql.auto.conf"
done
[ "$NEXT" -gt "$BLOCKS" ] || fail "blocks $NEXT..$BLOCKS of the README were not run"
echo "README PostgreSQL and standby sections: ok ($BLOCKS blocks)"
