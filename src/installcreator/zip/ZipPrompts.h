#pragma once

#include <QString>

// The two questions that the unzip callbacks ask the user. The call layer has no windows of its
// own: each program fills this with its own (ZipPromptWindows in the programs, a fake in
// tests).
class ZipPrompts {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~ZipPrompts() = default;
    // The system's message box with Yes, No and Cancel and a warning icon. Closing it answers
    // Cancel.
    virtual Answer askYesNoCancel(const QString &text, const QString &title) = 0;
    // An input box titled with the program's title whose field shows no typed character. The
    // text typed; empty when the field was left empty or the box was cancelled.
    virtual QString askPassword(const QString &prompt) = 0;
};
