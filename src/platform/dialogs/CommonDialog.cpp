#include "CommonDialog.h"

#include "platform/ui/Accessible.h"
#include "platform/ui/Modal.h"
#include "platform/vb/Error.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace commondialog {

QList<FilterEntry> parseFilter(const QString &filter)
{
    QList<FilterEntry> entries;
    const QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry e;
        e.description = parts[i];
        for (const QString &p : parts[i + 1].split(';', Qt::SkipEmptyParts))
            e.patterns << p.trimmed();
        entries << e;
    }
    return entries;
}

namespace {

bool isEveryFile(const QString &pattern)
{
    return pattern == "*.*" || pattern == "*";
}

// A Windows pattern as a Qt wildcard: only "*" and "?" are special.
QString qtWildcard(const QString &pattern)
{
    if (isEveryFile(pattern))
        return "*";
    QString out;
    for (QChar c : pattern) {
        if (c == '[')
            out += "[[]";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool matchesPattern(const QString &fileName, const QString &pattern)
{
    if (isEveryFile(pattern))
        return true;
    const QRegularExpression re(
        QRegularExpression::wildcardToRegularExpression(qtWildcard(pattern)),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(fileName).hasMatch();
}

bool matchesAny(const QString &fileName, const QStringList &patterns)
{
    for (const QString &p : patterns) {
        if (matchesPattern(fileName, p))
            return true;
    }
    return false;
}

bool isProgramPattern(const QString &pattern)
{
    return pattern.compare("*.exe", Qt::CaseInsensitive) == 0;
}

bool fileMatches(const QFileInfo &file, const QStringList &patterns)
{
    if (matchesAny(file.fileName(), patterns))
        return true;
    return std::any_of(patterns.begin(), patterns.end(), isProgramPattern) && file.isFile()
           && file.isExecutable() && !file.fileName().contains('.');
}

namespace {

bool isAscii(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether the entry is of the kind, a link counting as what it leads to: the kind the folder's
// entry gives, else one look at the entry.
bool isOfKind(int folder, const dirent &entry, EntryKind kind)
{
    const unsigned char wanted = kind == EntryKind::Files ? DT_REG : DT_DIR;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return entry.d_type == wanted;
    struct stat st {};
    if (::fstatat(folder, entry.d_name, &st, 0) != 0)
        return false;  // a broken link is neither
    return kind == EntryKind::Files ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

}  // namespace

QStringList entryNames(const QString &folder, EntryKind kind)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && isOfKind(::dirfd(dir), *entry, kind))
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// ASCII names, the usual ones, are sorted on a key made once per name (the name in lower case, a
// NUL, the name itself: no ASCII name holds a NUL), which orders as the comparison does but
// costs a byte comparison instead of a case folding of each character of every comparison.
void sortNames(QStringList &names)
{
    if (!std::all_of(names.cbegin(), names.cend(), isAscii)) {
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            const int c = QString::compare(a, b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        return;
    }
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (QString &name : names) {
        const QByteArray latin = name.toLatin1();
        keyed.emplace_back(latin.toLower() + '\0' + latin, std::move(name));
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[std::size_t(i)].second);
}

}  // namespace commondialog

namespace {

using commondialog::FilterEntry;

bool hasProgramPattern(const QStringList &patterns)
{
    return std::any_of(patterns.begin(), patterns.end(), commondialog::isProgramPattern);
}

// The file list of a dialog whose filters name programs: while such a filter is chosen, the
// folder shows every file and this keeps the folders and the files that fileMatches takes.
class ProgramFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Empty patterns: every row passes.
    void setPatterns(const QStringList &patterns)
    {
        patterns_ = patterns;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files || patterns_.isEmpty())
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || commondialog::fileMatches(info, patterns_);
    }

private:
    QStringList patterns_;
};

// The non-native file dialog with the Windows checks done before it accepts a name.
class FileChooser : public QFileDialog {
public:
    FileChooser(QWidget *owner, int32_t flags, const QList<FilterEntry> &filters)
        : QFileDialog(owner), flags_(flags), filters_(filters)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
        setFileMode(QFileDialog::AnyFile);
        setObjectName(CommonDialogControl::objectNameText);
        // Qt's dialog leaves its two combo boxes without the labels beside them.
        for (const auto &[label, box] : {std::pair{"lookInLabel", "lookInCombo"},
                                          std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
            auto *caption = findChild<QLabel *>(label);
            auto *field = findChild<QComboBox *>(box);
            if (caption && field)
                ui::nameByLabel(field, caption);
        }
        connect(this, &QFileDialog::filterSelected, this, [this](const QString &text) {
            applyFilter(nameFilters().indexOf(text));
        });
        for (const FilterEntry &e : filters_) {
            if (hasProgramPattern(e.patterns)) {
                programs_ = new ProgramFilter(this);
                setProxyModel(programs_);
                break;
            }
        }
    }

    // Name filters as Windows applies them: without regard to case, "*.*" every file.
    void applyFilter(int index)
    {
        auto *model = findChild<QFileSystemModel *>();
        if (!model)
            return;
        model->setFilter(model->filter() & ~QDir::CaseSensitive);
        QStringList patterns;
        if (index >= 0 && index < filters_.size()) {
            for (const QString &p : filters_[index].patterns)
                patterns << (p == "*.*" ? QString("*") : p);
        }
        if (programs_) {
            const bool programs = hasProgramPattern(patterns);
            programs_->setPatterns(programs ? patterns : QStringList());
            if (programs)
                patterns.clear();
        }
        model->setNameFilters(patterns);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.isEmpty())
            return;
        const QFileInfo info(files.first());
        if (info.isDir()) {
            QFileDialog::accept();  // opens the folder
            return;
        }
        if (!checksPass(info))
            return;
        QFileDialog::accept();
    }

private:
    bool checksPass(const QFileInfo &info)
    {
        const bool create = flags_ & CommonDialogControl::cdlOFNCreatePrompt;
        const bool mustExist = flags_ & CommonDialogControl::cdlOFNFileMustExist;
        const bool pathMustExist = mustExist || create
                                   || (flags_ & CommonDialogControl::cdlOFNPathMustExist);
        if (pathMustExist && !QFileInfo(info.absolutePath()).isDir()) {
            warn(info.fileName() + "\nPath does not exist.\nCheck the path and try again.");
            return false;
        }
        if (create && !info.exists())
            return ask(info.fileName() + "\nThis file does not exist.\nDo you want to create it?",
                       QMessageBox::Yes);
        if (mustExist && !info.exists()) {
            warn(info.fileName() + "\nFile not found.\nCheck the file name and try again.");
            return false;
        }
        if ((flags_ & CommonDialogControl::cdlOFNOverwritePrompt) && acceptMode() == AcceptSave
            && info.exists())
            return ask(info.fileName() + " already exists.\nDo you want to replace it?",
                       QMessageBox::No);
        return true;
    }

    // A Yes or No question; true for Yes.
    bool ask(const QString &question, QMessageBox::StandardButton byDefault)
    {
        return QMessageBox::warning(this, windowTitle(), question,
                                    QMessageBox::Yes | QMessageBox::No, byDefault)
               == QMessageBox::Yes;
    }

    void warn(const QString &text) { QMessageBox::warning(this, windowTitle(), text); }

    int32_t flags_;
    QList<FilterEntry> filters_;
    ProgramFilter *programs_ = nullptr;  // set when a filter names programs
};

QString displayText(const FilterEntry &e)
{
    // Qt reads the patterns from the last "(...)"; the real filter is set by applyFilter.
    if (e.description.trimmed().endsWith(')'))
        return e.description;
    return e.description + " (" + e.patterns.join(' ') + ")";
}

}  // namespace

void CommonDialogControl::ShowOpen()
{
    show(false);
}

void CommonDialogControl::ShowSave()
{
    show(true);
}

void CommonDialogControl::show(bool save)
{
    const QList<FilterEntry> filters = commondialog::parseFilter(Filter);
    FileChooser dialog(owner_, Flags, filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!DialogTitle.isEmpty())
        dialog.setWindowTitle(DialogTitle);
    QString suffix = DefaultExt;
    if (suffix.startsWith('.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);

    QStringList names;
    for (const FilterEntry &e : filters)
        names << displayText(e);
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        const int index = qBound(0, FilterIndex - 1, int(names.size()) - 1);
        dialog.selectNameFilter(names[index]);
        dialog.applyFilter(index);
    }

    const QFileInfo preset(FileName);
    // Only a full path moves the dialog to its folder; any other text is offered as a name.
    if (FileName.startsWith('/') && preset.absoluteDir().exists()) {
        dialog.setDirectory(preset.absolutePath());
        dialog.selectFile(preset.fileName());
    } else {
        dialog.setDirectory(QDir::currentPath());
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
    }

    const int result = [&] {
        ui::FocusReturn focus(dialog);
        return dialog.exec();
    }();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        if (CancelError)
            throw vb::Error(vb::errCancel, "CommonDialog", "Cancel was selected.");
        return;
    }
    const QFileInfo chosen(dialog.selectedFiles().first());
    FileName = chosen.absoluteFilePath();
    FileTitle = chosen.fileName();
    if (!names.isEmpty())
        FilterIndex = int(names.indexOf(dialog.selectedNameFilter())) + 1;
    if (!(Flags & cdlOFNNoChangeDir))
        QDir::setCurrent(chosen.absolutePath());
}
