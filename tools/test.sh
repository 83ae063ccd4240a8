#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. The end-to-end tests (label e2e) wait for protocol time
# rather than use the processor, so they all run at once, beside the other
# tests, which run one per core (the "cpu" slots of tests/ctest_schedule.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cores=$(nproc)
echo "== configure (build-test, sanitizers on)"
cmake -S . -B build-test -G Ninja -DHFMBX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== build ($cores jobs)"
cmake --build build-test -j "$cores"
cd build-test
# One "cpu" slot per core for the tests that compute.
slots=""
for ((i = 0; i < cores; i++)); do slots+="${slots:+,}{\"id\":\"$i\",\"slots\":1}"; done
printf '{"version":{"major":1,"minor":0},"local":[{"cpu":[%s]}]}\n' "$slots" > resources.json
count() { ctest -N "$@" | sed -n 's/^Total Tests: //p'; }
all=$(count)
e2e=$(count -L e2e)
echo "== test: $all tests, $e2e of them end-to-end (all at once), the others $cores at a time"
ctest --output-on-failure --timeout 600 -j "$((e2e + cores))" --resource-spec-file resources.json
