#!/usr/bin/env bash
# Proves on a fresh minimal Debian 12 root (debootstrap minbase: bash and apt, nothing else) that a new
# machine gets everything it needs. Needs root, debootstrap and the package mirror.
#
#   scripts/fresh-root-check.sh              runs ./test.sh on the committed tree (git archive HEAD)
#   scripts/fresh-root-check.sh --package    builds the Debian package here, checks it with lintian and
#                                            its desktop entry and AppStream file with their validators,
#                                            installs it in the fresh root with apt, starts the installed
#                                            program under xvfb-run as a plain user under LANG=C.UTF-8,
#                                            goes through its first start to the backup's save dialog and
#                                            saves screenshots of the main window and of that dialog
#
# The minimal root is made once and kept in $TMPDIR/quorvel-root-base; each run works on a copy of it.
set -u
cd "$(dirname "$0")/.."
proj=$(pwd)
mode=test
[ "${1:-}" = "--package" ] && mode=package

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-root-check.sh needs root (debootstrap, chroot, mounts)." >&2
    exit 2
fi
tmp=${TMPDIR:-/tmp}
base=$tmp/quorvel-root-base
work=$tmp/quorvel-root-run
log=$tmp/quorvel-root-run.log

command -v debootstrap >/dev/null || apt-get install -y -q debootstrap >/dev/null
mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
if [ ! -x "$base/bin/bash" ]; then
    rm -rf "$base"
    debootstrap --variant=minbase bookworm "$base" ${mirror:+"$mirror"} >"$base.log" 2>&1 \
        || { echo "debootstrap failed (log: $base.log)" >&2; exit 2; }
fi

unmount() { for m in proc sys dev; do umount -l "$work/$m" 2>/dev/null; done; }
unmount
rm -rf "$work"
cp -a "$base" "$work"
cp /etc/resolv.conf "$work/etc/resolv.conf" 2>/dev/null
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$work/etc/apt/sources.list.d/" && rm -f "$work/etc/apt/sources.list"
fi
mount -t proc proc "$work/proc"
mount --rbind /sys "$work/sys"
mount --rbind /dev "$work/dev"
trap unmount EXIT

in_root() {
    chroot "$work" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 CI=true bash -c "$1"
}

start=$(date +%s)
if [ "$mode" = test ]; then
    mkdir -p "$work/src"
    git archive HEAD | tar -x -C "$work/src"
    in_root "cd /src && ./test.sh" >"$log" 2>&1
    rc=$?
else
    # The package is built from the committed tree, in a Release build of its own.
    scripts/install-deps.sh --package || exit 2
    pkgsrc=$tmp/quorvel-package-src
    rm -rf "$pkgsrc" && mkdir -p "$pkgsrc"
    git archive HEAD | tar -x -C "$pkgsrc"
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    (cmake -S "$pkgsrc" -B "$pkgsrc/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF "${launcher[@]}" \
        && cmake --build "$pkgsrc/build" && (cd "$pkgsrc/build" && cpack)) >"$log.build" 2>&1 \
        || { tail -20 "$log.build"; echo "building the package failed (log: $log.build)" >&2; exit 1; }
    deb=$(ls "$pkgsrc"/build/quorvel_*.deb | head -1)
    cp "$deb" "$work/tmp/"
    echo "package: $(basename "$deb")"
    # Debian's own checks of the package, its desktop entry and its AppStream file: no error, no warning.
    for tool in lintian:lintian desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
        command -v "${tool%%:*}" >/dev/null || apt-get install -y -q --no-install-recommends "${tool#*:}" >/dev/null
    done
    lintian "$deb" >"$tmp/quorvel-lintian.txt" 2>&1
    echo "lintian ($tmp/quorvel-lintian.txt):"
    sed 's/^/    /' "$tmp/quorvel-lintian.txt"
    if grep -q '^[EW]:' "$tmp/quorvel-lintian.txt"; then
        echo "lintian reports errors or warnings" >&2
        exit 1
    fi
    desktop-file-validate resources/linux/org.quorvel.Quorvel.desktop || exit 1
    appstreamcli validate --no-net resources/linux/org.quorvel.Quorvel.metainfo.xml || exit 1
    # Started as a plain user, as after a desktop login, in a locale that is not Chinese: the first start
    # lays out the user's app dir and asks for the super user, then the login and the main window; the
    # backup (Ctrl+B) opens Qt's save dialog, which must speak Chinese. xdotool types and presses the
    # keys; each step waits for its window.
    cat >"$work/tmp/first-start.sh" <<'SCRIPT'
cd ~
quorvel &
program=$!
trap 'kill "$program" 2>/dev/null' EXIT
# A dialog is taken by its own window: in the root window of a display without a window manager it
# can stay black.
shot() {
    if [ -n "${2:-}" ]; then xwd -silent -id "$2"; else xwd -silent -root; fi | xwdtopnm 2>/dev/null | pnmtopng >"$1"
}
window() {
    w=$(timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -1)
    [ -n "$w" ] || { echo "no window named $1"; shot /tmp/stuck.png; exit 1; }
    xdotool windowfocus --sync "$w"
    sleep 1
}
gone() {
    for i in $(seq 60); do
        xdotool search --onlyvisible --name "$1" >/dev/null || return 0
        sleep 1
    done
    echo "the window named $1 stays"; shot /tmp/stuck.png; exit 1
}
keys() { xdotool key --delay 100 "$@"; }
window '^Quorvel$'            # the new app dir is named
keys Return
window '^创建超级用户$'
xdotool type admin; keys Return
xdotool type secret1; keys Return
xdotool type secret1; keys Return Return
gone '^创建超级用户$'
window '^Quorvel$'            # the login
xdotool type secret1; keys Return
gone '^Quorvel$'
window '^Quorvel1.7'          # the main window
sleep 2
shot /tmp/first-start.png
keys ctrl+b
window '^数据备份$'
sleep 2
shot /tmp/save-dialog.png "$w"
shot /tmp/save-dialog-screen.png
SCRIPT
    # apt pulls what the package declares; xvfb, xauth and the screenshot tools are for this check only.
    in_root "set -e
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        apt-get install -y -q /tmp/$(basename "$deb")
        apt-get install -y -q --no-install-recommends xvfb xauth x11-apps netpbm xdotool
        test -x /usr/bin/quorvel
        test -f /usr/share/applications/org.quorvel.Quorvel.desktop
        test -f /usr/share/icons/hicolor/scalable/apps/org.quorvel.Quorvel.svg
        test -f /usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml
        id shop >/dev/null 2>&1 || useradd -m shop
        su shop -c 'xvfb-run -a -s \"-screen 0 1280x800x24\" sh /tmp/first-start.sh'
        test -s /tmp/first-start.png
        test -s /tmp/save-dialog.png
        test -f /home/shop/.local/share/Quorvel/config.ini
        echo 'installed program started; app dir laid out in /home/shop/.local/share/Quorvel'" >"$log" 2>&1
    rc=$?
    for shot in first-start save-dialog save-dialog-screen stuck; do
        cp "$work/tmp/$shot.png" "$tmp/quorvel-$shot.png" 2>/dev/null && echo "screenshot: $tmp/quorvel-$shot.png"
    done
fi
end=$(date +%s)
tail -5 "$log"
echo "fresh root ($mode): rc=$rc in $((end - start)) s (log: $log)"
exit $rc
