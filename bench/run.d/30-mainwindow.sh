#!/usr/bin/env bash
# Main window: KvlOpen of 100,000 entries into the real frmMain (offscreen), until every row is
# in the file list's view, unsorted and sorted, against unzip -l of a ZIP with the same names.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}"
entries="${HOXLEY_BENCH_ENTRIES:-100000}"
export QT_QPA_PLATFORM=offscreen

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

archive="$work/window.Kvl"
zip="$work/window.zip"
"$bin/engine_bench" make-kvl "$archive" "$entries"
python3 - "$zip" "$entries" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for k in range(int(sys.argv[2])):
        z.writestr("entry-%d.txt" % k, b"x")
PY
t0=$(now)
unzip -l "$zip" >/dev/null
t1=$(now)
unzip_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
for order in unsorted sorted; do
    read -r _ list_s rows < <("$bin/mainwindow_bench" list "$archive" \
        "$([ "$order" = sorted ] && echo sorted || true)" 2>/dev/null)
    echo "frmMain listing $rows entries ($order): ${list_s}s; unzip -l: ${unzip_s}s;" \
         "ratio $(ratio "$list_s" "$unzip_s") (target <= 5)"
done
