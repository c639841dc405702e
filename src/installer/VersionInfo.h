#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace setup {

// The version block of a component: the bytes of its ELF section ".verinfo". No value when the
// file is no ELF file of 64 bits, its section table does not hold, or it has no such section.
std::optional<QByteArray> versionBlock(const QString &path);

}  // namespace setup
