/*
 * Reads Settings.ini through GetPrivateProfileString into a 100-byte buffer filled with "*", so a
 * read that writes nothing can be told apart from an empty value. Values go through the VB-style
 * conversions, and any conversion error is noted and replaced by a fixed outcome. LoadSettings
 * runs the steps in order: list view, extract path, viewer section, scanner section, then list and
 * extract options. Order matters here, because the later prompt setting can clear the ExtractPath
 * set earlier.
 */
#include "LoadSettings.h"

#include "FileListView.h"

#include "common/ModRegDefault.h"
#include "common/ProgramState.h"
#include "common/SettingsFile.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/Swallowed.h"

#include <QByteArray>
#include <optional>

using namespace settings;

namespace {

constexpr int bufferSize = 100;

// The read buffer: 100 "*" until a read writes a value and its terminating zero into it; the
// rest of the buffer keeps what was there.
class ReadBuffer {
public:
    void read(const char *section, const char *key)
    {
        // One ReadBuffer may serve several reads. A shorter value leaves the tail of the earlier
        // one after its zero, and value() cuts that tail off.
        win::GetPrivateProfileString(section, key, nullptr, data_.data(), bufferSize,
                                     SettingsFilePath());
    }
    // The characters before the first zero.
    QString value() const
    {
        const qsizetype zero = data_.indexOf('\0');
        // With no zero at all, the whole 100 bytes are taken.
        return QString::fromUtf8(zero < 0 ? data_ : data_.left(zero));
    }
    // Stays true only while no read has written into the buffer.
    bool untouched() const { return data_ == QByteArray(bufferSize, '*'); }
    // Text form: the value, or the empty text while the buffer holds its 100 "*".
    QString text() const { return untouched() ? QString() : value(); }

