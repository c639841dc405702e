#pragma once

// The setup program's layout as the tests read it, counting back from the end of the file: each
// entry's data, a 40-byte name behind CR bytes, a 10-digit length behind "0" characters; then a
// 5-byte count behind CR bytes, two 256-byte texts behind TAB bytes, CR LF.
#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

namespace setuptest {

struct ReadEntry {
    QByteArray nameField;   // the 40 bytes as stored
    QByteArray lengthField;  // the 10 bytes as stored
    QByteArray data;
};
struct ReadSetup {
    QByteArray head;  // the bytes in front of the first entry: the template
    QByteArray countField, welcomeField, pathField, end;
    QList<ReadEntry> entries;  // in the order written
    bool ok = false;
};

inline QByteArray padded(const QByteArray &text, int width, char pad)
{
    return QByteArray(width - text.size(), pad) + text;
}

inline ReadSetup readSetup(const QByteArray &file)
{
    ReadSetup r;
    const qsizetype e = file.size();
    if (e < 519)
        return r;
    r.end = file.mid(e - 2, 2);
    r.pathField = file.mid(e - 258, 256);
    r.welcomeField = file.mid(e - 514, 256);
    r.countField = file.mid(e - 519, 5);
    const int count = QByteArray(r.countField).replace('\r', "").toInt();
    qsizetype p = e - 519;
    for (int i = 0; i < count; ++i) {
        if (p < 50)
            return r;
        ReadEntry entry;
        entry.lengthField = file.mid(p - 10, 10);
        entry.nameField = file.mid(p - 50, 40);
        bool number = false;
        const qsizetype length = entry.lengthField.toLongLong(&number);
        if (!number || length > p - 50)
            return r;
        entry.data = file.mid(p - 50 - length, length);
        p -= 50 + length;
        r.entries.prepend(entry);
    }
    r.head = file.left(p);
    r.ok = true;
    return r;
}

}  // namespace setuptest
