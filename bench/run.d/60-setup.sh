#!/usr/bin/env bash
# The setup programs side by side with the standard tools on the same data, 50 program files of
# 200 MiB in all (half text, half noise), each a whole process, in interleaved rounds.
# - The Install Creator: a setup program built by Finish against zip -q -r of the same files
#   followed by cat of the template and the archive. Every round's setup program carries a
#   DummyIns.ZIP that passes unzip -t and holds the files' bytes. Target: at most 1.1 times the
#   tools' time.
# - The setup program: a setup program of those files, written from the real template, installed
#   (its payload extracted into the work folder, DummyIns.ZIP unpacked into the install folder)
#   against unzip -q of the same DummyIns.ZIP. Every round's installed files equal the
#   originals. Target: at most 1.5 times unzip's time.
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/setup"
export HOXLEY_PROGRAM_DIR="$bin"
export HOXLEY_TEST_MSGBOX="$work/messages.log" HOXLEY_TEST_ANSWERS=ok QT_QPA_PLATFORM=offscreen
mkdir -p "$work/data" "$work/tmp"

. "$(dirname "$0")/../timing.sh"
needSpace 1024 "the program files, the setup programs and the installed copies"

"$bin/zip_bench" data "$work/data/files" 50 200
head -c 65536 /dev/urandom >"$work/template"
mapfile -t files < <(find "$work/data/files" -type f | sort)

# sameFiles <folder>: every program file is in the folder, byte for byte.
sameFiles() {
    local file
    for file in "${files[@]}"; do
        cmp -s "$file" "$1/$(basename "$file")" \
            || { echo "  $1/$(basename "$file") differs from the original" >&2; return 1; }
    done
}
# setupHolds <setup program>: its DummyIns.ZIP passes unzip -t and holds the program files.
setupHolds() {
    rm -rf "$work/check" "$work/check.zip"
    "$bin/setup_bench" entry "$1" DummyIns.ZIP "$work/check.zip" 2>/dev/null \
        || { echo "  $1 carries no DummyIns.ZIP" >&2; return 1; }
    unzip -tq "$work/check.zip" >/dev/null \
        || { echo "  unzip -t finds the DummyIns.ZIP of $1 damaged" >&2; return 1; }
    unzip -q -j "$work/check.zip" -d "$work/check" && sameFiles "$work/check"
}

tools="zip -q -r + cat"
timed "$tools" sh -c 'cd "$1" && zip -q -r "$2" files && cat "$3" "$2" >"$4"' sh \
    "$work/data" "$work/ref.zip" "$work/template" "$work/ref-setup"
before "$tools" rm -f "$work/ref.zip" "$work/ref-setup"
timed "Finish" "$bin/setup_bench" build "$work/template" "$work/setup" "${files[@]}"
before "Finish" rm -f "$work/setup"
after "Finish" setupHolds "$work/setup"
rounds "Finish" "$tools"

echo "Install Creator: 50 program files, 200 MiB, whole process"
versus "Finish" "$tools" 1.1
printf '  setup programs: Finish %s bytes, zip + cat %s bytes\n' "$(stat -c %s "$work/setup")" \
    "$(stat -c %s "$work/ref-setup")"
rm -rf "$work/ref.zip" "$work/ref-setup" "$work/setup" "$work/check" "$work/check.zip"

"$bin/setup_bench" build "$bin/Installer" "$work/setup" "${files[@]}" 2>/dev/null
"$bin/setup_bench" entry "$work/setup" DummyIns.ZIP "$work/program.zip" 2>/dev/null
timed "unzip -q" unzip -q "$work/program.zip" -d "$work/out"
before "unzip -q" rm -rf "$work/out"
after "unzip -q" sameFiles "$work/out"
timed "install" env TMPDIR="$work/tmp" "$bin/setup_bench" install "$work/setup" "$work/out"
before "install" rm -rf "$work/out"
after "install" sameFiles "$work/out"
rounds "install" "unzip -q"

echo "Setup program: 50 program files, 200 MiB, whole process"
versus "install" "unzip -q" 1.5
printf '  DummyIns.ZIP %s bytes, setup program %s bytes\n' "$(stat -c %s "$work/program.zip")" \
    "$(stat -c %s "$work/setup")"
rm -rf "$work"
