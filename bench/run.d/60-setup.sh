#!/usr/bin/env bash
# The setup programs side by side with the standard tools on the same data, 50 program files of
# 200 MiB in all (half text, half noise). Each figure is the best of HOXLEY_BENCH_RUNS (3) runs.
# - The Install Creator: a setup program built by Finish against zip -q -r of the same files
#   followed by cat of the template and the archive. Target: at most 1.3 times the tools' time.
# - The setup program: a setup program of those files, written from the real template, installed
#   (its payload extracted into the work folder, DummyIns.ZIP unpacked into the install folder)
#   against unzip -q of the same DummyIns.ZIP. Target: at most 1.5 times unzip's time.
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/setup"
runs="${HOXLEY_BENCH_RUNS:-3}"
export HOXLEY_PROGRAM_DIR="$bin"
export HOXLEY_TEST_MSGBOX="$work/messages.log" HOXLEY_TEST_ANSWERS=ok
mkdir -p "$work/data" "$work/tmp"

. "$(dirname "$0")/../timing.sh"

"$bin/zip_bench" data "$work/data/files" 50 200
head -c 65536 /dev/urandom >"$work/template"
mapfile -t files < <(find "$work/data/files" -type f | sort)

before_each='rm -f "$work/ref.zip" "$work/ref-setup"'
tools_s=$(best sh -c 'cd "$1" && zip -q -r "$2" files && cat "$3" "$2" >"$4"' sh \
    "$work/data" "$work/ref.zip" "$work/template" "$work/ref-setup")
before_each='rm -f "$work/setup"'
ours_s=$(best "$bin/setup_bench" build "$work/template" "$work/setup" "${files[@]}")

echo "Install Creator: 50 program files, 200 MiB (best of $runs runs)"
printf '  zip -q -r + cat  %8s s   setup %s bytes\n' "$tools_s" "$(stat -c %s "$work/ref-setup")"
printf '  Finish           %8s s   setup %s bytes\n' "$ours_s" "$(stat -c %s "$work/setup")"
printf '  ratio Finish / zip + cat: %s (target at most 1.3)\n' "$(ratio "$ours_s" "$tools_s")"
rm -f "$work/ref.zip" "$work/ref-setup" "$work/setup"

"$bin/setup_bench" build "$bin/Installer" "$work/setup" "${files[@]}"
"$bin/setup_bench" entry "$work/setup" DummyIns.ZIP "$work/program.zip"
before_each='rm -rf "$work/out"'
unzip_s=$(best unzip -q "$work/program.zip" -d "$work/out")
install_s=$(TMPDIR="$work/tmp" best "$bin/setup_bench" install "$work/setup" "$work/out")
for file in "${files[@]}"; do
    cmp -s "$file" "$work/out/$(basename "$file")" \
        || { echo "  (the installed $(basename "$file") differs from the original)"; break; }
done

echo "Setup program: 50 program files, 200 MiB (best of $runs runs)"
printf '  unzip -q   %8s s   DummyIns.ZIP %s bytes\n' "$unzip_s" \
    "$(stat -c %s "$work/program.zip")"
printf '  install    %8s s   setup %s bytes\n' "$install_s" "$(stat -c %s "$work/setup")"
printf '  ratio install / unzip: %s (target at most 1.5)\n' "$(ratio "$install_s" "$unzip_s")"
rm -rf "$work"
