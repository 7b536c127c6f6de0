# Sourced by ./run and bench/footprint: a private Quillon installation that touches nothing of
# this machine's services, /etc or buses, with the reference user service on 127.0.0.1.

# quillon_build DIR TARGET...: builds the programs for an installation folder of their own.
quillon_build() {
    local build=$1 launcher=()
    shift
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BENCH=OFF \
        -DQUILLON_INSTALL_DIR=. "${launcher[@]}" >/dev/null
    cmake --build "$build" -j"$(nproc)" --target "$@"
}

# quillon_stage ROOT INSTALL: the folders under ROOT, the environment that points Tarnwick,
# Pellory and quillonctl at them, and the installation folder setting naming INSTALL.
quillon_stage() {
    local root=$1 install=$2
    mkdir -p "$install" "$root/lock" "$root/machine/Brevant" "$root/data" "$root/config" \
        "$root/runtime"
    chmod 700 "$root/runtime"
    export QUILLON_LOCK_DIR=$root/lock
    export QUILLON_MACHINE_DIR=$root/machine
    export QUILLON_CONFIG_DIR=$root/etc
    export QUILLON_STATE_DIR=$root/state
    export XDG_DATA_HOME=$root/data
    export XDG_CONFIG_HOME=$root/config
    export XDG_RUNTIME_DIR=$root/runtime
    export QUILLON_SYSTEMD_UNIT_DIR=$root/units
    export QUILLON_DBUS_SYSTEM_DIR=$root/policy
    export QUILLON_SYSTEMCTL=/bin/false
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$root/no-system-bus
    unset NOTIFY_SOCKET QUILLON_APP_DIR
    printf '[General]\nInstall Path=%s\n' "$install" >"$root/machine/Brevant/Quillon.conf"
}

# quillon_wait_port FILE: the port a program wrote into FILE (waits up to 10 s).
quillon_wait_port() {
    for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.1; done
    cat "$1"
}

# quillon_write_profiles INSTALL PORT INTERVAL: the service and probe at 127.0.0.1:PORT, a probe
# every INTERVAL seconds, no accounts.
quillon_write_profiles() {
    cat >"$1/AppProfile.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Application>
  <Language>1033</Language>
  <Version>1.0.0</Version>
  <Hosts>
    <Host>127.0.0.1:$2</Host>
  </Hosts>
  <NetState>
    <Host>127.0.0.1</Host>
    <Port>$2</Port>
    <Interval>$3</Interval>
  </NetState>
</Application>
XML
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Users>\n</Users>\n' >"$1/UserProfile.xml"
}

# quillon_start_bus: a private session bus in a session of its own, exported; its pid in
# QUILLON_BUS_PID.
quillon_start_bus() {
    local bus
    bus=$(setsid dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    QUILLON_BUS_PID=$(sed -n 2p <<<"$bus")
}

# quillon_activate INSTALL KEY HEARTBEAT SCRATCH: once Tarnwick sees the network, makes the
# account of KEY active with that HeartBeat (SCRATCH holds the settings file on the way).
quillon_activate() {
    local ctl=(timeout 60 "$1/quillonctl")
    # A change of user needs the network up: wait for Tarnwick's first probe.
    for _ in $(seq 300); do
        [[ $("${ctl[@]}" status 2>/dev/null) == *"online: yes"* ]] && break
        sleep 0.1
    done
    printf '%s\n' "$2" | "${ctl[@]}" change-user - >/dev/null
    "${ctl[@]}" load-setting | sed "s|<HeartBeat>[0-9]*</HeartBeat>|<HeartBeat>$3</HeartBeat>|" \
        >"$4/LocalSetting.xml"
    "${ctl[@]}" save-setting "$4/LocalSetting.xml"
}
