#include "modMake.h"

#include "SetupPayload.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/SameFile.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr mode_t kSetupMode = 0755;

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// The first of the files that is missing; empty when all are there.
QString firstMissing(const QString &templatePath, const QStringList &payloadList)
{
    if (!isRegularFile(templatePath))
        return templatePath;
    for (const QString &file : payloadList) {
        if (!isRegularFile(file))
            return file;
    }
    return {};
}

bool outputIsAnInput(const QString &templatePath, const QStringList &payloadList,
                     const QString &outputPath)
{
    if (fs::sameFile(outputPath, templatePath))
        return true;
    for (const QString &file : payloadList) {
        if (fs::sameFile(outputPath, file))
            return true;
    }
    return false;
}

// True when every bare name fits its field and the whole program stays below the size limit.
bool fitsTheLayout(const QString &templatePath, const QStringList &payloadList)
{
    qint64 total = QFileInfo(templatePath).size() + payload::kTrailerSize;
    for (const QString &file : payloadList) {
        const QByteArray name = payload::bareName(file).toLocal8Bit();
        if (name.isEmpty() || name.size() > payload::kNameWidth)
            return false;
        total += QFileInfo(file).size() + payload::kEntryOverhead;
    }
    return payloadList.size() <= payload::kMaxEntries && total < payload::kMaxSetupSize;
}

// Appends every byte of the file to the setup program being written at `at`, which moves past
// them. Raises vb::Error when it cannot be read or written.
void appendFile(fs::NewFile &setup, qint64 &at, const QString &path)
{
    const int fd = ::open(pathname::toBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw vb::Error(vb::errFileNotFound, path, "File not found");
    try {
        at += setup.copyFrom(fd, at);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void appendBytes(fs::NewFile &setup, qint64 &at, const QByteArray &bytes)
{
    setup.writeAt(bytes, at);
    at += bytes.size();
}

// The template, the entries and the trailer, written in order into the new file, each file's
// bytes copied a piece at a time (a setup program is never held whole in memory). False when a
// file cannot be read or written, or the program reaches the size limit.
bool writeSetup(fs::NewFile &setup, const QString &templatePath, const QStringList &payloadList,
                const QByteArray &trailer, SetupWriterWindow &window)
{
    qint64 at = 0;
    try {
        appendFile(setup, at, templatePath);
        for (const QString &file : payloadList) {
            const QString name = payload::bareName(file);
            window.setCaption("Reading " + name + "...");
            window.refresh();
            const qint64 start = at;
            appendFile(setup, at, file);
            appendBytes(setup, at, payload::entryTail(name.toLocal8Bit(), at - start));
            if (at >= payload::kMaxSetupSize)
                return false;
            window.refresh();
        }
        window.setCaption("Writing Installer...");
        window.refresh();
        appendBytes(setup, at, trailer);
    } catch (const vb::Error &) {
        return false;
    }
    return at < payload::kMaxSetupSize;
}

}  // namespace

QString missingPayloadText(const QString &path)
{
    return QStringLiteral("File not found: %1").arg(path);
}

QString outputInPayloadText(const QString &path)
{
    return QStringLiteral("The output file cannot be the template or a file it holds: %1")
        .arg(path);
}

bool MakeSelfExtractor(const QString &templatePath, const QStringList &payloadList,
                       const QString &outputPath, const QString &welcomeText,
                       const QString &installPath, SetupWriterWindow &window)
{
    const auto abort = [&window] {
        window.showMessage(kSelfExtractorAborted, win::vbCritical, "Error");
        return false;
    };
    if (const QString missing = firstMissing(templatePath, payloadList); !missing.isEmpty()) {
        window.showMessage(missingPayloadText(missing), win::vbCritical, "Error");
        return false;
    }
    if (outputIsAnInput(templatePath, payloadList, outputPath)) {
        window.showMessage(outputInPayloadText(outputPath), win::vbCritical, "Error");
        return false;
    }
    if (!fitsTheLayout(templatePath, payloadList))
        return abort();

    // Built into a new file beside the output, which takes the output's place once complete.
    fs::NewFile setup(outputPath, kSetupMode);
    const QByteArray trailer = payload::trailer(int(payloadList.size()), welcomeText.toLocal8Bit(),
                                                installPath.toLocal8Bit());
    if (!setup.ok() || !writeSetup(setup, templatePath, payloadList, trailer, window)
        || !setup.replaceTarget())
        return abort();
    return true;
}
