#pragma once

#include <QString>

// Writes one key of an INI file with the private-profile function; the result is not used.
void WriteINI(const QString &filePath, const QString &section, const QString &key,
              const QString &value);
