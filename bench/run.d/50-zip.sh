#!/usr/bin/env bash
# The ZIP toolkit side by side with Info-ZIP on the same data: 1,000 files of 64 MiB in all
# (half text, half noise, in ten folders) packed by CGZipFiles (recursing into the folder)
# against zip -q -r, and unpacked by CGUnzipFiles (into a new folder) against unzip -q, both
# from the archive zip made. Each figure is the best of HOXLEY_BENCH_RUNS (3) runs.
# Targets: at most 1.2 times zip's and unzip's time.
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/zip"
runs="${HOXLEY_BENCH_RUNS:-3}"
tool="$bin/zip_bench"
export HOXLEY_PROGRAM_DIR="$bin"
mkdir -p "$work/data"

. "$(dirname "$0")/../timing.sh"

"$tool" data "$work/data/files" 1000 64

before_each='rm -f "$work/ref.zip"'
zip_s=$(best sh -c 'cd "$1" && zip -q -r "$2" files' sh "$work/data" "$work/ref.zip")
before_each='rm -f "$work/ours.zip"'
ours_zip_s=$(best "$tool" zip "$work/ours.zip" "$work/data/files")
unzip -tq "$work/ours.zip" >/dev/null || echo "  (unzip -t finds the archive of CGZipFiles damaged)"

before_each='rm -rf "$work/out"'
unzip_s=$(best unzip -q "$work/ref.zip" -d "$work/out")
ours_unzip_s=$(best "$tool" unzip "$work/ref.zip" "$work/out/new")
diff -r "$work/data/files" "$work/out/new/files" >/dev/null \
    || echo "  (the files CGUnzipFiles wrote differ from the originals)"

echo "ZIP toolkit: 1,000 files, 64 MiB (best of $runs runs)"
printf '  zip -q -r     %8s s   archive %s bytes\n' "$zip_s" "$(stat -c %s "$work/ref.zip")"
printf '  CGZipFiles    %8s s   archive %s bytes\n' "$ours_zip_s" "$(stat -c %s "$work/ours.zip")"
printf '  ratio CGZipFiles / zip: %s (target at most 1.2)\n' "$(ratio "$ours_zip_s" "$zip_s")"
printf '  unzip -q      %8s s\n' "$unzip_s"
printf '  CGUnzipFiles  %8s s\n' "$ours_unzip_s"
printf '  ratio CGUnzipFiles / unzip: %s (target at most 1.2)\n' \
    "$(ratio "$ours_unzip_s" "$unzip_s")"
rm -rf "$work"
