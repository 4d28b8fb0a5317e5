#!/usr/bin/env bash
# The throwaway PostgreSQL cluster the server tests run against:
#   test-server.sh start DIR TOOL   makes a cluster in DIR, starts it listening only on a socket in DIR,
#                                   and makes the template database of a fresh shop with TOOL
#                                   (quorvel-server)
#   test-server.sh restart DIR      stops it abruptly (as a crash would) and starts it again
#   test-server.sh stop DIR         stops it and deletes DIR
# The server refuses to run as root: as root, the cluster belongs to the unprivileged user nobody.
set -euo pipefail

port=5433
command=${1:-}
dir=${2:-}
[ -n "$dir" ] || { echo "usage: $0 start DIR TOOL | stop DIR" >&2; exit 2; }

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "PostgreSQL's server programs are not installed (scripts/install-deps.sh)" >&2; exit 1; }

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    as_owner=(runuser -u nobody --)
fi

stop() {
    if [ -f "$dir/data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

case "$command" in
start)
    tool=${3:-}
    [ -x "$tool" ] || { echo "usage: $0 start DIR TOOL" >&2; exit 2; }
    stop
    mkdir -p "$dir"
    chmod 700 "$dir"
    [ ${#as_owner[@]} -eq 0 ] || chown nobody "$dir"
    # The cluster's own default folds letters otherwise than the program (ICU lowers "İ" to "i" and a
    # combining dot): a database made without naming its locale is refused, so every database of the
    # tests is made as the README's set-up makes the books' one.
    "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U quorvel --auth=trust -E UTF8 --locale=C.UTF-8 \
        --locale-provider=icu --icu-locale=en >"$dir/initdb.log"
    # Only a socket in DIR: no TCP port is taken, so the port number cannot collide with another server.
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-k $dir -c listen_addresses= -p $port -c fsync=off -c synchronous_commit=off -c max_connections=300" \
        start >/dev/null
    # The free query's reader role, as the README's server set-up makes it; create gives it its rights,
    # and every test's database, a copy of the template, has them.
    psql "host=$dir port=$port user=quorvel dbname=postgres" -v ON_ERROR_STOP=1 -q \
        -c "CREATE ROLE quorvel_reader LOGIN" \
        -c "CREATE DATABASE quorvel_template TEMPLATE template0 ENCODING UTF8 LOCALE 'C.UTF-8' LOCALE_PROVIDER libc"
    "$tool" create "postgresql:///quorvel_template?host=$dir&port=$port&user=quorvel" >/dev/null
    ;;
restart)
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -m immediate restart >/dev/null
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start DIR TOOL | restart DIR | stop DIR" >&2
    exit 2
    ;;
esac
