#!/bin/sh
# Runs a Windows program under Wine in the prefix given first, which is made on first use; many
# runs may start at once (ctest -j), so the first one makes it while the others wait.
# Usage: run-under-wine.sh [--console] PREFIX PROGRAM.exe [ARGUMENT...]
#
# With --console the program gets a console of Wine's own, which Wine gives a program only when
# its standard input is a terminal: it runs in a pseudo-terminal of script's, with its standard
# output and error where ours go, and what Wine draws on that terminal is dropped.
set -eu
console=false
if [ "$1" = "--console" ]; then
    console=true
    shift
fi
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No dialog that offers to install Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Debian keeps the 64-bit loader in /usr/lib/wine; its /usr/bin/wine asks for the 32-bit one too.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# The prefix counts as made by a mark of our own, set once wineboot and the server have ended:
# system.reg is there before that, since the server saves the registry every 30 s meanwhile.
made="$prefix/.made-by-run-under-wine"
if [ ! -f "$made" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$made" ]; then
            "$wine" wineboot --init >/dev/null 2>&1 </dev/null
            wineserver --wait
            touch "$made"
        fi
    ) 9>"$prefix.lock"
fi
if ! $console; then
    exec "$wine" "$@"
fi
# Each word quoted for the shell that script starts.
command=
for word in "$wine" "$@"; do
    command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
done
exec script -qec "exec $command >&3 2>&4" /dev/null 3>&1 4>&2 </dev/null >/dev/null
