# Sourced by the sections of bench/run.d that drive the whole program (hoxley_bench_program,
# see bench/ProgramDriver.cpp) as a user does, in folders of its own.
# programFolders <folder> <Settings.ini text>: makes the program's home, temp, configuration and
# program folders below <folder>, writes its Settings.ini there and sets `program`: the command
# that runs the program in them, offscreen, with its message boxes logged to <folder>/messages.log
# (answered OK) and its report ("rows <n>") written to <folder>/report. `program` starts with
# env and its variables, so more can follow: env VAR=value "${program[@]:1}" ...
programFolders() {
    local root="$1" name
    for name in home tmp config data runtime program; do mkdir -p "$root/$name"; done
    chmod 700 "$root/runtime"
    printf '%s' "$2" >"$root/program/Settings.ini"
    program=(env HOME="$root/home" TMPDIR="$root/tmp" XDG_CONFIG_HOME="$root/config"
        XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime"
        HOXLEY_REGISTRY_FILE="$root/config/registry.reg" HOXLEY_PROGRAM_DIR="$root/program"
        HOXLEY_DESKTOP_INTEGRATION=0 HOXLEY_TEST_MSGBOX="$root/messages.log"
        HOXLEY_TEST_ANSWERS=ok HOXLEY_BENCH_REPORT="$root/report" QT_QPA_PLATFORM=offscreen
        "$HOXLEY_BENCH_BIN/hoxley_bench_program")
    program_root="$root"
}

# programListed <rows>: the last run ended with <rows> rows listed and no message box shown;
# otherwise says what the run ended with and the message boxes it showed.
programListed() {
    local got
    got="$(cat "$program_root/report" 2>/dev/null || echo "no report")"
    rm -f "$program_root/report"
    if [ "$got" = "rows $1" ] && [ ! -s "$program_root/messages.log" ]; then
        return 0
    fi
    echo "  the program ended with \"$got\" (expected \"rows $1\")" >&2
    if [ -s "$program_root/messages.log" ]; then
        echo "  its message boxes: $(cut -f 3 "$program_root/messages.log" | head -n 3)" >&2
    fi
    return 1
}

# oneByteEntries <archive> <zip> <n>: a plain archive of n one-byte entries (entry-<k>.txt) and a
# ZIP of the same entries, stored (Python's zipfile, Zip64 beyond 65,535 entries).
oneByteEntries() {
    "$HOXLEY_BENCH_BIN/engine_bench" make-kvl "$1" "$3"
    python3 - "$2" "$3" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for k in range(int(sys.argv[2])):
        z.writestr("entry-%d.txt" % k, b"x")
PY
}
