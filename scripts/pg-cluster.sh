# Sourced by scripts/scale-demo and usersvc/loadgen/compare-engines: a throwaway PostgreSQL
# cluster in a folder of its own, listening on a loopback port and a socket in that folder,
# trusting its one user. Run by root, the server runs as an unprivileged account (postgres when
# the package made it, else nobody), as PostgreSQL insists.

# quillon_pg_missing: prints what is missing to run a cluster, nothing when all is there.
quillon_pg_missing() {
    local bin
    bin=$(quillon_pg_bin)
    [ -n "$bin" ] && [ -x "$bin/initdb" ] || echo "initdb (postgresql)"
}

quillon_pg_bin() {
    local version
    version=$(ls /usr/lib/postgresql 2>/dev/null | sort -n | tail -n 1)
    [ -n "$version" ] && echo "/usr/lib/postgresql/$version/bin"
}

# quillon_pg_free_port: a loopback TCP port where nothing listens at the time of asking.
quillon_pg_free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return 0; }
    done
    return 1
}

# quillon_listens PID PORT: waits up to 10 s until something accepts on 127.0.0.1:PORT while
# PID still runs; fails at once when PID ends (a port taken between asking and binding).
quillon_listens() {
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || return 1
        (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

_quillon_pg_as() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$QUILLON_PG_USER" -- "$@"
    else
        "$@"
    fi
}

# quillon_pg_start DIR [SETTING=VALUE...]: creates and starts a cluster in DIR (which must not
# exist); sets QUILLON_PG_DIR, QUILLON_PG_PORT and QUILLON_PG_CONNINFO. Extra settings go to
# the server's command line (-c).
quillon_pg_start() {
    local dir=$1 bin options setting
    shift
    bin=$(quillon_pg_bin)
    QUILLON_PG_USER=postgres
    getent passwd postgres >/dev/null || QUILLON_PG_USER=nobody
    mkdir -m 700 "$dir"
    [ "$(id -u)" -ne 0 ] || chown "$QUILLON_PG_USER:" "$dir"
    QUILLON_PG_DIR=$dir
    _quillon_pg_as "$bin/initdb" -D "$dir/data" -A trust -U quillon -E UTF8 --no-sync \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; return 1; }
    # A free port can be taken by another program before the server binds it; then another.
    local attempt
    for attempt in 1 2 3 4 5; do
        QUILLON_PG_PORT=$(quillon_pg_free_port)
        options="-k $dir -p $QUILLON_PG_PORT -c listen_addresses=127.0.0.1 -F"
        for setting in "$@"; do options+=" -c $setting"; done
        _quillon_pg_as "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "$options" -w start \
            >/dev/null && break
        grep -q 'already in use' "$dir/server.log" 2>/dev/null && [ "$attempt" -lt 5 ] ||
            { cat "$dir/server.log" >&2; return 1; }
    done
    QUILLON_PG_CONNINFO="host=127.0.0.1 port=$QUILLON_PG_PORT dbname=postgres user=quillon"
}

# quillon_pg_stop: stops the cluster started last (its folder stays, with server.log).
quillon_pg_stop() {
    [ -n "${QUILLON_PG_DIR:-}" ] && [ -f "$QUILLON_PG_DIR/data/postmaster.pid" ] || return 0
    _quillon_pg_as "$(quillon_pg_bin)/pg_ctl" -D "$QUILLON_PG_DIR/data" -m fast -w stop \
        >/dev/null 2>&1 || true
}

# quillon_pg_cpu: CPU seconds (user and system) the server's processes have used so far.
# Never fails: a server that is gone has used nothing.
quillon_pg_cpu() {
    local main
    main=$(head -n 1 "$QUILLON_PG_DIR/data/postmaster.pid" 2>/dev/null) || main=
    {
        [ -z "$main" ] || cat "/proc/$main/stat" 2>/dev/null
        for child in $(cat "/proc/$main/task/$main/children" 2>/dev/null); do
            cat "/proc/$child/stat" 2>/dev/null
        done
    } | awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); t += $12 + $13 } END { printf "%.2f", t / hz }' ||
        true
}

# quillon_pg_running: the cluster started last still runs.
quillon_pg_running() {
    _quillon_pg_as "$(quillon_pg_bin)/pg_ctl" -D "$QUILLON_PG_DIR/data" status >/dev/null 2>&1
}
