#pragma once

#include <QString>

namespace vb {

// Windows wildcard matching of a file name, case-insensitive: "?" is any one character, "*" any
// run of characters (none included). "*.*" matches every name, also one without a dot.
bool matchesWildcard(const QString &pattern, const QString &name);
// True when the text holds "?" or "*".
bool hasWildcards(const QString &text);

}  // namespace vb
