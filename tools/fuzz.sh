#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs
# each for SECONDS (default 60), one at a time, on a scratch copy of its seed
# corpus (fuzz/corpus/<target>/ is never grown by a run). Exit status 1 when
# any target found a fault; the reproducer's path is printed, and
#   build-fuzz/fuzz/fuzz_<target> <reproducer>
# replays it. Usage: bash tools/fuzz.sh [SECONDS] [TARGET...]
# Extra libFuzzer options may be given in FUZZ_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(config fwdtab intercept rlines msdir users session pk232 pci3000 esc word)

bash tools/deps.sh
# clang and its fuzzer runtime, as tools/deps.sh installs the rest.
need=()
command -v clang++ >/dev/null 2>&1 || need+=(clang)
if [ ${#need[@]} -eq 0 ]; then
    rt=$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a
    [ -f "$rt" ] || need+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
fi
if [ ${#need[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${need[@]}"
    if ! command -v clang++ >/dev/null 2>&1; then
        echo "fuzz: clang++ is still missing" >&2
        exit 2
    fi
    rt=$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a
    if [ ! -f "$rt" ]; then
        $sudo apt-get install -y -q --no-install-recommends "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
    fi
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHFMBX_FUZZ=ON -DHFMBX_TESTS=OFF -DHFMBX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The targets' scratch stations go to a memory file system where there is
# one: the store syncs every change, which on a disk would pace the run.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
scratch=$(mktemp -d "$base/hfmbx-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tmp"
export TMPDIR="$scratch/tmp"
findings="$PWD/build-fuzz/findings"
mkdir -p "$findings"
failed=()
for t in "${targets[@]}"; do
    corpus="$scratch/$t"
    mkdir -p "$corpus" "$findings/$t"
    cp fuzz/corpus/"$t"/* "$corpus"/
    echo "fuzz: $t for ${secs}s"
    # shellcheck disable=SC2086
    if ! build-fuzz/fuzz/fuzz_"$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/$t/" ${FUZZ_ARGS:-} "$corpus" \
        >"$scratch/$t.log" 2>&1; then
        tail -n 60 "$scratch/$t.log"
        cp "$scratch/$t.log" "$findings/$t/"
        for r in $(grep -o "Test unit written to .*" "$scratch/$t.log" | sed 's/Test unit written to //'); do
            echo "fuzz: $t: reproducer $r"
        done
        failed+=("$t")
    else
        grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$scratch/$t.log" | sed "s/^/fuzz: $t: /"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in: ${failed[*]} (logs in $findings)" >&2
    exit 1
fi
echo "fuzz: every target ran clean"
