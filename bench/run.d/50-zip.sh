#!/usr/bin/env bash
# The ZIP toolkit side by side with Info-ZIP on the same data: 1,000 files of 64 MiB in all
# (half text, half noise, in ten folders) packed by CGZipFiles (recursing into the folder)
# against zip -q -r, and unpacked by CGUnzipFiles (into a new folder) against unzip -q, both
# from the archive zip made; each a whole process, in interleaved rounds. Every round's archive
# passes unzip -t and holds the files' bytes, every unpacked folder equals the originals.
# Targets: no slower than zip; at most 1.2 times unzip's time.
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/zip"
tool="$bin/zip_bench"
export HOXLEY_PROGRAM_DIR="$bin"
mkdir -p "$work/data"

. "$(dirname "$0")/../timing.sh"
needSpace 512 "the files, the ZIPs and their extracted copies"

"$tool" data "$work/data/files" 1000 64

# sameTree <folder>: the folder holds the original files, byte for byte.
sameTree() {
    diff -r -q "$work/data/files" "$1" >/dev/null \
        || { echo "  $1 differs from the original files" >&2; return 1; }
}
# zipHolds <archive>: it passes unzip -t and unpacks to the original files.
zipHolds() {
    unzip -tq "$1" >/dev/null || { echo "  unzip -t finds $1 damaged" >&2; return 1; }
    rm -rf "$work/check"
    unzip -q "$1" -d "$work/check" && sameTree "$work/check/files"
}

timed "zip -q -r" env -C "$work/data" zip -q -r "$work/ref.zip" files
before "zip -q -r" rm -f "$work/ref.zip"
after "zip -q -r" zipHolds "$work/ref.zip"
timed "CGZipFiles" "$tool" zip "$work/ours.zip" "$work/data/files"
before "CGZipFiles" rm -f "$work/ours.zip"
after "CGZipFiles" zipHolds "$work/ours.zip"
rounds "CGZipFiles" "zip -q -r"
zip_sizes=$(printf 'archives: CGZipFiles %s bytes, zip %s bytes' "$(stat -c %s "$work/ours.zip")" \
    "$(stat -c %s "$work/ref.zip")")

timed "unzip -q" unzip -q "$work/ref.zip" -d "$work/out"
before "unzip -q" rm -rf "$work/out"
after "unzip -q" sameTree "$work/out/files"
timed "CGUnzipFiles" "$tool" unzip "$work/ref.zip" "$work/out/new"
before "CGUnzipFiles" rm -rf "$work/out"
after "CGUnzipFiles" sameTree "$work/out/new/files"
rounds "CGUnzipFiles" "unzip -q"

echo "ZIP toolkit: 1,000 files, 64 MiB, whole process"
versus "CGZipFiles" "zip -q -r" 1.0
printf '  %s\n' "$zip_sizes"
versus "CGUnzipFiles" "unzip -q" 1.2
rm -rf "$work"
