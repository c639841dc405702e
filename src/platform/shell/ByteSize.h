#pragma once

#include <QString>
#include <cstdint>

namespace shell {

// StrFormatByteSize: below 1024 "N bytes"; otherwise the size in the largest unit (KB, MB, GB,
// ... each 1024 of the one before) that keeps it below 1000, with three significant digits,
// truncated, not rounded: "1.50 KB", "10.0 KB", "100 KB", "0.97 MB", "3.99 GB". The decimal
// point is the locale's.
QString formatByteSize(uint32_t bytes);
// The same for sizes beyond 32 bits (StrFormatByteSize64), up to EB.
QString formatByteSize64(uint64_t bytes);

}  // namespace shell
