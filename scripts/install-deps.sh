#!/usr/bin/env bash
# Installs the system packages that building and running need, on Debian 12; with --tests also what
# only the tests need (test.sh passes it), with --package also what making the Debian package needs,
# with --bench also what the benchmark's desktop session needs.
# Idempotent: asks apt only for what is missing, and refreshes the package lists only then.
set -euo pipefail

packages=(
    # build tools
    cmake ninja-build g++ pkg-config
    # Qt 6 (Widgets, SQL with SQLite, tools for moc/uic/rcc)
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
    # Qt's own dialogs (file, print, font, colour, input) in Chinese
    qt6-translations-l10n
    # charts (Qt Charts needs the OpenGL development files to be found by CMake)
    qt6-charts-dev libqt6opengl6-dev
    # mail (SMTP; OpenSSL under curl, for a server certificate trusted by its fingerprint) and the
    # desktop keyring for passwords of outside services, which the keyring library reaches through
    # libsecret, loaded when it is first asked (without it passwords last until the program closes)
    libcurl4-openssl-dev libssl-dev qtkeychain-qt6-dev libsecret-1-0
    # the authorities a mail server's certificate is verified against (curl loads their file)
    ca-certificates
    # the mail exchangers of a domain (MX) through c-ares, which tells every kind of failed answer apart
    libc-ares-dev
    # data and password hashing
    libsqlite3-dev libsodium-dev
    # the main data on a PostgreSQL server: the Qt driver, libpq for the free query, pg_dump and
    # pg_restore for its backups
    libqt6sql6-psql libpq-dev postgresql-client-15
    # sort keys of Chinese names
    libicu-dev
    # reports: bar codes, spreadsheet export (libxlsxwriter links zlib: its pkg-config asks for -lz,
    # and its -dev package does not pull zlib's in)
    libzint-dev libxlsxwriter-dev zlib1g-dev
    # spreadsheet import (.xls through freexl, .xlsx through minizip) and reading an old shop's Access file
    libfreexl-dev libminizip-dev mdbtools-dev
    # fonts for Chinese text in tests and screenshots, a display for headless screenshots
    fonts-wqy-microhei xvfb xauth
    # the tests read written spreadsheets back with unzip
    unzip
)

# The tests start a PostgreSQL cluster of their own; a station never runs a server itself.
# The import's tests read a real .xls written by an independent writer (python3-xlwt).
# The data file's tests work on a converted file with SQLite's own command-line tool (sqlite3), as a
# shop may.
# The mail tests talk to a real SMTP server (python3-aiosmtpd) and a real DNS server (dnsmasq-base: the
# program alone, no system service) on loopback.
# The test build compiles through a compiler cache kept outside the tree (a fresh clone reuses what an
# earlier build compiled) and links with mold.
# The server tests make databases whose letter case follows another locale (a Turkish one, the usual
# en_US one) and check which of them fold as the program does: the system must have those locales,
# because the server takes a database's LC_CTYPE from the C library.
test_locales=()
if [ "${1:-}" = "--tests" ]; then
    packages+=(postgresql sqlite3 python3-xlwt python3-aiosmtpd dnsmasq-base ccache mold locales)
    test_locales=(tr_TR.UTF-8 en_US.UTF-8)
fi
# The benchmark's --desktop and --bridge run the windows in a desktop session of their own: a session
# bus (dbus-run-session, dbus-send) with the accessibility bus and its registry (at-spi2-core), on the
# display server above; --bridge adds a screen reader's stand-in, a Python script on the AT-SPI client
# library (python3-gi, gir1.2-atspi-2.0).
if [ "${1:-}" = "--bench" ]; then
    packages+=(dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0)
fi
# cpack reads the package's library dependencies off the programs with dpkg-shlibdeps.
if [ "${1:-}" = "--package" ]; then
    packages+=(dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# A locale is there when `locale -a` lists it (as glibc spells it: tr_TR.utf8).
missing_locales=()
for l in "${test_locales[@]}"; do
    if ! locale -a 2>/dev/null | grep -qix "${l%.UTF-8}.utf8"; then
        missing_locales+=("$l")
    fi
done

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        as_root=(sudo)
    else
        echo "Missing packages (${missing[*]}) or locales (${missing_locales[*]}) and no root rights to install them." >&2
        exit 1
    fi
fi

# Another package manager may be at work (a fresh desktop runs its first upgrades at the first login):
# apt then waits for its locks instead of failing at once. apt takes them with fcntl, so a lock is seen
# as held by its entry in /proc/locks (flock(1) and its -n do not see such locks; any user may read the
# list, so this works through sudo too).
lock_wait=1800
lock_held() {
    [ -e "$1" ] || return 1
    local inode dev
    inode=$(stat -c %i "$1") && dev=$((16#$(stat -c %D "$1"))) || return 1
    # "1: POSIX  ADVISORY  WRITE 1234 fe:00:405102 0 EOF"; a waiter's line has "->" and is not a holder.
    grep -qE "^[0-9]+: +(POSIX|OFDLCK) +ADVISORY +WRITE +[^ ]+ $(printf '%02x:%02x' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00)))):$inode " /proc/locks 2>/dev/null
}
# Says once that it waits, then waits until the lock is let go (at most lock_wait seconds, after which
# apt says what holds it).
wait_for_lock() {
    local waited=0
    while lock_held "$1" && [ $waited -lt $lock_wait ]; do
        if [ $waited -eq 0 ]; then
            echo "正在等待另一个软件包管理程序结束（它占用着 $1）… / Waiting for another package manager to finish (it holds $1)..."
        fi
        sleep 2
        waited=$((waited + 2))
    done
}
# apt-get update takes the lists' lock, for which apt's own wait (DPkg::Lock::Timeout) does not wait: it
# is waited for here, and an update that lost the race for it is tried again.
update_lists() {
    local lists=/var/lib/apt/lists/lock deadline=$((SECONDS + lock_wait))
    wait_for_lock "$lists"
    until "${as_root[@]}" apt-get -q -o DPkg::Lock::Timeout=$lock_wait update; do
        if ! lock_held "$lists" || [ $SECONDS -ge $deadline ]; then
            return 1
        fi
        wait_for_lock "$lists"
    done
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    update_lists
    wait_for_lock /var/lib/dpkg/lock-frontend
    "${as_root[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=$lock_wait "${missing[@]}"
fi

# Through /etc/locale.gen, so that a later locale-gen (the package's own, at an upgrade) keeps them.
if [ ${#missing_locales[@]} -gt 0 ]; then
    echo "Generating locales: ${missing_locales[*]}"
    for l in "${missing_locales[@]}"; do
        line="$l ${l##*.}"
        if grep -qE "^# *$line\$" /etc/locale.gen; then
            "${as_root[@]}" sed -i -E "s/^# *($line)\$/\1/" /etc/locale.gen
        elif ! grep -qx "$line" /etc/locale.gen; then
            echo "$line" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
        fi
    done
    "${as_root[@]}" locale-gen
fi
