# Sourced by the sections of bench/run.d: the timing helpers they share.
#
# Labelled commands timed in interleaved rounds (A B A B ...):
#   timed <label> <command...>   the command timed under that label (an executable with its
#                                arguments; wrap pipes and redirections in sh -c)
#   before <label> <command...>  run, untimed, before each run of the label (a function is fine)
#   after <label> <command...>   run, untimed, after each run; when it fails the section stops
#                                with a failure instead of printing figures of a wrong result
#   rounds <label>...            HOXLEY_BENCH_ROUNDS rounds (default and least 7), each running
#                                every label once in the order given
#   summary <label>              its median, spread (min-max) and peak memory
#   versus <ours> <theirs> [<target>]
#                                both summaries and the ratio of the medians
#   median <label>, peak <label> the median in seconds, the largest peak memory in MiB
# Free space, checked as a section begins:
#   needSpace <MiB> <what>       the section says it needs that many MiB free in the work folder
#                                for <what>, and stops with a failure before its work when the
#                                folder has less
# The peak memory is the maximum resident set of the command and its children (GNU time); it
# reads "n/a" where /usr/bin/time is missing. A command that fails stops the section.
declare -A timing_run timing_before timing_after timing_times timing_peak
timing_dir="$(mktemp -d "${HOXLEY_BENCH_WORK:-${TMPDIR:-/tmp}}/timing.XXXXXX")"
trap 'rm -rf "$timing_dir"' EXIT

# bench_fail <message>: stops the section loudly; bench/run reports the section as failed.
bench_fail() {
    printf '  FAILED: %s\n' "$*"
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}

needSpace() {
    local need="$1" what="$2" folder="${HOXLEY_BENCH_WORK:-${TMPDIR:-/tmp}}" kb
    kb="$(df -Pk "$folder" | awk 'NR == 2 { print $4 }')"
    printf '  needs %s MiB free in %s for %s (%s MiB free)\n' "$need" "$folder" "$what" \
        "$((kb / 1024))"
    if [ "$((kb / 1024))" -lt "$need" ]; then
        bench_fail "not enough free space in $folder: $need MiB needed, $((kb / 1024)) MiB free"
    fi
}

timed() {
    local label="$1"
    shift
    timing_run[$label]="$(printf '%q ' "$@")"
    timing_times[$label]=""
    timing_peak[$label]=0
}
before() { local label="$1"; shift; timing_before[$label]="$(printf '%q ' "$@")"; }
after() { local label="$1"; shift; timing_after[$label]="$(printf '%q ' "$@")"; }

# The rounds to run: HOXLEY_BENCH_ROUNDS, at least 7, so a median stands on enough rounds.
roundCount() {
    local n="${HOXLEY_BENCH_ROUNDS:-7}"
    if ! [[ "$n" =~ ^[0-9]+$ ]] || [ "$n" -lt 7 ]; then n=7; fi
    echo "$n"
}

# timeOnce <label>: one run, its wall time appended in microseconds, its peak kept if larger.
timeOnce() {
    local label="$1" start end kb log="$timing_dir/stderr"
    [ -n "${timing_run[$label]:-}" ] || bench_fail "no command is timed as \"$label\""
    if [ -n "${timing_before[$label]:-}" ]; then
        eval "${timing_before[$label]}" >/dev/null || bench_fail "$label: its set-up failed"
    fi
    rm -f "$timing_dir/kb"
    start="${EPOCHREALTIME/./}"
    if [ -x /usr/bin/time ]; then
        eval "/usr/bin/time -f %M -o \"\$timing_dir/kb\" ${timing_run[$label]}" \
            >/dev/null 2>"$log" || { tail -n 5 "$log" >&2; bench_fail "$label: the run failed"; }
    else
        eval "${timing_run[$label]}" >/dev/null 2>"$log" \
            || { tail -n 5 "$log" >&2; bench_fail "$label: the run failed"; }
    fi
    end="${EPOCHREALTIME/./}"
    timing_times[$label]+="$((end - start)) "
    if [ -s "$timing_dir/kb" ]; then
        kb="$(tail -n 1 "$timing_dir/kb")"
        if [ "$kb" -gt "${timing_peak[$label]}" ]; then timing_peak[$label]="$kb"; fi
    else
        timing_peak[$label]=-1
    fi
    if [ -n "${timing_after[$label]:-}" ]; then
        eval "${timing_after[$label]}" || bench_fail "$label: the result is wrong"
    fi
}

rounds() {
    local n label
    n="$(roundCount)"
    for _ in $(seq "$n"); do
        for label in "$@"; do timeOnce "$label"; done
    done
}

# stats <label>: "median min max runs", the times in seconds with three decimals.
stats() {
    [ -n "${timing_times[$1]:-}" ] || bench_fail "\"$1\" was not timed"
    tr ' ' '\n' <<<"${timing_times[$1]}" | grep . | sort -n | awk '
        { t[NR] = $1 / 1e6 }
        END {
            m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            printf "%.3f %.3f %.3f %d\n", m, t[1], t[NR], NR
        }'
}
median() { local m; read -r m _ < <(stats "$1"); echo "$m"; }
peak() {
    local kb="${timing_peak[$1]:-0}"
    if [ "$kb" -lt 0 ]; then echo n/a; else awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }'; fi
}

summary() {
    local m lo hi n
    read -r m lo hi n < <(stats "$1")
    printf '  %-44s median %8s s  (%s-%s s, %s runs)  peak %s MiB\n' "$1" "$m" "$lo" "$hi" "$n" \
        "$(peak "$1")"
}

versus() {
    summary "$1"
    summary "$2"
    printf '  ratio of the medians: %s' "$(ratio "$(median "$1")" "$(median "$2")")"
    if [ -n "${3:-}" ]; then printf ' (target at most %s)' "$3"; fi
    printf '\n'
}

# best <command...>: the best wall time of $runs runs in seconds; $before_each runs before each.
best() {
    local least="" start end t
    for _ in $(seq "$runs"); do
        eval "$before_each"
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        t=$(( (end - start) / 1000000 ))
        if [ -z "$least" ] || [ "$t" -lt "$least" ]; then least=$t; fi
    done
    awk -v t="$least" 'BEGIN {printf "%.3f", t / 1000}'
}
# ratio <a> <b>: a / b with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
