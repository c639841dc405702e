#pragma once

#include <QString>

// The freedesktop side of the archive file-type registration: a MIME package for
// application/x-kvl, a desktop entry that opens such files in this program, the icons of both
// and the user's default in mimeapps.list, all in the user's own XDG folders. Every failure is
// silent.
namespace desktop {

inline constexpr char kvlMimeType[] = "application/x-kvl";
// The installed program's desktop entry (cmake --install writes it into <prefix>/share).
inline constexpr char kvlHandlerId[] = "hoxley-kvl.desktop";
// A build-tree run's own entry and MIME package, under names of their own, so that they never
// shadow an install's: the type's default names the installed entry first, and GLib and xdg-mime
// take the first one present (the build-tree entry is skipped once its program is gone).
inline constexpr char buildTreeHandlerId[] = "hoxley-kvl-build.desktop";
inline constexpr char buildTreeMimePackage[] = "hoxley-kvl-build.xml";

// False when HOXLEY_DESKTOP_INTEGRATION is "0".
bool integrationEnabled();

// What a start registers: an installed program brought its desktop entry, MIME package and
// icons with it and only makes itself the default; a build-tree run writes its own copies.
enum class Registration { UserFiles, DefaultOnly };

// The file name of the desktop entry a program registering so is started under.
QString handlerId(Registration registration);

// Registers the MIME type, the icons and `programPath` as the type's handler (the desktop entry
// keeps a program folder given in HOXLEY_PROGRAM_DIR), then refreshes the user's MIME, desktop
// and icon databases, each when its tool is present and a file of its own changed. Does
// nothing when the integration is switched off.
void registerKvlHandler(const QString &programPath,
                        Registration registration = Registration::UserFiles);

// `program` as one argument of a desktop entry's Exec key, quoted only when it holds a
// character the format reserves, escaped for the key file.
QString execArgument(const QString &program);

// The texts written, for the files' readers and tests.
QByteArray mimePackage();
QByteArray desktopEntry(const QString &programPath);
// `current` (a mimeapps.list, possibly empty) with our handler as the default of the type: an
// installed program names its entry (a default that already starts with it is kept), a
// build-tree run the installed entry and then its own.
QByteArray withDefaultHandler(const QByteArray &current,
                              Registration registration = Registration::UserFiles);

// Where a build-tree run's files go.
QString mimePackagePath();
QString desktopEntryPath();
QString mimeAppsListPath();
QString iconsFolder();  // the user's hicolor theme

}  // namespace desktop
