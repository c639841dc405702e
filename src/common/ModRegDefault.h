#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The default (unnamed) value of a key under HKEY_CLASSES_ROOT, as the file list, the properties
// dialog and the settings loader read it. Callers take a result as a name only when it is shorter
// than 88 characters: a text of k characters comes back followed by three zero characters, a
// missing key as 4,697 zero characters.
QString GetClassesRootDefault(const QString &keyName);

// The text of data bytes 0 to n + 1 (byte 0 only when it is not zero), zeros included. Raises
// vb::Error 9 when n + 1 lies beyond the data.
QString RegBytesToString(const QByteArray &data, uint32_t n);
