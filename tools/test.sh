#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build-test -G Ninja -DHFMBX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j "$(nproc)"
cd build-test
# The escape-command and word-command emulator tests check single bytes on
# a pseudo-terminal. They run alone after the rest: twice, while another
# end-to-end test was ending beside them, one missed bytes its emulator had
# sent, as if a second reader held the pseudo-terminal.
alone='^(escemu_e2e|wordemu_e2e)\.'
ctest --output-on-failure -j "$(nproc)" --timeout 600 -E "$alone"
ctest --output-on-failure --timeout 600 -R "$alone"
