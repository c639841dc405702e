# Sourced by the sections of bench/run.d that show peak memory beside the time: labelled runs
# timed by GNU time. Needs $runs and $work; $before_each (if set) runs before each run.
source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"
declare -A secs mem

# measure <label> <command...>: the best wall time of $runs runs (secs, in seconds) and the
# largest peak memory of those runs (mem, maximum resident set in MiB).
measure() {
    local label="$1" least="" peak=0 start end t m
    shift
    for _ in $(seq "$runs"); do
        [ -n "${before_each:-}" ] && eval "$before_each"
        start=$(date +%s%N)
        /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
        end=$(date +%s%N)
        t=$(( (end - start) / 1000000 ))
        m=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
        if [ -z "$least" ] || [ "$t" -lt "$least" ]; then least=$t; fi
        if [ "$m" -gt "$peak" ]; then peak=$m; fi
    done
    secs[$label]=$(awk -v t="$least" 'BEGIN {printf "%.3f", t / 1000}')
    mem[$label]=$(awk -v m="$peak" 'BEGIN {printf "%.1f", m / 1024}')
}

# The peak memory of a label above that of the label "idle" (a run of the program that only
# sets up and ends).
above_idle() { awk -v m="${mem[$1]}" -v i="${mem[idle]:-0}" 'BEGIN {printf "%.1f", m - i}'; }
# show <label>: its time and peak; for the program's own runs (labels "add ..." and
# "extract ...") also the peak above the idle size, once that was measured.
show() {
    printf '  %-40s %8s s  %8s MiB peak' "$1" "${secs[$1]}" "${mem[$1]}"
    if [ -n "${mem[idle]:-}" ] && [[ "$1" == add\ * || "$1" == extract\ * ]]; then
        printf '  (%s MiB above idle)' "$(above_idle "$1")"
    fi
    printf '\n'
}
# compare <ours> <theirs> <target>: both lines and the ratio of their times.
compare() {
    show "$1"
    show "$2"
    printf '  ratio %s / %s: %s (target at most %s)\n\n' "$1" "$2" \
        "$(ratio "${secs[$1]}" "${secs[$2]}")" "$3"
}
