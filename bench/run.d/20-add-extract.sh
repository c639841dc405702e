#!/usr/bin/env bash
# Adding and extracting, side by side with the standard tools on the same data: a 512 MiB
# incompressible file added to a plain and to a swap archive against cp + sync, a 256 MiB text
# corpus added to a compressed archive at level 6 against gzip -6 and extracted against
# gzip -dc, and the encrypted add and extraction against openssl enc -rc4. Each figure is the
# best of HOXLEY_BENCH_RUNS (2) runs, with the peak memory (maximum resident set) of that kind of
# run and, for the program's runs, how far it lies above the program's idle size.
set -euo pipefail
tool="$HOXLEY_BENCH_BIN/hoxley_bench_kvl"
work="$HOXLEY_BENCH_WORK/add-extract"
runs="${HOXLEY_BENCH_RUNS:-2}"
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
source "$HOXLEY_BENCH_TOP/bench/measure.sh"

noise="$work/noise.bin"
corpus="$work/corpus.txt"
head -c $((512 * 1024 * 1024)) /dev/urandom >"$noise"
"$tool" corpus $((256 * 1024 * 1024)) "$corpus"
sync  # the inputs' own writing does not weigh on the first flushes measured

# A fresh archive of the kind before each add.
fresh() { rm -f "$work/a.Kvl"; "$tool" create "$1" "$work/a.Kvl"; }

before_each=''
measure idle "$tool" idle
before_each='rm -f "$work/copy.bin"'
measure "cp 512 MiB" cp "$noise" "$work/copy.bin"
before_each='rm -f "$work/copy.bin"'
measure "cp + sync 512 MiB" sh -c 'cp "$1" "$2" && sync "$2"' sh "$noise" "$work/copy.bin"
before_each='fresh plain'
measure "add 512 MiB, plain archive" "$tool" add "$work/a.Kvl" "$noise"
before_each='fresh swap'
measure "add 512 MiB, swap archive" "$tool" add "$work/a.Kvl" "$noise"
rm -f "$work/copy.bin" "$work/a.Kvl"

before_each=''
measure "gzip -6, 256 MiB corpus" sh -c 'gzip -6 -c "$1" >"$2"' sh "$corpus" "$work/corpus.gz"
before_each='fresh compressed'
measure "add 256 MiB, compressed (level 6)" "$tool" add "$work/a.Kvl" "$corpus" 6
packed=$(stat -c %s "$work/a.Kvl")
before_each='rm -f "$work/out.txt"'
measure "gzip -dc, 256 MiB corpus" sh -c 'gzip -dc "$1" >"$2"' sh "$work/corpus.gz" "$work/out.txt"
measure "extract 256 MiB, compressed" "$tool" extract "$work/a.Kvl" corpus.txt "$work/out.txt"
cmp -s "$corpus" "$work/out.txt" || echo "  (the extracted corpus differs from the file added)"
rm -f "$work/out.txt" "$work/corpus.gz"

rc4=(openssl enc -rc4 -K 5155495645524c595155495645524c59 -nosalt)
if ! echo probe | "${rc4[@]}" >/dev/null 2>&1; then
    rc4+=(-provider legacy -provider default)
fi
before_each=''
measure "openssl enc -rc4, 256 MiB" sh -c '"$@" -in "$0" -out "$0.rc4"' "$corpus" "${rc4[@]}"
before_each='fresh encrypted'
measure "add 256 MiB, encrypted archive" "$tool" add "$work/a.Kvl" "$corpus"
before_each='rm -f "$work/out.txt"'
measure "extract 256 MiB, encrypted archive" "$tool" extract "$work/a.Kvl" corpus.txt \
    "$work/out.txt"
cmp -s "$corpus" "$work/out.txt" || echo "  (the extracted corpus differs from the file added)"
cmp -s -i 10:0 -n "$(stat -c %s "$corpus")" "$work/a.Kvl" "$corpus.rc4" \
    || echo "  (the encrypted entry differs from openssl's RC4 of the corpus)"
rm -f "$corpus.rc4" "$work/out.txt"

echo "Adding and extracting (best of $runs runs; the adds include flushing the archive to disk)"
show idle
echo
compare "add 512 MiB, plain archive" "cp + sync 512 MiB" 1.15
compare "add 512 MiB, swap archive" "cp + sync 512 MiB" 1.15
printf '  for reference, the copy left in the page cache:\n'
show "cp 512 MiB"
echo
compare "add 256 MiB, compressed (level 6)" "gzip -6, 256 MiB corpus" 0.85
printf '  compressed archive: %s bytes for %s bytes of corpus\n\n' "$packed" \
    "$(stat -c %s "$corpus")"
compare "extract 256 MiB, compressed" "gzip -dc, 256 MiB corpus" 0.7
compare "add 256 MiB, encrypted archive" "openssl enc -rc4, 256 MiB" 1.1
compare "extract 256 MiB, encrypted archive" "openssl enc -rc4, 256 MiB" 1.1
printf '  peak memory target: at most 16 MiB above idle for every add and extraction\n'
rm -rf "$work"
