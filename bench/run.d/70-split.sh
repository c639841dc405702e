#!/usr/bin/env bash
# The file splitter side by side with the standard tools on the same data: a 1 GiB file
# (HOXLEY_BENCH_MB changes it) cut into 8 parts by Split against split -n 8, and the parts joined
# by Join against cat. The parts are compared with split's and the joined file with the
# original. Each figure is the best of HOXLEY_BENCH_RUNS (3) runs, with the peak memory
# (maximum resident set) of that kind of run: the parts are copied in pieces, so it does not
# grow with the file. Target: at most 1.3 times the tools' time.
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/split"
runs="${HOXLEY_BENCH_RUNS:-3}"
mb="${HOXLEY_BENCH_MB:-1024}"
export HOXLEY_PROGRAM_DIR="$bin" QT_QPA_PLATFORM=offscreen
export HOXLEY_TEST_MSGBOX="$work/messages.log" HOXLEY_TEST_ANSWERS=ok
mkdir -p "$work/tools" "$work/ours"

# measure <label> <command...>: best wall time (secs) and peak memory (mem, MiB) of $runs runs.
source "$(dirname "$0")/../measure.sh"
show() { printf '  %-22s %8s s  %8s MiB peak\n' "$1" "${secs[$1]}" "${mem[$1]}"; }

original="$work/original.bin"
head -c $((mb * 1024 * 1024)) /dev/urandom >"$original"

before_each='rm -f "$work"/tools/part*'
measure "split -n 8" split -n 8 -a 3 --numeric-suffixes=1 "$original" "$work/tools/part"
before_each='rm -f "$work/tools/joined"'
measure "cat" sh -c 'cat "$1"/part* >"$1/joined"' sh "$work/tools"
cmp -s "$original" "$work/tools/joined" || echo "  (cat's file differs from the original)"
rm -f "$work/tools/joined"

# Split works on a link to the original, so the original is never copied; Join rebuilds it.
file="$work/ours/file.bin"
before_each='rm -f "$file"*; ln "$original" "$file"'
measure "Split, 8 parts" "$bin/split_bench" split "$file" 8
for i in 001 002 003 004 005 006 007 008; do
    cmp -s "$work/tools/part$i" "$file.$i" || echo "  (part $i differs from split's)"
done
rm -f "$work"/tools/part*
before_each='rm -f "$file"'
measure "Join, 8 parts" "$bin/split_bench" join "$file"
cmp -s "$original" "$file" || echo "  (the joined file differs from the original)"
[ ! -s "$HOXLEY_TEST_MSGBOX" ] || { echo "  messages:"; cat "$HOXLEY_TEST_MSGBOX"; }

tools_s=$(awk -v a="${secs[split -n 8]}" -v b="${secs[cat]}" 'BEGIN {printf "%.3f", a + b}')
ours_s=$(awk -v a="${secs[Split, 8 parts]}" -v b="${secs[Join, 8 parts]}" \
    'BEGIN {printf "%.3f", a + b}')
echo "File splitter: $mb MiB in 8 parts (best of $runs runs)"
show "split -n 8"
show "Split, 8 parts"
printf '  ratio Split / split -n: %s\n' "$(ratio "${secs[Split, 8 parts]}" "${secs[split -n 8]}")"
show "cat"
show "Join, 8 parts"
printf '  ratio Join / cat: %s\n' "$(ratio "${secs[Join, 8 parts]}" "${secs[cat]}")"
printf '  ratio Split + Join / split -n + cat: %s (target at most 1.3)\n' \
    "$(ratio "$ours_s" "$tools_s")"
rm -rf "$work"
