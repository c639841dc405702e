#!/usr/bin/env bash
# Archive engine: CryptBytes against openssl's RC4, each a whole process reading and writing its
# files, in interleaved rounds; CompressBytes / DecompressBytes at levels 1, 6 and 9 (in-process,
# no peer). The listing is timed through the whole program in 15-listing.sh.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/engine"
bench="$bin/engine_bench"
megabytes="${HOXLEY_BENCH_MB:-64}"
mkdir -p "$work"
. "$(dirname "$0")/../timing.sh"
needSpace $((4 * megabytes + 16)) "the corpus and three coded copies of it"

corpus="$work/corpus.txt"
"$bench" corpus "$corpus" "$megabytes"
echo "corpus: $megabytes MB of generated text"

# RC4. A 16-byte key of QUIVERLY twice gives the same key schedule as QUIVERLY itself, so the
# two outputs must agree byte for byte.
rc4=(openssl enc -rc4 -K 5155495645524c595155495645524c59 -nosalt)
if ! echo probe | "${rc4[@]}" >/dev/null 2>&1; then
    rc4+=(-provider legacy -provider default)
fi
"${rc4[@]}" -in "$corpus" -out "$work/reference.rc4"
sameAsOpenssl() {
    cmp -s "$work/reference.rc4" "$1" || { echo "  $1 differs from openssl's" >&2; return 1; }
}
ours="CryptBytes, $megabytes MB (engine_bench crypt)"
theirs="openssl enc -rc4, $megabytes MB"
timed "$ours" "$bench" crypt "$corpus" "$work/ours.rc4"
after "$ours" sameAsOpenssl "$work/ours.rc4"
timed "$theirs" "${rc4[@]}" -in "$corpus" -out "$work/openssl.rc4"
after "$theirs" sameAsOpenssl "$work/openssl.rc4"
rounds "$ours" "$theirs"
echo "RC4, whole process with the file's reading and writing (same output)"
versus "$ours" "$theirs" "2 (half openssl's speed)"

for level in 1 6 9; do
    while read -r what _ mbs packed; do
        if [ "$what" = compress ]; then
            echo "CompressBytes level $level: $mbs MB/s, stored $packed of the input"
        else
            echo "DecompressBytes level $level: $mbs MB/s"
        fi
    done < <("$bench" zlib "$corpus" "$level")
done
rm -rf "$work"
