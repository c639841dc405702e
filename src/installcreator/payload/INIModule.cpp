/*
 * Converts the section, key and value to the local 8-bit encoding and passes them, with the path
 * unchanged, to the private-profile writer.
 */
#include "INIModule.h"

#include "platform/profile/PrivateProfile.h"

void WriteINI(const QString &filePath, const QString &section, const QString &key,
              const QString &value)
{
    win::WritePrivateProfileString(section.toLocal8Bit().constData(),
                                   key.toLocal8Bit().constData(),
                                   value.toLocal8Bit().constData(), filePath);
}
