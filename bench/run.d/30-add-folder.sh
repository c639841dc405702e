#!/usr/bin/env bash
# Adding a folder: 10,000 files of 4 KiB (HOXLEY_BENCH_FILES) added to a plain archive of one
# entry through the whole program (started with the archive on its command line, Add Directory,
# the folder chosen, OK, until the list is painted again), against zip -0 -r -q of the same folder,
# whole process against whole process, in interleaved rounds. Both results are checked for every
# file. The program flushes the archive to disk before its add counts as done (the journal that
# can undo it goes only then); zip flushes nothing, so it is shown a second time followed by
# sync. Target: no slower than zip + sync.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/add-folder"
files="${HOXLEY_BENCH_FILES:-10000}"
mkdir -p "$work"
. "$(dirname "$0")/../timing.sh"
needSpace $((files * 16 / 1024 + 64)) "the folder, the archive and the ZIP"
. "$(dirname "$0")/../program.sh"

src="$work/files"
mkdir -p "$src"
head -c $((files * 4096)) /dev/urandom | split -b 4096 -a 6 -d - "$src/f"
archive="$work/folder.Hox"
zip="$work/folder.zip"

# The program opens no empty archive (it says so and ends): the user's archive holds a file.
echo "notes" >"$work/readme.txt"
freshArchive() {
    rm -f "$archive"
    "$bin/hoxley_bench_kvl" create plain "$archive"
    "$bin/hoxley_bench_kvl" add "$archive" "$work/readme.txt"
}
# archiveHolds <entries>: the archive the program wrote holds its first entry and every file.
archiveHolds() {
    local rows
    read -r _ _ rows < <("$bin/engine_bench" list "$archive" 2>/dev/null) || rows=0
    programListed "$1" || return 1
    [ "$rows" = "$1" ] || { echo "  the archive holds $rows entries, not $1" >&2; return 1; }
}
zipHolds() {
    local listed
    listed=$(unzip -l "$zip" | tail -n 1 | awk '{ print $2 }')
    [ "$listed" = "$1" ] || { echo "  zip's archive holds $listed entries, not $1" >&2; return 1; }
}

programFolders "$work/run" $'[TipSettings]\nReport=0\n'
ours="Hoxley: start, Add Directory, list ($files)"
theirs="zip -0 -r -q ($files)"
timed "$ours" env HOXLEY_BENCH_DRIVE="add-folder:$src" "${program[@]:1}" "$archive"
before "$ours" freshArchive
after "$ours" archiveHolds $((files + 1))
timed "$theirs" env -C "$src" zip -0 -r -q "$zip" .
before "$theirs" rm -f "$zip"
after "$theirs" zipHolds "$files"
synced="zip -0 -r -q + sync ($files)"
timed "$synced" env -C "$src" sh -c 'zip -0 -r -q "$1" . && sync' sh "$zip"
before "$synced" rm -f "$zip"
after "$synced" zipHolds "$files"
rounds "$ours" "$theirs" "$synced"

echo "Adding a folder of $files files of 4 KiB to a plain archive, whole process"
echo "  (Hoxley flushes the archive to disk before the add is done; zip does not)"
versus "$ours" "$synced" 1.0
summary "$theirs"
printf '  ratio to zip -0 -r -q without sync: %s\n' "$(ratio "$(median "$ours")" "$(median "$theirs")")"
printf '  archive %s bytes; zip %s bytes\n' "$(stat -c %s "$archive")" "$(stat -c %s "$zip")"
rm -rf "$work"
