/*
 * Wildcard tests for file names: hasWildcards spots a pattern, and matchesWildcard case-folds both
 * texts and scans them greedily, backing up to the last star on a mismatch.
 */
#include "Wildcard.h"

#include <vector>

namespace vb {

bool hasWildcards(const QString &text)
{
    return text.contains('?') || text.contains('*');
}

bool matchesWildcard(const QString &pattern, const QString &name)
{
    if (pattern == QLatin1String("*.*"))
        return true;
    const QString p = pattern.toCaseFolded();
    const QString n = name.toCaseFolded();
    // Iterative matcher with back-tracking to the last "*".
    qsizetype pi = 0, ni = 0, star = -1, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star >= 0) {
            pi = star + 1;
            // The last star takes one more name character; for "*b" against "abb" the star grows
            // to cover "a", then "ab", and the final "b" then matches.
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

}  // namespace vb
