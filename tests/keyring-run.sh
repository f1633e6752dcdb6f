#!/usr/bin/env bash
# Runs a test program in a private home with the keyring it names:
#   keyring-run.sh KEYRING PROGRAM [ARGUMENTS...]
# KEYRING is one of
#   unlocked   a private D-Bus session with gnome-keyring's secrets service, unlocked with a
#              throwaway password
#   nobus      no D-Bus session at all
#   noservice  a private D-Bus session with no secrets service on it
#   silent     a private D-Bus session whose secrets service takes every call and never answers
#              (the program named by SILENT_SECRETS)
# The program learns which one it runs with from KEPT_PAIR_KEYRING.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
keyring=$1
shift
case $keyring in
unlocked | nobus | noservice | silent) ;;
*)
    echo "keyring-run.sh: unknown keyring '$keyring'" >&2
    exit 2
    ;;
esac
if [ "$keyring" != nobus ] && [ "${KEPT_PAIR_BUS:-}" != private ]; then
    # Once more, inside a private session bus that activates nothing.
    exec env KEPT_PAIR_BUS=private dbus-run-session --config-file="$here/session-bus.conf" -- \
        bash "$0" "$keyring" "$@"
fi

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Nothing of the developer's desktop: no display to autolaunch a bus from, no desktop that would
# choose another keyring.
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
    GNOME_DESKTOP_SESSION_ID GNOME_KEYRING_CONTROL QTKEYCHAIN_BACKEND
export KEPT_PAIR_KEYRING=$keyring

case $keyring in
nobus)
    unset DBUS_SESSION_BUS_ADDRESS
    ;;
unlocked)
    # --unlock reads the password from standard input; the login keyring is made with it.
    printf 'throwaway password' |
        gnome-keyring-daemon --foreground --unlock --components=secrets \
            --control-directory="$XDG_RUNTIME_DIR/keyring" >"$work/keyring.log" 2>&1 &
    pids+=($!)
    gdbus wait --session --timeout 30 org.freedesktop.secrets
    ;;
silent)
    "$SILENT_SECRETS" &
    pids+=($!)
    gdbus wait --session --timeout 30 org.freedesktop.secrets
    ;;
esac
"$@"
