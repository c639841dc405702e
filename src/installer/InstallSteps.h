#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The steps of the install sequence that need no window.
namespace setup {

// The key's text in the section of the INI file (at most 254 characters); the empty text when
// the file, section or key is missing.
QString ReadINI(const QString &file, const QString &section, const QString &key);

// Trims blanks and removes one pair of double quotes around the text.
QString StripQuotes(const QString &text);

// What CopyFiles asks and shows while it walks.
struct CopyHost {
    std::function<void(const QString &)> status;      // the hidden status label
    std::function<int(const QString &)> askOverwrite;  // answers vbYes, vbNo or vbCancel
};

// Copies the plain files of `source` matching `pattern` (case-insensitive, no links, no hidden
// files) into `target`, asking before it replaces a file there. Each copy is written beside its
// place and renamed over it. The names that could not be copied are added to `failed`. False
// after Cancel or when the source cannot be searched.
bool CopyFiles(const QString &source, const QString &target, const QString &pattern,
               const CopyHost &host, QStringList &failed);

// Calls the shortcut library's fCreateShellLink (the library loaded by its absolute path in
// `libraryFolder`). Raises vb::Error when the library or its function cannot be had, or when
// the entry was not written.
void CreateShortcut(const QString &libraryFolder, const QString &target, const QString &group,
                    const QString &arguments, const QString &linkName, int privateFlag,
                    const QString &parent);

}  // namespace setup
