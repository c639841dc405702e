#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The engine's own helpers: files, scratch copies and the stored texts of records. The file
// helpers every layer shares (FileHasData, DeleteFileQuiet, FileNameOf, ...) are MainMod's.
namespace kvlsupport {

// Makes a scratch file afresh: a stale file (or link) of the name is deleted, any failure
// ignored, then the file is created empty, exclusively and never through a symbolic link
// (mode 0600). Raises error 75 when it cannot be created.
void CreateFreshFile(const QString &path);

// The texts of a directory record (name, created, added) are stored bytes in the system's ANSI
// code page, here the locale's: UTF-8. New texts are written in UTF-8; earlier Windows
// releases wrote Windows-1252.

// The text stored bytes show: UTF-8 when they are valid UTF-8, else Windows-1252, whose five
// undefined bytes (81, 8D, 8F, 90, 9D) read as U+0080 + byte, as Windows reads them. Never a
// replacement character. The one decoding of stored texts.
QString storedText(const QByteArray &bytes);

// An entry's name: the bytes its record stores and the text they show. A row keeps it, so the
// entry a row shows is the one extracted, also when another entry's name shows the same text.
class EntryName {
public:
    EntryName() = default;
    // A name as the user types it or a file is called: stored in UTF-8, as new names are.
    EntryName(const QString &text);
    EntryName(const char *text) : EntryName(QString::fromUtf8(text)) {}
    // A name as its record stores it.
    static EntryName fromStored(const QByteArray &stored);

    const QByteArray &stored() const { return stored_; }
    const QString &text() const { return text_; }
    bool isEmpty() const { return stored_.isEmpty(); }
    // isPlainEntryName of the stored bytes: the rule of adding and extracting.
    bool isPlain() const;
    // The lookup's case rule: the same bytes, or bytes read the same way (both UTF-8 or both
    // Windows-1252) whose texts are equal in lower case. Two stored names never collapse into
    // one because they show the same text.
    bool matches(const QByteArray &stored) const;
    // The lookup's key: two names match exactly when their keys are equal, so an index of keys
    // finds what matches() finds.
    const QString &lookupKey() const { return key_; }
    // The key of the name these bytes store: fromStored(stored).lookupKey().
    static QString lookupKeyOf(QByteArrayView stored);

private:
    QByteArray stored_;
    QString text_;
    // 'u' (UTF-8) or 'w' (Windows-1252), then the text in lower case.
    QString key_ = QStringLiteral("u");
    bool utf8_ = true;
};

// The processors the process may run on (its affinity), looked at once; 0 when that cannot be
// told. The engine's second threads (writing ahead, deflating side by side) only pay on more
// than one.
int processorsToRunOn();

}  // namespace kvlsupport