    // Boolean text; nothing when the value cannot be converted.
    std::optional<bool> boolean() const
    {
        try {
            // The value is lowered before conversion, so stored text of any case converts alike.
            return vb::cbool(value().toLower());
        } catch (const vb::Error &) {
            vb::noteSwallowed(__func__);
            return std::nullopt;
        }
    }
    // Number one: true exactly when the value is the number 1; nothing when it is no number.
    std::optional<bool> numberOne() const
    {
        try {
            // Example: "1" gives true, "0" gives false, and "abc" throws, which gives nothing.
            return vb::cdbl(value()) == 1;
        } catch (const vb::Error &) {
            vb::noteSwallowed(__func__);
            return std::nullopt;
        }
    }
    std::optional<int16_t> integer() const
    {
        try {
            // Uses text(), so an untouched buffer converts the empty text rather than the 100
            // stars.
            return vb::cint(text());
        } catch (const vb::Error &) {
            vb::noteSwallowed(__func__);
            return std::nullopt;
        }
    }

private:
    QByteArray data_ = QByteArray(bufferSize, '*');
};

int16_t vbBool(bool b)
{
    return b ? vbTrue : vbFalse;
}

// The default of HKEY_CLASSES_ROOT\QuickView\shell\open\command, up to its first zero.
QString ViewerFallback()
{
    try {
        const QString value = GetClassesRootDefault("QuickView\\shell\\open\\command");
        const qsizetype zero = value.indexOf(QChar(0));
        return zero < 0 ? value : value.left(zero);
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
        return {};
    }
}

void ReadView(FileListView &ListFiles)
{
    ReadBuffer buffer;
    // All four keys are read in this order, and each one that is true sets its view, so the last
    // true one wins. An unconvertible value counts as true, so four garbled values leave the
    // Report view.
    const struct { const char *key; int view; } views[] = {
        {kSmallIcons, FileListView::SmallIcons},
        {kLists, FileListView::List},
        {kNormalIcons, FileListView::LargeIcons},
        {kReport, FileListView::Report},
    };
    for (const auto &v : views) {
        buffer.read(kSettings, v.key);
        if (buffer.boolean().value_or(true))
            ListFiles.setView(v.view);
    }
}

void ReadExtractPath(ProgramState &state)
{
    ReadBuffer sendTo;
    sendTo.read(kSettings, kSendTo);
    // With SendTo false, ExtractPath keeps whatever it held before.
    if (!sendTo.boolean().value_or(true))
        return;
    ReadBuffer exPath;
    exPath.read(kSettings, kExPath);
    state.ExtractPath = exPath.value();
    // A stored "false" in any letter case means no path.
    if (state.ExtractPath.toLower() == "false")
        state.ExtractPath.clear();
}

// The four keys of the viewer's or the scanner's section.
struct ProgramKeys {
    const char *section, *useFolder, *alert, *program, *folder;
};

void ReadProgramSection(const ProgramKeys &keys, int16_t &useFolder, int16_t &alert,
                        QString &program, QString &folder)
{
    ReadBuffer buffer;
    buffer.read(keys.section, keys.useFolder);
    // An unconvertible value gives vbTrue.
    useFolder = vbBool(buffer.boolean().value_or(true));
    buffer.read(keys.section, keys.alert);
    // The alert is on only for the number 1, or when the value is no number.
    alert = vbBool(buffer.numberOne().value_or(true));
    // Program and folder get buffers of their own, so text() sees only its own read: a reused
    // buffer would no longer be untouched after the option reads.
    ReadBuffer programBuffer;
    programBuffer.read(keys.section, keys.program);
    program = programBuffer.text();
    ReadBuffer folderBuffer;
    folderBuffer.read(keys.section, keys.folder);
    folder = folderBuffer.text();
}

void ReadListAndExtract(ProgramState &state, FileListView &ListFiles)
{
    ReadBuffer prompt;
    prompt.read(kSettings, kPrompt);
    // A true or unconvertible prompt setting drops the path read by ReadExtractPath.
    if (prompt.boolean().value_or(true))
        state.ExtractPath.clear();

    ReadBuffer buffer;
    buffer.read(kSettings, kSort);
    ListFiles.setSorted(buffer.numberOne().value_or(true));
    buffer.read(kSettings, kGrid);
    ListFiles.setGridLines(buffer.numberOne().value_or(true));
    buffer.read(kSettings, kWarn);
    state.WarnBeforeExtract = vbBool(buffer.numberOne().value_or(true));
    // Untouched here only when none of the sort, grid and warn reads wrote anything; then warning
    // is off, overriding the true outcome above.
    if (buffer.untouched())
        state.WarnBeforeExtract = vbFalse;
    buffer.read(kCompression, kLevel);
    // An unconvertible level leaves the current CompressionLevel as it is.
    if (const std::optional<int16_t> level = buffer.integer())
        state.CompressionLevel = *level;
    // Only -1, 0, 1, 3, 6 and 9 are kept; for example, 5 becomes 6.
    switch (state.CompressionLevel) {
    case -1: case 0: case 1: case 3: case 6: case 9:
        break;
    default:
        state.CompressionLevel = 6;
    }
}

}  // namespace

void LoadSettings(ProgramState &state, FileListView &ListFiles)
{
    ReadView(ListFiles);
    ReadExtractPath(state);
    ReadProgramSection({kQuickView, kQViewOpt, kQViewAlert, kQuickViewProgram, kQViewOther},
                       state.QuickViewUseFolder, state.QuickViewAlert, state.QuickViewProgram,
                       state.QuickViewFolder);
    // An empty viewer program falls back to the registry's open command for QuickView.
    if (state.QuickViewProgram.isEmpty())
        state.QuickViewProgram = ViewerFallback();
    ReadProgramSection({kVirusScan, kVScanOpt, kVScanAlert, kVirusScanProgram, kVScanOther},
                       state.VirusScanUseFolder, state.VirusScanAlert, state.VirusScanProgram,
                       state.VirusScanFolder);
    ReadListAndExtract(state, ListFiles);
}
