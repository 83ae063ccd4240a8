#!/usr/bin/env bash
# Checks that every include of the program points down the layers: a file
# may include headers of its own folder and of the folders below it in the
# order that README.md gives ("How the code is laid out"). Tests, benchmarks,
# apps/, tools/ and tests/ may reach anywhere. Exit status 1 on any include
# that points up, with one line per offence.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(platform core logs controller console channel store forward session manager program)
rank() {
    local i
    for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}
bad=0
for dir in "${layers[@]}"; do
    own=$(rank "$dir")
    while IFS= read -r file; do
        case "$file" in *_test.cpp | *_bench.cpp | *_test.h | *test_*.h) continue ;; esac
        while IFS= read -r inc; do
            top=${inc%%/*}
            [ "$top" = "$inc" ] && continue
            r=$(rank "$top")
            [ "$r" -lt 0 ] && { echo "$file: includes $inc, outside the layers"; bad=1; continue; }
            if [ "$r" -gt "$own" ]; then
                echo "$file: includes $inc ($top is above $dir)"
                bad=1
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$dir" -name '*.cpp' -o -name '*.h' | sort)
done
if [ "$bad" -ne 0 ]; then
    echo "layers: includes must point down: ${layers[*]}" >&2
    exit 1
fi
echo "layers: every include points down (${layers[*]})"
