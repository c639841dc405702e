#pragma once

#include "installcreator/payload/SetupPayload.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace setup {

// The setup program's own file: read through /proc/self/exe, so that it is found whatever the
// working folder and whatever name it was started by.
QString ownFilePath();

// The payload of a setup program's bytes; no value when the file carries none that can be
// trusted (the layout does not hold, or its count is 0), before anything is written.
std::optional<payload::Contents> checkPayload(const QByteArray &file);

// Writes every entry of `contents` (read from `file`) into `folder`: each to a new file of a
// unique name beside its place, renamed into place when complete, so no entry is ever written
// through a file or link that was there. `progress` is told each name before it is written.
// False as soon as an entry cannot be written; its new file is then removed.
bool ExtractPayload(const QByteArray &file, const payload::Contents &contents,
                    const QString &folder, const std::function<void(const QString &)> &progress);

}  // namespace setup
