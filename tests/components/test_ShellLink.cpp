// The shortcut library through its C interface: the entries it writes are read back with the
// test's own desktop-entry reader, passed to desktop-file-validate and started by GLib (gio
// launch), which must hand the program exactly the path and arguments given; hostile names and
// paths never add a key or a command.
#include "TestEnv.h"
#include "components/ShellLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QDeadlineTimer>
#include <QThread>
#include <dlfcn.h>
#include <unistd.h>

namespace {

using CreateFn = int32_t (*)(const char *, const char *, const char *, const char *, int32_t,
                             const char *);

// Opens the library with RTLD_NOW, so a library that lacks a symbol fails here rather than at its
// first call. RTLD_LOCAL keeps its symbols out of the global namespace.
CreateFn loadCreate()
{
    const QString path = qEnvironmentVariable("HOXLEY_PROGRAM_DIR") + "/"
                         + HOX_SHORTCUT_LIBRARY_NAME;
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // If either the open or the lookup fails, the result is null, and SetUp then fails the test
    // with dlerror's message.
    return handle ? reinterpret_cast<CreateFn>(dlsym(handle, "fCreateShellLink")) : nullptr;
}

// A desktop entry's string value unescaped.
QString unescape(const QString &value)
{
    // Each backslash takes the next character: s, n, t and r become a space, newline, tab and
    // carriage return, and any other character stands for itself. For example, "a\sb" gives "a b"
    // and "\\" gives one backslash.
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash as the last character has nothing to escape, so it is copied as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        out += c == 's' ? QChar(' ') : c == 'n' ? QChar('\n') : c == 't' ? QChar('\t')
             : c == 'r' ? QChar('\r') : c;
    }
    return out;
}

// Exec's words after unescaping: quoted words with \", \`, \$, \\ escapes; "%%" is "%".
QStringList execWords(const QString &exec)
{
    // Splits at unquoted spaces, so runs of spaces give no empty words. For example, the Exec text
    // --x "two words" 50%% gives --x, two words and 50%.
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Backslash escapes count only inside quotes; outside them a backslash falls to the last
        // branch and stays literal.
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            // Marking the word as started lets an empty pair of quotes still give an empty word.
            inWord = true;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            word += '%';
            ++i;
        } else if (!quoted && c == ' ') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// Holds one entry file as the checks need it. keys lists a key once for each line it appears on,
// so a repeated or injected key shows up in the key list even though values keeps only the last
// value.
struct Entry {
    QStringList keys;  // in file order
    QMap<QString, QString> values;  // unescaped
    // Every non-empty line, including the group header, so the line count catches a line that has
    // no "=".
    QStringList lines;
};

Entry readEntry(const QString &path)
{
    QFile f(path);
    Entry e;
    // A file that cannot be opened gives an empty Entry, so the test fails at the line checks
    // instead of crashing.
    if (!f.open(QIODevice::ReadOnly))
        return e;
    // Blank lines are dropped here, so they do not count toward the expected total of eight lines.
    e.lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : e.lines) {
        // Splits at the first "=", so a value that contains "=" stays whole. Lines without "=",
        // such as the group header, go only into lines.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        e.keys << line.left(eq);
        e.values[line.left(eq)] = unescape(line.mid(eq + 1));
    }
    return e;
}

// Gives each test a private XDG_DATA_HOME under its own root, so entries land in
// root()/data/applications and never in the real user's menu.
class ShellLink : public hoxtest::TestEnv {
protected:
    // Loaded when each fixture is built, before SetUp runs its check on it.
    CreateFn create = loadCreate();
    QString apps() { return root() + "/data/applications"; }
    void SetUp() override
    {
        TestEnv::SetUp();
        // Must be set before any call to create, because the library writes below this folder.
        setEnv("XDG_DATA_HOME", root() + "/data");
        ASSERT_TRUE(create) << dlerror();
    }
    // Hidden files are included, so an entry written under a name with a leading dot still counts
    // in the totals and the failure messages.
    QStringList written(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }
    // Returns an empty string when desktop-file-validate exits with 0 and the tool's output
    // otherwise, so comparing with "" prints the complaints on failure. It waits at most 60
    // seconds.
    static QString validate(const QString &file)
    {
        QProcess p;
        p.start("desktop-file-validate", {file});
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
    }
};

}  // namespace

