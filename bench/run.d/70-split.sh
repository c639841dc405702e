#!/usr/bin/env bash
# The file splitter side by side with the standard tools on the same data: a 1 GiB file
# (HOXLEY_BENCH_MB changes it) cut into 8 parts by Split, through the real splitter window
# (split_bench), against split -n 8, and the parts joined again by Join against cat. The
# splitter flushes what it writes (each part, the folder of the parts and their list before the
# list takes its name, the joined file before it takes the target's name), the tools do not: each
# tool is timed twice, followed by sync of the files it wrote (the target's peer) and on its own.
# Whole processes in interleaved rounds (bench/timing.sh; HOXLEY_BENCH_ROUNDS, at least 7),
# medians and the ratio of the medians. Before each run the last run's output is removed and
# everything written so far is flushed, untimed, so that no run pays for another's writing.
# Every round's parts are compared with split's and every joined file with the original.
# Target: Split + Join at most 1.3 times split -n 8 + sync + cat + sync.
# Needs about 5 times HOXLEY_BENCH_MB free (5 GiB): the original, both tools' parts and files.
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/split"
mb="${HOXLEY_BENCH_MB:-1024}"
export HOXLEY_PROGRAM_DIR="$bin" QT_QPA_PLATFORM=offscreen
export HOXLEY_TEST_MSGBOX="$work/messages.log" HOXLEY_TEST_ANSWERS=ok
mkdir -p "$work/tools" "$work/ours"
. "$(dirname "$0")/../timing.sh"
needSpace $((5 * mb + 64)) "the original, the splitter's and the tools' parts and joined files"

original="$work/original.bin"
head -c $((mb * 1024 * 1024)) /dev/urandom >"$original"
sync
file="$work/ours/file.bin"  # Split works on a link to the original; Join rebuilds it
numbers=(001 002 003 004 005 006 007 008)

# fresh <paths...>: removes them and writes out what is still to be written.
fresh() { rm -rf "$@"; sync; }
toolsReady() { fresh "$work"/tools/part*; }
splitReady() { fresh "$work"/ours/*; ln "$original" "$file"; }
# sameParts: the splitter's parts hold split's bytes.
sameParts() {
    local n
    for n in "${numbers[@]}"; do
        cmp -s "$work/tools/part$n" "$file.$n" \
            || { echo "  part $n differs from split's" >&2; return 1; }
    done
}
# whole <file>: it holds the original's bytes.
whole() { cmp -s "$original" "$1" || { echo "  $1 differs from the original" >&2; return 1; }; }

splits="Split, 8 parts (flushes)" joins="Join, 8 parts (flushes)"
splitSynced="split -n 8 + sync" splitAlone="split -n 8 (no sync)"
catSynced="cat + sync" catAlone="cat (no sync)"
timed "$splitSynced" sh -c \
    'split -n 8 -a 3 --numeric-suffixes=1 "$1" "$2/part" && sync "$2"/part*' \
    sh "$original" "$work/tools"
before "$splitSynced" toolsReady
timed "$splitAlone" split -n 8 -a 3 --numeric-suffixes=1 "$original" "$work/tools/part"
before "$splitAlone" toolsReady
timed "$splits" "$bin/split_bench" split "$file" 8
before "$splits" splitReady
after "$splits" sameParts
timed "$catSynced" sh -c 'cat "$1"/part* >"$1/joined" && sync "$1/joined"' sh "$work/tools"
before "$catSynced" fresh "$work/tools/joined"
after "$catSynced" whole "$work/tools/joined"
timed "$catAlone" sh -c 'cat "$1"/part* >"$1/joined"' sh "$work/tools"
before "$catAlone" fresh "$work/tools/joined"
after "$catAlone" whole "$work/tools/joined"
timed "$joins" "$bin/split_bench" join "$file"
before "$joins" fresh "$file"
after "$joins" whole "$file"
rounds "$splitSynced" "$splitAlone" "$splits" "$catSynced" "$catAlone" "$joins"
if [ -s "$HOXLEY_TEST_MSGBOX" ]; then
    cat "$HOXLEY_TEST_MSGBOX"
    bench_fail "the splitter showed a message"
fi

# sum <label>...: the sum of their medians.
sum() {
    local label total=0
    for label in "$@"; do
        total=$(awk -v a="$total" -v b="$(median "$label")" 'BEGIN { printf "%.3f", a + b }')
    done
    echo "$total"
}
ours=$(sum "$splits" "$joins")
synced=$(sum "$splitSynced" "$catSynced") alone=$(sum "$splitAlone" "$catAlone")
echo "File splitter: $mb MiB in 8 parts, $(roundCount) interleaved rounds (the splitter flushes"
echo "what it writes; each tool with sync of its files and without)"
versus "$splits" "$splitSynced"
summary "$splitAlone"
printf '  ratio of the medians, Split / split -n 8 without sync: %s\n\n' \
    "$(ratio "$(median "$splits")" "$(median "$splitAlone")")"
versus "$joins" "$catSynced"
summary "$catAlone"
printf '  ratio of the medians, Join / cat without sync: %s\n\n' \
    "$(ratio "$(median "$joins")" "$(median "$catAlone")")"
printf '  Split + Join %s s, split -n 8 + sync + cat + sync %s s: ratio %s (target at most 1.3)\n' \
    "$ours" "$synced" "$(ratio "$ours" "$synced")"
printf '  Split + Join %s s, split -n 8 + cat without sync %s s: ratio %s\n' \
    "$ours" "$alone" "$(ratio "$ours" "$alone")"
rm -rf "$work"
