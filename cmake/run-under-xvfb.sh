#!/bin/sh
# Runs a command under a virtual X server of its own: run-under-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
# Xvfb chooses a free display itself and writes its number once it accepts connections, so no number is
# guessed beside other tests and no start-up is waited for by time. (xvfb-run waits for a signal that
# can come before it starts waiting, and then waits for the server to end: a hang until the time-out.)
set -eu
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/jx-xvfb.XXXXXX")
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || :
        wait "$server" 2>/dev/null || :
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# One cookie for any display number (family "wild", no address, no number), so it is written before the
# number is known; only this user can read the folder.
{
    printf '\377\377\000\000\000\000\000\022MIT-MAGIC-COOKIE-1\000\020'
    head -c 16 /dev/urandom
} >"$dir/auth"
mkfifo "$dir/display"
Xvfb -displayfd 3 -nolisten tcp -auth "$dir/auth" -screen 0 "$screen" 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
number=
read -r number <"$dir/display" || :
if [ -z "$number" ]; then
    echo "run-under-xvfb: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
status=0
DISPLAY=":$number" XAUTHORITY="$dir/auth" "$@" || status=$?
exit "$status"