// Each case uses the group "..", and its expected file lies directly in apps(). Every character of
// the name other than letters, digits, "-" and "." becomes "_", and a leading dot gets "shortcut"
// in front.
TEST_F(ShellLink, HostileNamesAndPathsStayInsideTheirValues)
{
    const struct {
        const char *name;
        QString target;
        const char *arguments;
        QStringList argv;  // behind the target
        const char *file;
    } cases[] = {
        {"My App", root() + "/opt/my app/run", "", {}, "My_App.desktop"},
        {"Evil\nExec=rm -rf ~", root() + "/opt/evil\nExec=sh", "--x \"two words\" 50%",
         {"--x", "two words", "50%"}, "Evil_Exec_rm_-rf__.desktop"},
        {" \"quoted\" \\ $HOME `id` %f", root() + "/opt/$(id)/a\"b\\c`d%u",
         "\"a;b\" $x `y` \\z %%", {"a;b", "$x", "`y`", "\\z", "%%"},
         "__quoted_____HOME__id___f.desktop"},
        {".hidden", root() + "/opt/tab\there", "", {}, "shortcut.hidden.desktop"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file name is taken from the case and not from the name, so this also checks how the
        // name was sanitised.
        ASSERT_EQ(create("..", c.name, c.target.toUtf8(), c.arguments, -1, "$(Programs)"), 1);
        const QString file = apps() + "/" + c.file;
        const Entry e = readEntry(file);
        // Exactly these seven keys, in this order. A newline in the name or the target that
        // escaped its value would add a line such as a second Exec.
        EXPECT_EQ(e.keys, QStringList({"Type", "Version", "Name", "Exec", "Icon", "Categories",
                                       "Terminal"}));
        ASSERT_FALSE(e.lines.isEmpty()) << written(apps()).join(" ").toStdString();
        EXPECT_EQ(e.lines.first(), "[Desktop Entry]");
        // Eight lines are the group header plus the seven keys.
        EXPECT_EQ(e.lines.size(), 8);
        EXPECT_EQ(e.values["Type"], "Application");
        EXPECT_EQ(e.values["Name"], QString::fromUtf8(c.name));
        EXPECT_EQ(e.values["Icon"], "application-x-executable");
        EXPECT_EQ(e.values["Categories"], "Utility;");
        // A target that contains "%" is expected to be run through env, so the path itself never
        // holds a field code. For example, ".../a\"b\\c`d%u" gives env, then the path, then the
        // arguments.
        const QStringList start = c.target.contains('%') ? QStringList{"env", c.target}
                                                         : QStringList{c.target};
        EXPECT_EQ(execWords(e.values["Exec"]), start + c.argv);
        EXPECT_EQ(validate(file), "");
    }
    // Four files for four cases: no hostile name wrote a second file.
    EXPECT_EQ(written(apps()).size(), 4) << written(apps()).join(' ').toStdString();
}

// A named group gets a folder of its own below applications, and a folder target is opened through
// xdg-open with the icon "folder". The space and the "%" in the path must reach xdg-open
// unchanged.
TEST_F(ShellLink, GroupsAndFolderTargets)
{
    const QString folder = path("opt/My Folder %");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(create("Games", "Folder", folder.toUtf8(), "", 1, "$(Programs)"), 1);
    const Entry e = readEntry(apps() + "/Games/Folder.desktop");
    EXPECT_EQ(e.values["Type"], "Application");  // menus list launchers only
    // No env prefix is expected here; the "%" in the folder path comes back as a single "%" only
    // because execWords collapses "%%".
    EXPECT_EQ(execWords(e.values["Exec"]), QStringList({"xdg-open", folder}));
    EXPECT_EQ(e.values["Icon"], "folder");
    EXPECT_EQ(e.values["Categories"], "Utility;");
    EXPECT_EQ(validate(apps() + "/Games/Folder.desktop"), "");

    // Not private: the first folder of XDG_DATA_DIRS.
    setEnv("XDG_DATA_DIRS", root() + "/system:/usr/share");
    // With an empty group, the entry lands directly in that folder's applications folder.
    ASSERT_EQ(create("", "Tool", "/usr/bin/tool", "", 0, "$(Programs)"), 1);
    EXPECT_TRUE(QFileInfo::exists(root() + "/system/applications/Tool.desktop"));
}

TEST_F(ShellLink, RefusalsWriteNothing)
{
    const struct {
        // Each case breaks one rule: a parent other than $(Programs), a relative target, a bad
        // name or a group that could leave the applications folder.
        const char *what, *group, *name, *target, *parent;
    } cases[] = {
        {"another parent", "..", "A", "/usr/bin/a", "$(Desktop)"},
        {"a relative target", "..", "A", "usr/bin/a", "$(Programs)"},
        {"an empty name", "..", "", "/usr/bin/a", "$(Programs)"},
        {"a name not UTF-8", "..", "A\xff", "/usr/bin/a", "$(Programs)"},
        {"a control character", "..", "A\x1b[0m", "/usr/bin/a", "$(Programs)"},
        {"a group with a slash", "../../etc", "A", "/usr/bin/a", "$(Programs)"},
        {"a group with a backslash", "a\\b", "A", "/usr/bin/a", "$(Programs)"},
        {"a group that is a dot", ".", "A", "/usr/bin/a", "$(Programs)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(create(c.group, c.name, c.target, "", 1, c.parent), 0);
    }
    // The applications folder does not exist afterwards, so no refusal created even a folder; the
    // second check shows that "../../etc" did not escape.
    EXPECT_FALSE(QFileInfo::exists(apps()));
    EXPECT_FALSE(QFileInfo::exists(root() + "/etc"));
}

TEST_F(ShellLink, ALinkAtTheEntrysNameIsReplacedNotWrittenThrough)
{
    // A link at the entry's own path points to a file outside; writing through it would overwrite
    // "kept".
    const QString victim = writeFile("victim.txt", "kept");
    QDir().mkpath(apps());
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(apps() + "/App.desktop").constData()), 0);
    ASSERT_EQ(create("..", "App", "/usr/bin/app", "", 1, "$(Programs)"), 1);
    EXPECT_EQ(readFile(victim), "kept");
    EXPECT_FALSE(QFileInfo(apps() + "/App.desktop").isSymLink());
    // The entry is the only name left, so no scratch file is left beside it either.
    EXPECT_EQ(written(apps()), QStringList{"App.desktop"});
}

