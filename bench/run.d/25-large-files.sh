#!/usr/bin/env bash
# Peak memory of adds and extractions of large files: a 1.5 GiB text file added to and
# extracted from an archive of each kind (compressed at level 6), and a compressed entry of
# about 1.9 MB that expands to 2,000,000,000 bytes. Each line gives the time and the peak
# memory (maximum resident set) above the program's idle size. Needs 5 GiB free in the work
# folder; skipped with a line otherwise.
set -euo pipefail
tool="$HOXLEY_BENCH_BIN/hoxley_bench_kvl"
work="$HOXLEY_BENCH_WORK/large-files"
runs=1
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
source "$HOXLEY_BENCH_TOP/bench/measure.sh"

echo "Large files: peak memory of adds and extractions"
free=$(df --output=avail -B1 "$work" | tail -1)
if [ "$free" -lt $((5 * 1024 * 1024 * 1024)) ]; then
    printf '  skipped: %s MiB free in %s, 5 GiB needed\n' "$((free / 1024 / 1024))" "$work"
    rm -rf "$work"
    exit 0
fi

file="$work/large.txt"
archive="$work/a.Kvl"
out="$work/out.txt"
"$tool" corpus $((1536 * 1024 * 1024)) "$file"
sync
before_each=''
measure idle "$tool" idle
for kind in plain swap encrypted compressed; do
    rm -f "$archive" "$out"
    "$tool" create "$kind" "$archive"
    measure "add 1.5 GiB, $kind archive" "$tool" add "$archive" "$file" 6
    measure "extract 1.5 GiB, $kind archive" "$tool" extract "$archive" large.txt "$out"
    cmp -s "$file" "$out" || echo "  (the file extracted from the $kind archive differs)"
done
rm -f "$archive" "$out" "$file"

"$tool" bomb 2000000000 "$archive"
entry=$(stat -c %s "$archive")
measure "extract 2,000,000,000 bytes, compressed" "$tool" extract "$archive" bomb.bin "$out"
[ "$(stat -c %s "$out")" = 2000000000 ] || echo "  (the expanded entry has the wrong length)"
rm -f "$archive" "$out"

show idle
for kind in plain swap encrypted compressed; do
    show "add 1.5 GiB, $kind archive"
    show "extract 1.5 GiB, $kind archive"
done
show "extract 2,000,000,000 bytes, compressed"
printf '  (the archive of that entry: %s bytes)\n' "$entry"
printf '  peak memory target: at most 16 MiB above idle for every add and extraction\n'
rm -rf "$work"
# Its gigabytes reach the disk before the next section times anything.
sync
