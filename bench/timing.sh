# Sourced by the sections of bench/run.d: the timing helpers they share.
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
