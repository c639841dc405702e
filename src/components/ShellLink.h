/*
 * The shortcut library: its file name (a setting that the Install Creator, which ships the file
 * inside every setup program, and Installer, which loads it by that name, share) and its one
 * function.
 */
#ifndef HOXLEY_COMPONENTS_SHELLLINK_H
#define HOXLEY_COMPONENTS_SHELLLINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HOX_SHORTCUT_LIBRARY_NAME "Shortcut32.dll"

#ifdef HOXLEY_SHELLLINK_BUILD
#define SHELLLINK_API __attribute__((visibility("default")))
#else
#define SHELLLINK_API
#endif

/*
 * Makes a menu shortcut: a launcher (Type=Application, listed in menus, Categories=Utility;)
 * named after `linkName` that starts `target` with `arguments`, or opens `target` with xdg-open
 * when it is a folder. Its icon is the program's own picture beside it (`target` without its
 * extension, then ".png", ".svg" or ".xpm"), else "application-x-executable" ("folder" for a
 * folder).
 *  - parent: "$(Programs)", the applications folder; any other parent is refused.
 *  - privateFlag: non-zero, the user's own folder ($XDG_DATA_HOME/applications, by default
 *    ~/.local/share/applications); zero, the first folder of $XDG_DATA_DIRS (by default
 *    /usr/local/share) followed by "/applications".
 *  - group: a folder below that one, created as needed; ".." or the empty text means the
 *    applications folder itself. A group holding "/" or "\", or "." , is refused.
 *  - target: an absolute path; arguments: split into words at blanks, double quotes grouping
 *    blanks into a word.
 * Every text must be UTF-8 without control characters other than TAB, CR and LF; every value
 * is escaped as the desktop-entry format says, so no text can add a key or a command. The entry
 * file is written under a new name beside its place and renamed into place, replacing an entry
 * (or a link) of that name. Returns 1 when the entry was written, 0 otherwise.
 */
SHELLLINK_API int32_t fCreateShellLink(const char *group, const char *linkName,
                                       const char *target, const char *arguments,
                                       int32_t privateFlag, const char *parent);

#ifdef __cplusplus
}
#endif

#endif
