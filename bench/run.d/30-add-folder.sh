#!/usr/bin/env bash
# The folder dialog's add-folder batch: 10,000 files of 4 KiB into a plain archive, side by side
# with zip -0 -r -q of the same folder. Target: at most 1.5 times zip's time.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}"
files="${HOXLEY_BENCH_FILES:-10000}"

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

src="$work/add-folder"
mkdir -p "$src"
head -c $((files * 4096)) /dev/urandom | split -b 4096 -a 5 -d - "$src/f"
count=$(find "$src" -type f | wc -l)

rm -f "$work/add-folder.zip"
t0=$(now)
(cd "$src" && zip -0 -r -q "$work/add-folder.zip" .)
t1=$(now)
zip_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')

rm -f "$work/add-folder.Hox"
read -r ours_s rows < <("$bin/add_folder_bench" "$src" "$work/add-folder.Hox")
size=$(stat -c %s "$work/add-folder.Hox")
echo "add folder: $count files of 4 KiB; FrmDir batch ${ours_s}s ($rows entries listed," \
     "archive $size bytes); zip -0 -r -q ${zip_s}s; ratio $(ratio "$ours_s" "$zip_s")" \
     "(target <= 1.5)"
