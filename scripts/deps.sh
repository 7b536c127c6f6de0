# Sourced by ./test and ./run: installs the Debian packages the build, the tests and the demo need.
QUILLON_PACKAGES=(
    cmake ninja-build g++ make pkg-config ccache clang libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev libqt6sql6-sqlite
    libcurl4-openssl-dev libsystemd-dev libcanberra-dev libpsl-dev publicsuffix libpq-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    dbus dbus-daemon dbus-bin procps psmisc
    xvfb desktop-file-utils appstream qt6-svg-dev
    pdns-server pdns-backend-sqlite3 pdns-backend-pgsql libqt6sql6-psql postgresql bind9-dnsutils
    haproxy
    dpkg-dev debhelper lintian scdoc man-db groff-base
)

quillon_install_deps() {
    local missing=()
    local pkg
    for pkg in "${QUILLON_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]}" >&2
        echo "run as root, or install them with: sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
