#!/usr/bin/env bash
# Listing: the whole program started with an archive of 100,000 one-byte entries on its command
# line (HOXLEY_BENCH_LIST_ENTRIES; 1000000 for the large case), its settings loaded, timed until
# the main window has painted the sorted list, against unzip -l of a ZIP holding entries of the
# same names, whole process against whole process, in interleaved rounds. Targets: no slower
# than unzip -l, a peak memory of at most 40 MiB.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/listing"
entries="${HOXLEY_BENCH_LIST_ENTRIES:-100000}"
mkdir -p "$work"
. "$(dirname "$0")/../timing.sh"
. "$(dirname "$0")/../program.sh"
needSpace $((entries * 256 / 1048576 + 64)) "the archive, the ZIP and the program's folders"

archive="$work/list.Kvl"
zip="$work/list.zip"
oneByteEntries "$archive" "$zip" "$entries"
listed=$(unzip -l "$zip" | tail -n 1 | awk '{ print $2 }')
[ "$listed" = "$entries" ] || bench_fail "unzip -l lists $listed entries, not $entries"

# The program's defaults, the tip of the day turned off as a user does once.
programFolders "$work/run" $'[TipSettings]\nReport=0\n'
ours="Hoxley: start, list, paint ($entries)"
theirs="unzip -l ($entries)"
timed "$ours" "${program[@]}" "$archive"
after "$ours" programListed "$entries"
timed "$theirs" unzip -l "$zip"
rounds "$ours" "$theirs"

echo "Listing $entries one-byte entries, whole process (sorted, as the program sorts by default)"
versus "$ours" "$theirs" 1.0
case "$entries" in
    100000) target=" (target at most 40)" ;;
    1000000) target=" (target at most 96)" ;;
    *) target=" (the targets are for 100000 and 1000000 entries)" ;;
esac
printf '  peak memory of the program: %s MiB%s\n' "$(peak "$ours")" "$target"
rm -rf "$work"