namespace {

// A program that writes the arguments it was started with, its own name first, each ended by
// a zero byte, to $ARGV_LOG (whole or not at all).
const char argvDumper[] = "#!/bin/sh\n"
                          "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done"
                          " > \"$ARGV_LOG.new\" && mv \"$ARGV_LOG.new\" \"$ARGV_LOG\"\n";

}  // namespace

TEST_F(ShellLink, GLibStartsTheProgramWithTheExactPathAndArguments)
{
    // xdg-open is the test's own, so that a folder's launcher shows what it would open.
    const QString tools = path("tools");
    QDir().mkpath(tools);
    writeFile("tools/xdg-open", argvDumper);
    // Owner read and execute only, which is enough for the shell to run the script.
    QFile::setPermissions(tools + "/xdg-open", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    setEnv("PATH", tools + ":" + qEnvironmentVariable("PATH"));
    const QString log = path("argv.log");
    setEnv("ARGV_LOG", log);

    const struct {
        const char *folder;  // below the test's root
        const char *arguments;
        QStringList argv;  // behind the program
        bool isFolder;
    } cases[] = {
        {"opt/my app", "--x \"two words\"", {"--x", "two words"}, false},
        {"opt/50% off/%f %u", "100% %%", {"100%", "%%"}, false},
        {"opt/a=b 50%/x=%y", "k=v 1%", {"k=v", "1%"}, false},
        {"opt/$HOME `id` $(id)", "$x `y`", {"$x", "`y`"}, false},
        {"opt/back\\slash \"quoted\" 'single'", "a\\b", {"a\\b"}, false},
        {"opt/50% folder/$dir \\ \"q\"", "", {}, true},
        {"opt/a=b 50%", "", {}, true},
    };
    // Plain names Case1, Case2 and so on keep the hostile characters in the target and the
    // arguments alone.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = path(c.folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        QString program = folder + "/run";
        // Folder cases write no program, and their target is the folder itself.
        if (!c.isFolder) {
            writeFile(QString(c.folder) + "/run", argvDumper);
            QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const QString name = "Case" + QString::number(++n);
        const QString target = c.isFolder ? folder : program;
        ASSERT_EQ(create("..", name.toUtf8(), target.toUtf8(), c.arguments, 1, "$(Programs)"),
                  1);
        const QString entry = apps() + "/" + name + ".desktop";
        EXPECT_EQ(validate(entry), "");

        // The old log is removed first, so the previous case's log cannot satisfy the wait below.
        QFile::remove(log);
        QProcess gio;
        gio.start("gio", {"launch", entry});
        // gio can return before the started program has written anything, so the log is polled
        // every 20 ms for up to 60 seconds.
        ASSERT_TRUE(gio.waitForFinished(60000));
        ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
        QDeadlineTimer bound(60000);
        while (!QFileInfo::exists(log) && !bound.hasExpired())
            QThread::msleep(20);
        const QStringList expected = c.isFolder ? QStringList{tools + "/xdg-open", target}
                                                : QStringList{program} + c.argv;
        QStringList got = QString::fromUtf8(readFile(log)).split(QChar(0));
        // Every argument ends with a zero byte, so the split leaves one empty string at the end,
        // which is dropped here.
        got.removeLast();
        EXPECT_EQ(got, expected);
    }
}

TEST_F(ShellLink, TheProgramsOwnPictureIsItsIcon)
{
    // An empty program beside a picture with the same base name; the entry's Icon must be the
    // picture's full path and not a theme name.
    const QString program = writeFile("opt/app/tool.bin", "");
    const QString picture = writeFile("opt/app/tool.svg", "<svg/>");
    ASSERT_EQ(create("..", "Tool", program.toUtf8(), "", 1, "$(Programs)"), 1);
    EXPECT_EQ(readEntry(apps() + "/Tool.desktop").values["Icon"], picture);
    EXPECT_EQ(validate(apps() + "/Tool.desktop"), "");
}
