#!/usr/bin/env bash
# Builds the four programs and the controller emulators (build/, the
# emulators in build/tools/) and starts hfmbx-pk232 in a demo station
# directory (./demo) with no radio attached: the operator plays the remote
# station in the local session. The HELP, INFO and HELPWDO. of the demo
# come from tools/demo/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target hfmbx-pk232 hfmbx-pci3000 hfmbx-esc hfmbx-word \
    pk232emu escemu wordemu
mkdir -p demo
if [ ! -f demo/ORBE.CNF ] && [ ! -f demo/TARN.CNF ]; then
    cat > demo/ORBE.CNF <<'CNF'
. Demo station: no controller attached (AMTPORT -1).
MYCALL=N0CALL
MYSELCAL=NCLL
QTH=Demo station
AMTPORT=-1
EVENTLOG=1
CNF
fi
# The callers' help, the station information and the operator's F1 help,
# unless the operator has written them already.
for f in HELP INFO HELPWDO; do
    [ -e "demo/$f" ] || cp "tools/demo/$f" "demo/$f"
done
cd demo
export LANG="${LANG:-C.UTF-8}"
export PATH="$root/tools/e:$PATH" # the default viewer and editor E
exec "$root/build/hfmbx-pk232"
