/* The shortcut library: desktop entries in the applications folder (ShellLink.h). */
#include "ShellLink.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* ---- A growing text --------------------------------------------------------------------- */

typedef struct Text {
    char *bytes;
    size_t size, capacity;
    int failed;
} Text;

static void put(Text *t, const char *bytes, size_t n)
{
    if (t->failed)
        return;
    if (t->size + n + 1 > t->capacity) {
        size_t capacity = t->capacity ? t->capacity : 256;
        while (capacity < t->size + n + 1)
            capacity *= 2;
        char *grown = realloc(t->bytes, capacity);
        if (!grown) {
            t->failed = 1;
            return;
        }
        t->bytes = grown;
        t->capacity = capacity;
    }
    memcpy(t->bytes + t->size, bytes, n);
    t->size += n;
    t->bytes[t->size] = 0;
}

static void puts0(Text *t, const char *s) { put(t, s, strlen(s)); }
static void putc1(Text *t, char c) { put(t, &c, 1); }

/* ---- Checks ----------------------------------------------------------------------------- */

/* UTF-8 without control characters other than TAB, LF and CR. */
static int isCleanText(const char *s)
{
    const unsigned char *p = (const unsigned char *)s;
    while (*p) {
        if (*p < 0x80) {
            if ((*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r') || *p == 0x7f)
                return 0;
            ++p;
            continue;
        }
        int more;
        unsigned int c;
        if ((*p & 0xe0) == 0xc0 && *p >= 0xc2) {
            more = 1;
            c = *p & 0x1f;
        } else if ((*p & 0xf0) == 0xe0) {
            more = 2;
            c = *p & 0x0f;
        } else if ((*p & 0xf8) == 0xf0 && *p <= 0xf4) {
            more = 3;
            c = *p & 0x07;
        } else {
            return 0;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xc0) != 0x80)
                return 0;
            c = (c << 6) | (*p & 0x3f);
        }
        if ((more == 2 && (c < 0x800 || (c >= 0xd800 && c <= 0xdfff))) ||
            (more == 3 && (c < 0x10000 || c > 0x10ffff)))
            return 0;
    }
    return 1;
}

/* ---- Escaping --------------------------------------------------------------------------- */

/* A string value: backslash, LF, TAB and CR as escapes, a leading blank as \s. */
static void putValue(Text *t, const char *s)
{
    for (const char *p = s; *p; ++p) {
        switch (*p) {
        case '\\': puts0(t, "\\\\"); break;
        case '\n': puts0(t, "\\n"); break;
        case '\t': puts0(t, "\\t"); break;
        case '\r': puts0(t, "\\r"); break;
        case ' ':
            puts0(t, p == s ? "\\s" : " ");
            break;
        default: putc1(t, *p);
        }
    }
}

/* One argument of Exec, quoted: ", `, $ and \ behind a backslash, % doubled. */
static void putQuotedWord(Text *t, const char *word, size_t n)
{
    putc1(t, '"');
    for (size_t i = 0; i < n; ++i) {
        const char c = word[i];
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            putc1(t, '\\');
        if (c == '%')
            putc1(t, '%');
        putc1(t, c);
    }
    putc1(t, '"');
}

/* The arguments split into words at blanks; double quotes group blanks into a word and are
 * dropped. */
static void putArguments(Text *t, const char *arguments)
{
    const char *p = arguments;
    Text word = {0};
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        int quoted = 0;
        word.size = 0;
        put(&word, "", 0);
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                putc1(&word, *p);
        }
        putc1(t, ' ');
        putQuotedWord(t, word.bytes ? word.bytes : "", word.size);
        t->failed |= word.failed;
    }
    free(word.bytes);
}

/* The program's own icon: a picture beside it named like it (without its extension) and ending
 * in .png, .svg or .xpm; else the empty text. */
static void findOwnIcon(Text *t, const char *target)
{
    static const char *const kinds[] = {".png", ".svg", ".xpm"};
    const char *name = strrchr(target, '/') + 1;
    const char *dot = strrchr(name, '.');
    const size_t stem = dot && dot != name ? (size_t)(dot - target) : strlen(target);
    for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
        t->size = 0;
        put(t, target, stem);
        puts0(t, kinds[i]);
        struct stat st;
        if (!t->failed && stat(t->bytes, &st) == 0 && S_ISREG(st.st_mode))
            return;
    }
    t->size = 0;
    put(t, "", 0);
}

/* Exec: the program and its arguments, or a folder opened with the desktop's opener. GLib looks
 * for the program under its escaped name, so a program whose path holds "%" is started through
 * env; env reads a word holding "=" as a variable, so such a path is run by sh as its $0. */
static void putExec(Text *t, const char *target, const char *arguments, int folder)
{
    static const char runFirstWord[] = "exec \"$0\" \"$@\"";
    Text exec = {0};
    if (folder) {
        puts0(&exec, "xdg-open ");
    } else if (strchr(target, '%') && strchr(target, '=')) {
        puts0(&exec, "sh -c ");
        putQuotedWord(&exec, runFirstWord, strlen(runFirstWord));
        putc1(&exec, ' ');
    } else if (strchr(target, '%')) {
        puts0(&exec, "env ");
    }
    putQuotedWord(&exec, target, strlen(target));
    if (!folder)
        putArguments(&exec, arguments);
    puts0(t, "\nExec=");
    putValue(t, exec.bytes ? exec.bytes : "");
    t->failed |= exec.failed;
    free(exec.bytes);
}

