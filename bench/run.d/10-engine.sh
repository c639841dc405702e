#!/usr/bin/env bash
# Archive engine: CryptBytes against openssl's RC4 and CompressBytes / DecompressBytes at levels
# 1, 6 and 9 (the listing is timed through the whole program in 15-listing.sh).
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}"
bench="$bin/engine_bench"
megabytes="${HOXLEY_BENCH_MB:-64}"

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

corpus="$work/corpus.txt"
"$bench" corpus "$corpus" "$megabytes"
echo "corpus: $megabytes MB of generated text"

# RC4. A 16-byte key of QUIVERLY twice gives the same key schedule as QUIVERLY itself, so the
# two outputs must agree byte for byte.
read -r _ ours_s ours_mbs < <("$bench" crypt "$corpus" "$work/ours.rc4")
openssl_rc4() {
    openssl enc -rc4 -K 5155495645524c595155495645524c59 -nosalt -in "$corpus" -out "$1" \
        "${@:2}" 2>/dev/null
}
providers=()
if ! openssl_rc4 "$work/openssl.rc4"; then
    providers=(-provider legacy -provider default)
fi
t0=$(now)
openssl_rc4 "$work/openssl.rc4" "${providers[@]}"
t1=$(now)
openssl_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
openssl_mbs=$(awk -v s="$openssl_s" -v m="$megabytes" 'BEGIN { printf "%.1f", m / s }')
same="same output"
cmp -s "$work/ours.rc4" "$work/openssl.rc4" || same="OUTPUTS DIFFER"
echo "CryptBytes: $ours_mbs MB/s; openssl enc -rc4: $openssl_mbs MB/s (includes file I/O);" \
     "ratio $(ratio "$ours_mbs" "$openssl_mbs") (target >= 0.5); $same"

for level in 1 6 9; do
    while read -r what seconds mbs packed; do
        if [ "$what" = compress ]; then
            echo "CompressBytes level $level: $mbs MB/s, stored $packed of the input"
        else
            echo "DecompressBytes level $level: $mbs MB/s"
        fi
    done < <("$bench" zlib "$corpus" "$level")
done
