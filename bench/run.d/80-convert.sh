#!/usr/bin/env bash
# The archive converter: an old archive of 10,000 small entries (and of 100,000 with
# HOXLEY_BENCH_CONVERT_LARGE=1) converted to the plain type through the whole program (started,
# File, "&Archive Convertor", the file typed into the Open dialog, Convert, the first type
# picture, OK, the progress window's OK, until the converted archive's list is painted), against
# Extract All of the same entries plus one add batch of the extracted files through the engine,
# whole process against whole process, in interleaved rounds. Every round's archive (both
# sides') is checked entry by entry, byte for byte. Targets: at most 1.5 times the engine's time
# at 10,000 entries, and 100,000 entries in at most 12 times the converter's time at 10,000.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/convert"
sizes=(10000)
if [ "${HOXLEY_BENCH_CONVERT_LARGE:-0}" = 1 ]; then sizes+=(100000); fi
mkdir -p "$work"
. "$(dirname "$0")/../timing.sh"
. "$(dirname "$0")/../program.sh"
needSpace 256 "the old archives, their converted copies and the program's folders"

programFolders "$work/run" $'[TipSettings]\nReport=0\n'
old="$work/old.Kvl"
converted="$work/converted.Kvl"
current="$work/current.Kvl"

# A fresh copy of the old archive, and no work folder of an earlier conversion.
freshOld() {
    cp "$old" "$converted"
    rm -rf "$program_root/tmp" && mkdir -p "$program_root/tmp"
}
emptyFolder() { rm -rf "$1" && mkdir -p "$1"; }
# holds <archive> <entries>: exactly the entries that convert_bench make wrote, byte for byte.
holds() {
    emptyFolder "$work/check"
    "$bin/convert_bench" check "$1" "$2" "$work/check" >/dev/null
}
convertedWhole() { programListed "$1" && holds "$converted" "$1"; }
engineWhole() { holds "$work/engine.Kvl" "$1"; }

declare -A ours
for n in "${sizes[@]}"; do
    "$bin/convert_bench" make "$old" "$n"
    ours[$n]="Hoxley: start, convert, list ($n)"
    theirs="engine: Extract All + add batch ($n)"
    timed "${ours[$n]}" env HOXLEY_BENCH_DRIVE="convert:$converted" "${program[@]}"
    before "${ours[$n]}" freshOld
    after "${ours[$n]}" convertedWhole "$n"
    # The engine's input: the same entries in a current archive, from one conversion untimed.
    freshOld
    env HOXLEY_BENCH_DRIVE="convert:$converted" "${program[@]}" >/dev/null 2>&1
    convertedWhole "$n" || bench_fail "the conversion of $n entries did not complete"
    cp "$converted" "$current"
    timed "$theirs" "$bin/convert_bench" engine "$current" "$work/extracted" "$work/engine.Kvl"
    before "$theirs" sh -c 'rm -rf "$1" "$2" && mkdir -p "$1"' sh "$work/extracted" \
        "$work/engine.Kvl"
    after "$theirs" engineWhole "$n"
    rounds "${ours[$n]}" "$theirs"

    echo "Converting an old archive of $n entries to the plain type, whole process"
    versus "${ours[$n]}" "$theirs" 1.5
done
if [ -n "${ours[100000]:-}" ]; then
    printf '  100,000 entries against 10,000: %s times the time (target at most 12)\n' \
        "$(ratio "$(median "${ours[100000]}")" "$(median "${ours[10000]}")")"
fi
rm -rf "$work"