/* ---- The entry and its place ------------------------------------------------------------ */

/* A launcher in either case, as menus list only those: a program is started, a folder opened. */
static void buildEntry(Text *t, const char *linkName, const char *target, const char *arguments,
                       int folder)
{
    puts0(t, "[Desktop Entry]\nType=Application\nVersion=1.0\nName=");
    putValue(t, linkName);
    putExec(t, target, arguments, folder);
    Text icon = {0};
    if (!folder)
        findOwnIcon(&icon, target);
    puts0(t, "\nIcon=");
    if (icon.bytes && icon.bytes[0])
        putValue(t, icon.bytes);
    else
        puts0(t, folder ? "folder" : "application-x-executable");
    t->failed |= icon.failed;
    free(icon.bytes);
    puts0(t, "\nCategories=Utility;\nTerminal=false\n");
}

/* The entry's file name: the link name's letters, digits, "-", "_" and "." (others as "_"),
 * at most 200 bytes, never starting with "."; then ".desktop". */
static void buildFileName(Text *t, const char *linkName)
{
    size_t n = 0;
    if (linkName[0] == '.' || !linkName[0])
        puts0(t, "shortcut");
    for (const unsigned char *p = (const unsigned char *)linkName; *p && n < 200; ++p, ++n) {
        const int plain = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') ||
                          (*p >= '0' && *p <= '9') || *p == '-' || *p == '_' || *p == '.';
        putc1(t, plain ? (char)*p : '_');
    }
    puts0(t, ".desktop");
}

/* The applications folder that the flag names, without a trailing "/". */
static int buildBase(Text *t, int32_t privateFlag)
{
    const char *data = getenv(privateFlag ? "XDG_DATA_HOME" : "XDG_DATA_DIRS");
    if (privateFlag) {
        if (data && data[0] == '/') {
            puts0(t, data);
        } else {
            const char *home = getenv("HOME");
            if (!home || home[0] != '/')
                return 0;
            puts0(t, home);
            puts0(t, "/.local/share");
        }
    } else {
        if (data && data[0] == '/')
            put(t, data, strcspn(data, ":"));
        else
            puts0(t, "/usr/local/share");
    }
    puts0(t, "/applications");
    return !t->failed;
}

/* Creates the folder and those above it as needed. */
static int makeFolders(char *path)
{
    for (char *p = path + 1;; ++p) {
        if (*p == '/' || !*p) {
            const char c = *p;
            *p = 0;
            const int rc = mkdir(path, 0755);
            *p = c;
            if (rc != 0 && errno != EEXIST)
                return 0;
            if (!c)
                break;
        }
    }
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

/* Writes the bytes under a new name in the folder and renames them over `name`. */
static int writeInPlace(const char *folder, const char *name, const Text *entry)
{
    Text temp = {0}, final = {0};
    puts0(&temp, folder);
    puts0(&temp, "/.shortcut-XXXXXX");
    puts0(&final, folder);
    putc1(&final, '/');
    puts0(&final, name);
    int ok = 0;
    const int fd = temp.failed || final.failed ? -1 : mkostemp(temp.bytes, O_CLOEXEC);
    if (fd >= 0) {
        size_t done = 0;
        while (done < entry->size) {
            const ssize_t n = write(fd, entry->bytes + done, entry->size - done);
            if (n <= 0 && errno != EINTR)
                break;
            if (n > 0)
                done += (size_t)n;
        }
        ok = done == entry->size && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        ok = ok && rename(temp.bytes, final.bytes) == 0;
        if (!ok)
            unlink(temp.bytes);
    }
    free(temp.bytes);
    free(final.bytes);
    return ok;
}

static int isPlainGroup(const char *group)
{
    return strcmp(group, ".") != 0 && !strchr(group, '/') && !strchr(group, '\\');
}

SHELLLINK_API int32_t fCreateShellLink(const char *group, const char *linkName,
                                       const char *target, const char *arguments,
                                       int32_t privateFlag, const char *parent)
{
    if (!group || !linkName || !target || !parent || strcmp(parent, "$(Programs)") != 0)
        return 0;
    if (!arguments)
        arguments = "";
    if (!isCleanText(group) || !isCleanText(linkName) || !isCleanText(target) ||
        !isCleanText(arguments) || target[0] != '/' || !linkName[0])
        return 0;
    const int ownFolder = !strcmp(group, "..") || !group[0];
    if (!ownFolder && !isPlainGroup(group))
        return 0;
    struct stat st;
    const int folder = stat(target, &st) == 0 && S_ISDIR(st.st_mode);

    Text base = {0}, name = {0}, entry = {0};
    int ok = buildBase(&base, privateFlag);
    if (ok && !ownFolder) {
        putc1(&base, '/');
        puts0(&base, group);
    }
    buildFileName(&name, linkName);
    buildEntry(&entry, linkName, target, arguments, folder);
    ok = ok && !base.failed && !name.failed && !entry.failed && makeFolders(base.bytes) &&
         writeInPlace(base.bytes, name.bytes, &entry);
    free(base.bytes);
    free(name.bytes);
    free(entry.bytes);
    return ok ? 1 : 0;
}
