#!/usr/bin/env bash
# Extract All: the whole program started with an archive of 100,000 one-byte entries
# (HOXLEY_BENCH_ENTRIES) on its command line, its settings naming a fixed extraction folder,
# until Extract All to Directory has written every entry into an empty folder, against unzip -q
# of a ZIP holding the same entries, whole process against whole process, in interleaved
# rounds. Each round's files are compared with the originals. Target: at most 0.8
# times unzip -q.
# Then the same over an existing copy: 10,000 one-byte entries (HOXLEY_BENCH_OVER_ENTRIES)
# extracted into a folder that holds an earlier extraction of them, against unzip -o -q. Each
# file the program replaces is on disk before it takes the old one's place (one flush of the
# file system for a window of files); unzip flushes nothing, so it is shown a second time
# followed by sync. Target: at most 1.5 times unzip -o -q.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/extract-all"
entries="${HOXLEY_BENCH_ENTRIES:-100000}"
mkdir -p "$work"
. "$(dirname "$0")/../timing.sh"
needSpace $((entries * 10 / 1024 + 64)) "the archive, the ZIP and two extracted copies"
. "$(dirname "$0")/../program.sh"

archive="$work/all.Kvl"
zip="$work/all.zip"
oneByteEntries "$archive" "$zip" "$entries"
# The entries as files, to compare each round's result with.
unzip -q "$zip" -d "$work/reference"

# The folder is emptied and the deletion written out before the timed run, so that no round
# pays for the journal and discard work of the last round's files.
emptyFolder() { rm -rf "$1" && mkdir -p "$1" && sync; }
# sameFiles <folder>: the folder holds exactly the reference files, byte for byte.
sameFiles() {
    diff -r -q "$work/reference" "$1" >/dev/null \
        || { echo "  $1 differs from the entries' files" >&2; return 1; }
}
extracted() { sameFiles "$work/ours" && programListed "$entries"; }

settings=$(printf '[Settings]\nSendTo=True\nExPath=%s\nPrompt=False\nWarn=0\n' "$work/ours")
programFolders "$work/run" "$settings"$'\n[TipSettings]\nReport=0\n'
ours="Hoxley: start, list, Extract All ($entries)"
theirs="unzip -q ($entries)"
timed "$ours" env HOXLEY_BENCH_DRIVE=extract-all "${program[@]:1}" "$archive"
before "$ours" emptyFolder "$work/ours"
after "$ours" extracted
timed "$theirs" unzip -q "$zip" -d "$work/unzip"
before "$theirs" emptyFolder "$work/unzip"
after "$theirs" sameFiles "$work/unzip"
rounds "$ours" "$theirs"

echo "Extract All of $entries one-byte entries into an empty folder, whole process"
versus "$ours" "$theirs" 0.8
rm -rf "$work/ours" "$work/unzip" "$work/reference" "$archive" "$zip"

over="${HOXLEY_BENCH_OVER_ENTRIES:-10000}"
archive="$work/over.Kvl"
zip="$work/over.zip"
oneByteEntries "$archive" "$zip" "$over"
unzip -q "$zip" -d "$work/reference"
# The folder holds the earlier extraction, written out before the timed run.
earlierCopy() { rm -rf "$1" && cp -a "$work/reference" "$1" && sync; }
overExtracted() { sameFiles "$work/over-ours" && programListed "$over"; }
settings=$(printf '[Settings]\nSendTo=True\nExPath=%s\nPrompt=False\nWarn=0\n' "$work/over-ours")
programFolders "$work/run-over" "$settings"$'\n[TipSettings]\nReport=0\n'
ours="Hoxley: Extract All over a copy ($over)"
theirs="unzip -o -q ($over)"
synced="unzip -o -q + sync ($over)"
timed "$ours" env HOXLEY_BENCH_DRIVE=extract-all "${program[@]:1}" "$archive"
before "$ours" earlierCopy "$work/over-ours"
after "$ours" overExtracted
timed "$theirs" unzip -o -q "$zip" -d "$work/over-unzip"
before "$theirs" earlierCopy "$work/over-unzip"
after "$theirs" sameFiles "$work/over-unzip"
timed "$synced" sh -c 'unzip -o -q "$1" -d "$2" && sync' sh "$zip" "$work/over-synced"
before "$synced" earlierCopy "$work/over-synced"
after "$synced" sameFiles "$work/over-synced"
rounds "$ours" "$theirs" "$synced"

echo "Extract All of $over one-byte entries over an existing copy, whole process"
echo "  (Hoxley flushes each replaced file to disk before the rename; unzip -o does not)"
versus "$ours" "$theirs" 1.5
summary "$synced"
printf '  ratio to unzip -o -q + sync: %s\n' "$(ratio "$(median "$ours")" "$(median "$synced")")"
rm -rf "$work"
