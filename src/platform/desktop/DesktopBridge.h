#pragma once

#include <QString>

// The freedesktop side of the archive file-type registration: a MIME package for
// application/x-kvl, a desktop entry that opens such files in this program and the user's
// default in mimeapps.list, all in the user's own XDG folders. Every failure is silent.
namespace desktop {

inline constexpr char kvlMimeType[] = "application/x-kvl";
inline constexpr char kvlHandlerId[] = "hoxley-kvl.desktop";

// False when HOXLEY_DESKTOP_INTEGRATION is "0".
bool integrationEnabled();

// Registers the MIME type and `programPath` as its handler, then refreshes the user's MIME
// database with update-mime-database when that program is present. Does nothing when the
// integration is switched off.
void registerKvlHandler(const QString &programPath);

// `program` as one quoted argument of a desktop entry's Exec key, escaped for the key file.
QString execArgument(const QString &program);

// The texts written, for the files' readers and tests.
QByteArray mimePackage();
QByteArray desktopEntry(const QString &programPath);
// `current` (a mimeapps.list, possibly empty) with our handler as the default of the type.
QByteArray withDefaultHandler(const QByteArray &current);

// Where the files go.
QString mimePackagePath();
QString desktopEntryPath();
QString mimeAppsListPath();

}  // namespace desktop
