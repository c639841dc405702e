#include "modMake.h"

#include "SetupPayload.h"
#include "platform/fs/SameFile.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/pathname/PathName.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr QFile::Permissions kSetupMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::ExeOther;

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

bool readWhole(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFile::NoError;
}

// Writes the bytes into a new file beside the output and renames it over the output.
bool writeBeside(const QString &outputPath, const QByteArray &bytes)
{
    const QFileInfo out(outputPath);
    QTemporaryFile file(out.absolutePath() + "/." + out.fileName() + ".XXXXXX");
    if (!file.open() || !file.setPermissions(kSetupMode))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    if (std::rename(pathname::toBytes(file.fileName()).constData(),
                    pathname::toBytes(out.absoluteFilePath()).constData())
        != 0)
        return false;
    file.setAutoRemove(false);
    return true;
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

    QByteArray setup;
    if (!readWhole(templatePath, setup))
        return abort();
    for (const QString &file : payloadList) {
        const QString name = payload::bareName(file);
        window.setCaption("Reading " + name + "...");
        window.refresh();
        QByteArray data;
        if (!readWhole(file, data))
            return abort();
        setup += data;
        setup += payload::entryTail(name.toLocal8Bit(), data.size());
        if (setup.size() >= payload::kMaxSetupSize)
            return abort();
        window.refresh();
    }
    setup += payload::trailer(int(payloadList.size()), welcomeText.toLocal8Bit(),
                              installPath.toLocal8Bit());
    window.setCaption("Writing Installer...");
    window.refresh();
    if (setup.size() >= payload::kMaxSetupSize || !writeBeside(outputPath, setup))
        return abort();
    return true;
}
