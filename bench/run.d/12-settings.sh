#!/usr/bin/env bash
# Settings files of many small sections: the whole program started with a small archive on its
# command line, timed until the main window has painted the list, once with the program's
# defaults, once with a Settings.ini and once with a registry.reg that also hold 1,000,000 small
# sections (HOXLEY_BENCH_SETTINGS_SECTIONS), in interleaved rounds. Each row gives the time the
# large file adds to the start, per MB of the file. There is no peer: no tool reads these files.
# Uses HOXLEY_BENCH_BIN (the program folder) and HOXLEY_BENCH_WORK (a scratch folder).
set -euo pipefail
bin="${HOXLEY_BENCH_BIN:?}"
work="${HOXLEY_BENCH_WORK:?}/settings"
sections="${HOXLEY_BENCH_SETTINGS_SECTIONS:-1000000}"
mkdir -p "$work"
. "$(dirname "$0")/../timing.sh"
. "$(dirname "$0")/../program.sh"
needSpace $((sections * 80 / 1048576 + 64)) "a large Settings.ini, a large registry.reg and the program's folders"

archive="$work/small.Kvl"
"$bin/engine_bench" make-kvl "$archive" 10
defaults=$'[TipSettings]\nReport=0\n'

programFolders "$work/plain" "$defaults"
plain=("${program[@]}") plainRoot="$program_root"

programFolders "$work/ini" "$defaults"
ini=("${program[@]}") iniRoot="$program_root"
awk -v n="$sections" 'BEGIN { for (i = 0; i < n; i++) printf "[s%d]\r\nk=%d\r\n", i, i }' \
    >>"$iniRoot/program/Settings.ini"

programFolders "$work/reg" "$defaults"
reg=("${program[@]}") regRoot="$program_root"
awk -v n="$sections" 'BEGIN {
    print "REGEDIT4"
    for (i = 0; i < n; i++) printf "\n[HKEY_CLASSES_ROOT\\s%d]\n@=\"%d\"\n", i, i
}' >"$regRoot/config/registry.reg"

listedIn() { program_root="$1"; programListed 10; }
plainRun="start with the defaults"
iniRun="start, Settings.ini of $sections sections"
regRun="start, registry.reg of $sections sections"
timed "$plainRun" "${plain[@]}" "$archive"
after "$plainRun" listedIn "$plainRoot"
timed "$iniRun" "${ini[@]}" "$archive"
after "$iniRun" listedIn "$iniRoot"
timed "$regRun" "${reg[@]}" "$archive"
after "$regRun" listedIn "$regRoot"
rounds "$plainRun" "$iniRun" "$regRun"

# perMegabyte <label> <file>: what the file adds to the plain start, per MB of it.
perMegabyte() {
    awk -v t="$(median "$1")" -v p="$(median "$plainRun")" -v b="$(stat -c %s "$2")" \
        'BEGIN { printf "%.1f MB, %.3f s per MB", b / 1e6, (t - p) / (b / 1e6) }'
}
echo "Start-up with large settings files, whole process"
summary "$plainRun"
summary "$iniRun"
printf '    Settings.ini: %s\n' "$(perMegabyte "$iniRun" "$iniRoot/program/Settings.ini")"
summary "$regRun"
printf '    registry.reg: %s\n' "$(perMegabyte "$regRun" "$regRoot/config/registry.reg")"
rm -rf "$work"
