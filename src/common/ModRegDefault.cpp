/*
 * Reads the value at enumeration index 0 of a key under HKEY_CLASSES_ROOT into a fixed zero-filled
 * buffer. RegBytesToString then turns the bytes up to the reported size plus one into text, zeros
 * included.
 */
#include "ModRegDefault.h"

#include "platform/registry/WinRegistry.h"
#include "platform/vb/Error.h"

namespace {

constexpr int kDataBufferSize = 4698;
constexpr win::DWORD kDataSizeTold = 4696;

// Closes the key however the reading ends.
struct KeyCloser {
    win::HKEY key = 0;
    ~KeyCloser()
    {
        if (key)
            win::RegCloseKey(key);
    }
};

}  // namespace

QString RegBytesToString(const QByteArray &data, uint32_t n)
{
    if (qsizetype(n) + 1 >= data.size())
        throw vb::Error(vb::errSubscript, "ModRegDefault", "Subscript out of range");
    // A zero first byte, as in an untouched buffer, is skipped: with n 4,696 the result is bytes 1
    // to 4,697.
    const qsizetype start = data.isEmpty() || data[0] != '\0' ? 0 : 1;
    return QString::fromUtf8(data.mid(start, qsizetype(n) + 2 - start));
}

QString GetClassesRootDefault(const QString &keyName)
{
    KeyCloser closer;
    win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, keyName.toUtf8().constData(), 0,
                      win::KEY_QUERY_VALUE, &closer.key);
    char name[1] = {'\0'};
    win::DWORD nameSize = 1;
    QByteArray data(kDataBufferSize, '\0');
    // The size told is two below the buffer, so n + 1 stays inside the data and RegBytesToString
    // does not raise.
    win::DWORD dataSize = kDataSizeTold;
    win::DWORD type = 0;
    win::RegEnumValue(closer.key, 0, name, &nameSize, nullptr, &type,
                      reinterpret_cast<win::BYTE *>(data.data()), &dataSize);
    return RegBytesToString(data, dataSize);
}
