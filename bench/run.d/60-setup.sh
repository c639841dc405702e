#!/usr/bin/env bash
# The Install Creator side by side with the standard tools on the same data: a setup program
# built by Finish from 50 program files of 200 MiB in all (half text, half noise) against
# zip -q -r of the same files followed by cat of the template and the archive. Each figure is
# the best of HOXLEY_BENCH_RUNS (3) runs. Target: at most 1.3 times the tools' time.
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/setup"
runs="${HOXLEY_BENCH_RUNS:-3}"
export HOXLEY_PROGRAM_DIR="$bin"
export HOXLEY_TEST_MSGBOX="$work/messages.log" HOXLEY_TEST_ANSWERS=ok
mkdir -p "$work/data"

. "$(dirname "$0")/../timing.sh"

"$bin/zip_bench" data "$work/data/files" 50 200
head -c 65536 /dev/urandom >"$work/template"
mapfile -t files < <(find "$work/data/files" -type f | sort)

before_each='rm -f "$work/ref.zip" "$work/ref-setup"'
tools_s=$(best sh -c 'cd "$1" && zip -q -r "$2" files && cat "$3" "$2" >"$4"' sh \
    "$work/data" "$work/ref.zip" "$work/template" "$work/ref-setup")
before_each='rm -f "$work/setup"'
ours_s=$(best "$bin/setup_bench" "$work/template" "$work/setup" "${files[@]}")

echo "Install Creator: 50 program files, 200 MiB (best of $runs runs)"
printf '  zip -q -r + cat  %8s s   setup %s bytes\n' "$tools_s" "$(stat -c %s "$work/ref-setup")"
printf '  Finish           %8s s   setup %s bytes\n' "$ours_s" "$(stat -c %s "$work/setup")"
printf '  ratio Finish / zip + cat: %s (target at most 1.3)\n' "$(ratio "$ours_s" "$tools_s")"
rm -rf "$work"
