#!/usr/bin/env bash
# Extract All: every entry of an archive of 100,000 one-byte entries (HOXLEY_BENCH_ENTRIES) into
# an empty folder through the main window with a fixed extraction folder, side by side with
# unzip -q of a ZIP holding the same entries. Each figure is the best of HOXLEY_BENCH_RUNS (2)
# runs. Target: at most 3 times unzip's time.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/extract-all"
entries="${HOXLEY_BENCH_ENTRIES:-100000}"
runs="${HOXLEY_BENCH_RUNS:-2}"
mkdir -p "$work"

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

archive="$work/all.Kvl"
zip="$work/all.zip"
"$bin/engine_bench" make-kvl "$archive" "$entries"
python3 - "$zip" "$entries" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for k in range(int(sys.argv[2])):
        z.writestr("entry-%d.txt" % k, b"x")
PY

unzip_s="" ours_s="" engine_s=""
for _ in $(seq "$runs"); do
    rm -rf "$work/unzip" && mkdir -p "$work/unzip"
    t0=$(now)
    unzip -q "$zip" -d "$work/unzip"
    t1=$(now)
    unzip_s=$(least "$unzip_s" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
    rm -rf "$work/ours" && mkdir -p "$work/ours"
    read -r _ s rows < <("$bin/extract_all_bench" "$archive" "$work/ours" 2>/dev/null)
    ours_s=$(least "$ours_s" "$s")
    extracted=$(find "$work/ours" -type f | wc -l)
    rm -rf "$work/ours" && mkdir -p "$work/ours"
    read -r _ s _ < <("$bin/extract_all_bench" engine "$archive" "$work/ours" 2>/dev/null)
    engine_s=$(least "$engine_s" "$s")
done
unzipped=$(find "$work/unzip" -type f | wc -l)
echo "extract all: $rows entries of 1 byte (best of $runs runs); Extract All through frmMain" \
     "${ours_s}s ($extracted files); unzip -q ${unzip_s}s ($unzipped files);" \
     "ratio $(ratio "$ours_s" "$unzip_s") (target <= 3)"
echo "the engine's batch alone, into a window that draws nothing: ${engine_s}s;" \
     "ratio $(ratio "$engine_s" "$unzip_s")"
rm -rf "$work"
