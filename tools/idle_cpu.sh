#!/usr/bin/env bash
# Measures the CPU time an idle station takes: starts PROGRAM in a scratch
# station directory (in its own tmux server, 80 x 25), with EMULATOR on a
# pseudo-terminal as its controller or, with "none", with AMTPORT as given
# (default -1, no controller), waits until the status line is drawn, then
# reads the program's CPU time over SECONDS and prints it as a share of
# one core.
#
#   tools/idle_cpu.sh BUILD_DIR PROGRAM EMULATOR|none [SECONDS] [AMTPORT]
#   tools/idle_cpu.sh build hfmbx-esc escemu 60
#   tools/idle_cpu.sh build hfmbx-pci3000 none 60 1   # no card: "Not Found"
set -euo pipefail
build=$(cd "$1" && pwd)
program=$2
emulator=$3
seconds=${4:-60}
amtport=${5:--1}
station=$(mktemp -d)
server="idle-cpu-$$"
tmux_() { tmux -u -L "$server" "$@"; }
cleanup() {
    tmux_ kill-server 2>/dev/null || true
    rm -rf "$station"
}
trap cleanup EXIT

config="MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nALOG=NONE\r\n"
if [ "$emulator" != none ]; then
    tmux_ new-session -d -s t -x 80 -y 25 -n emu -c "$station" \
        "$build/tools/$emulator/$emulator --path-file dev > emu.log 2>&1"
    for _ in $(seq 100); do [ -s "$station/dev" ] && break; sleep 0.1; done
    config+="AMTPORT=1\r\nAMTDEV=$(cat "$station/dev")\r\n"
    printf "$config" > "$station/ORBE.CNF"
    tmux_ new-window -d -t t -n mbx -c "$station" "env LANG=C.UTF-8 $build/$program"
else
    config+="AMTPORT=$amtport\r\n"
    printf "$config" > "$station/ORBE.CNF"
    tmux_ new-session -d -s t -x 80 -y 25 -n mbx -c "$station" "env LANG=C.UTF-8 $build/$program"
fi

pid=""
for _ in $(seq 100); do
    shell=$(tmux_ display -p -t t:mbx '#{pane_pid}' 2>/dev/null || true)
    pid=$(pgrep -x "$program" -P "$shell" 2>/dev/null || true)
    [ -z "$pid" ] && pid=$shell # the window runs the program itself
    [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] && break
    sleep 0.1
done
sleep 5 # the start-up (3 s reset wait of the PCI-3000) is over
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
echo "screen:"
tmux_ capture-pane -p -t t:mbx | sed -n '1p;2,6p'
echo "measured: process $pid ($(cat /proc/$pid/comm 2>/dev/null))"
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v p="$program" -v e="$emulator" \
    'BEGIN { printf "%s with %s: %d ticks in %d s = %.3f%% of a core\n", p, e, d, s, 100 * d / hz / s }'
