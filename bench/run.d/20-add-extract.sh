#!/usr/bin/env bash
# Adding and extracting, side by side with the standard tools on the same data: a 512 MiB
# incompressible file added to a plain and to a swap archive against cp + sync, a 256 MiB text
# corpus added to a compressed archive at level 6 against gzip -6 and extracted against
# gzip -dc, and the encrypted add and extraction against openssl enc -rc4. Each a whole process,
# in interleaved rounds, with the peak memory (maximum resident set) and, for the program's runs,
# how far it lies above the program's idle size. Every add is checked (its entry extracted
# again, or its stored bytes compared with openssl's), every extraction compared with the
# original.
set -euo pipefail
tool="$HOXLEY_BENCH_BIN/hoxley_bench_kvl"
work="$HOXLEY_BENCH_WORK/add-extract"
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
. "$(dirname "$0")/../timing.sh"
needSpace 2304 "the 512 MiB and 256 MiB inputs, an archive and a copy of each"

noise="$work/noise.bin"
corpus="$work/corpus.txt"
head -c $((512 * 1024 * 1024)) /dev/urandom >"$noise"
"$tool" corpus $((256 * 1024 * 1024)) "$corpus"
sync  # the inputs' own writing does not weigh on the first flushes measured

# A fresh archive of the kind before each add.
fresh() { rm -f "$work/a.Kvl"; "$tool" create "$1" "$work/a.Kvl"; }
# same <file> <copy>: the copy holds the file's bytes.
same() { cmp -s "$1" "$2" || { echo "  $2 differs from $1" >&2; return 1; }; }
# holds <file>: the archive's entry of that file extracts to its bytes.
holds() {
    rm -f "$work/check"
    "$tool" extract "$work/a.Kvl" "$(basename "$1")" "$work/check" && same "$1" "$work/check"
    rm -f "$work/check"
}
# aboveIdle <label>: the label's peak memory above the program's idle size.
aboveIdle() {
    printf '    %s: %s MiB above idle (target at most 16)\n' "$1" \
        "$(awk -v m="$(peak "$1")" -v i="$(peak idle)" 'BEGIN { printf "%.1f", m - i }')"
}

timed idle "$tool" idle
rounds idle

plain="add 512 MiB, plain archive" swap="add 512 MiB, swap archive"
synced="cp + sync 512 MiB" copied="cp 512 MiB"
timed "$plain" "$tool" add "$work/a.Kvl" "$noise"
before "$plain" fresh plain
after "$plain" holds "$noise"
timed "$swap" "$tool" add "$work/a.Kvl" "$noise"
before "$swap" fresh swap
after "$swap" holds "$noise"
timed "$synced" sh -c 'cp "$1" "$2" && sync "$2"' sh "$noise" "$work/copy.bin"
before "$synced" rm -f "$work/copy.bin"
after "$synced" same "$noise" "$work/copy.bin"
timed "$copied" cp "$noise" "$work/copy.bin"
before "$copied" rm -f "$work/copy.bin"
after "$copied" same "$noise" "$work/copy.bin"
rounds "$plain" "$synced" "$swap" "$copied"
rm -f "$work/copy.bin" "$work/a.Kvl"

packs="add 256 MiB, compressed (level 6)" gzips="gzip -6, 256 MiB corpus"
timed "$packs" "$tool" add "$work/a.Kvl" "$corpus" 6
before "$packs" fresh compressed
after "$packs" holds "$corpus"
timed "$gzips" sh -c 'gzip -6 -c "$1" >"$2"' sh "$corpus" "$work/corpus.gz"
rounds "$packs" "$gzips"
packed=$(stat -c %s "$work/a.Kvl")

unpacks="extract 256 MiB, compressed" gunzips="gzip -dc, 256 MiB corpus"
timed "$unpacks" "$tool" extract "$work/a.Kvl" corpus.txt "$work/out.txt"
before "$unpacks" rm -f "$work/out.txt"
after "$unpacks" same "$corpus" "$work/out.txt"
timed "$gunzips" sh -c 'gzip -dc "$1" >"$2"' sh "$work/corpus.gz" "$work/out.txt"
before "$gunzips" rm -f "$work/out.txt"
after "$gunzips" same "$corpus" "$work/out.txt"
rounds "$unpacks" "$gunzips"
rm -f "$work/out.txt" "$work/corpus.gz"

rc4=(openssl enc -rc4 -K 5155495645524c595155495645524c59 -nosalt)
if ! echo probe | "${rc4[@]}" >/dev/null 2>&1; then
    rc4+=(-provider legacy -provider default)
fi
# openssl's RC4 of the corpus, which the encrypted archive must store.
"${rc4[@]}" -in "$corpus" -out "$corpus.rc4"
storedAsOpenssl() {
    cmp -s -i 10:0 -n "$(stat -c %s "$corpus")" "$work/a.Kvl" "$corpus.rc4" \
        || { echo "  the encrypted entry differs from openssl's RC4 of the corpus" >&2; return 1; }
}
rc4s="openssl enc -rc4, 256 MiB"
timed "$rc4s" "${rc4[@]}" -in "$corpus" -out "$work/openssl.rc4"
after "$rc4s" same "$corpus.rc4" "$work/openssl.rc4"
crypts="add 256 MiB, encrypted archive" decrypts="extract 256 MiB, encrypted archive"
timed "$crypts" "$tool" add "$work/a.Kvl" "$corpus"
before "$crypts" fresh encrypted
after "$crypts" storedAsOpenssl
timed "$decrypts" "$tool" extract "$work/a.Kvl" corpus.txt "$work/out.txt"
before "$decrypts" rm -f "$work/out.txt"
after "$decrypts" same "$corpus" "$work/out.txt"
# Each round's extraction reads the archive that round's add wrote.
rounds "$crypts" "$rc4s" "$decrypts"
rm -f "$corpus.rc4" "$work/openssl.rc4" "$work/out.txt"

echo "Adding and extracting, whole process (the adds include flushing the archive to disk)"
summary idle
echo
versus "$plain" "$synced" 1.15
versus "$swap" "$synced" 1.15
printf '  for reference, the copy left in the page cache:\n'
summary "$copied"
echo
versus "$packs" "$gzips" 0.85
printf '  compressed archive: %s bytes for %s bytes of corpus\n\n' "$packed" \
    "$(stat -c %s "$corpus")"
versus "$unpacks" "$gunzips" 0.7
versus "$crypts" "$rc4s" 1.1
versus "$decrypts" "$rc4s" 1.1
echo
printf '  peak memory of the program:\n'
for label in "$plain" "$swap" "$packs" "$unpacks" "$crypts" "$decrypts"; do
    aboveIdle "$label"
done
rm -rf "$work"
