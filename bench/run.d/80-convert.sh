#!/usr/bin/env bash
# The archive converter on an old archive of 10,000 small entries (and of 100,000 with
# HOXLEY_BENCH_CONVERT_LARGE=1), whole process against whole process: File, "&Archive
# Convertor" in the real main window with the program's settings (Open dialog, Convert, the
# plain type, OK, which lists the converted archive) against Extract All of the same entries
# plus one add batch of the extracted files through the engine. HOXLEY_BENCH_ROUNDS (5)
# interleaved rounds (converter, engine, converter, engine, ...), each from a fresh copy of its
# input; the median of each and its spread (lowest to highest). Every round's entry count is
# checked, and the first round's archives entry by entry, byte for byte. Targets: at most 1.5
# times the engine's time at 10,000 entries, and 100,000 entries in at most 12 times the time of
# 10,000.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/convert"
rounds="${HOXLEY_BENCH_ROUNDS:-5}"
sizes=(10000)
if [ "${HOXLEY_BENCH_CONVERT_LARGE:-0}" = 1 ]; then sizes+=(100000); fi
bench="$bin/convert_bench"
mkdir -p "$work/tmp"
# The converter's work folders go into the program's temp folder: a private one for the bench.
export TMPDIR="$work/tmp"

# elapsed <command...>: runs it (its output to $work/out.txt) and prints its wall time in s.
elapsed() {
    local start end
    start=$(date +%s%N)
    "$@" >"$work/out.txt" 2>"$work/err.txt"
    end=$(date +%s%N)
    awk -v t=$(( (end - start) / 1000000 )) 'BEGIN { printf "%.3f", t / 1000 }'
}
# median_spread <seconds...>: "median s (lowest-highest)".
median_spread() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f s (%.3f-%.3f)", m, v[1], v[NR] }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
entries_in() { read -r n <"$work/out.txt"; echo "$n"; }
fresh() { rm -rf "$work/tmp" "$work/extracted" "$work/check"; mkdir -p "$work/tmp" "$@"; }

declare -A medians
for n in "${sizes[@]}"; do
    "$bench" make "$work/old.Kvl" "$n"
    conv=() eng=()
    for round in $(seq "$rounds"); do
        fresh
        cp "$work/old.Kvl" "$work/converted.Kvl"
        conv+=("$(elapsed "$bench" convert "$work/converted.Kvl")")
        [ "$(entries_in)" = "$n" ] || { echo "the conversion listed $(entries_in) entries"; exit 1; }
        fresh "$work/extracted"
        rm -f "$work/engine.Kvl"
        eng+=("$(elapsed "$bench" engine "$work/converted.Kvl" "$work/extracted" \
            "$work/engine.Kvl")")
        [ "$(entries_in)" = "$n" ] || { echo "the engine wrote $(entries_in) entries"; exit 1; }
        if [ "$round" = 1 ]; then
            for archive in converted engine; do
                fresh "$work/check"
                "$bench" check "$work/$archive.Kvl" "$n" "$work/check" >/dev/null
            done
        fi
    done
    medians[$n]=$(median "${conv[@]}")
    echo "convert: an old archive of $n entries, $rounds interleaved rounds, whole process;" \
         "converter $(median_spread "${conv[@]}"); Extract All + add batch through the engine" \
         "$(median_spread "${eng[@]}"); ratio of the medians" \
         "$(ratio "${medians[$n]}" "$(median "${eng[@]}")") (target <= 1.5)"
done
if [ -n "${medians[100000]:-}" ]; then
    echo "convert: 100,000 entries took $(ratio "${medians[100000]}" "${medians[10000]}") times" \
         "the time of 10,000 (target <= 12)"
fi
rm -rf "$work"
