#!/usr/bin/env bash
# Archive engine: CryptBytes against openssl's RC4, CompressBytes / DecompressBytes at levels
# 1, 6 and 9, and listing 100,000 entries against unzip -l of a ZIP with the same names.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}"
bench="$bin/engine_bench"
megabytes="${HOXLEY_BENCH_MB:-64}"
entries="${HOXLEY_BENCH_ENTRIES:-100000}"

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

# Listing. The ZIP holds one-byte entries named like the archive's.
archive="$work/list.Kvl"
zip="$work/list.zip"
"$bench" make-kvl "$archive" "$entries"
python3 - "$zip" "$entries" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for k in range(int(sys.argv[2])):
        z.writestr("entry-%d.txt" % k, b"x")
PY
read -r _ list_s rows < <("$bench" list "$archive" 2>/dev/null)
# The window's listing also prints its peak memory (maximum resident set, GNU time).
window_out="$work/list-frmmain.out"
/usr/bin/time -f "%M" -o "$work/list-frmmain.kb" "$bin/list_frmmain_bench" "$archive" \
    >"$window_out" 2>/dev/null
read -r _ window_s window_rows <"$window_out"
window_mb=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/list-frmmain.kb")
t0=$(now)
unzip -l "$zip" >/dev/null
t1=$(now)
unzip_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
echo "unzip -l of $entries entries: ${unzip_s}s"
echo "KvlOpen into frmMain offscreen: ${window_s}s for $window_rows rows;" \
     "ratio $(ratio "$window_s" "$unzip_s") (target <= 1.0); peak memory ${window_mb} MiB" \
     "(target <= 40)"
echo "KvlOpen into an in-memory list: ${list_s}s for $rows rows;" \
     "ratio $(ratio "$list_s" "$unzip_s")"
