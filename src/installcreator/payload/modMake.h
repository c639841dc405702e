#pragma once

#include <QString>
#include <QStringList>

// What the setup-program writer shows on the window that runs it.
class SetupWriterWindow {
public:
    virtual ~SetupWriterWindow() = default;
    virtual void setCaption(const QString &caption) = 0;
    // Repaints the window and handles the pending window messages.
    virtual void refresh() = 0;
    // The system's message box; flags as MsgBox takes them.
    virtual void showMessage(const QString &prompt, int flags, const QString &title) = 0;
};

// The texts of the writer's messages.
inline const char kSelfExtractorAborted[] =
    "An error occured while creating self extractor. Aborting...";
QString missingPayloadText(const QString &path);
QString outputInPayloadText(const QString &path);

// Writes the setup program: the template's bytes, one entry per file of the payload list in its
// order, and the trailer of the welcome text and the install path. Everything that can refuse
// the build is checked before anything is written (a missing file, the output naming the
// template or a payload file, a bare name over 40 bytes, a setup program that would reach
// 2,147,483,647 bytes). The program is built into a new file beside the output, mode 0755, each
// file copied into it a piece at a time, and renamed over the output only when complete and
// flushed, so a failed or killed build leaves any earlier output as it was. True when the setup
// program was written.
bool MakeSelfExtractor(const QString &templatePath, const QStringList &payloadList,
                       const QString &outputPath, const QString &welcomeText,
                       const QString &installPath, SetupWriterWindow &window);
