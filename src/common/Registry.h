#pragma once

#include "platform/registry/WinRegistry.h"

#include <QString>
#include <functional>

// Reads single texts from the registry by a full key path such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\MICROSOFT\WINDOWS\CURRENTVERSION". Reads only.

// Shows a text in the system's message box with an OK button and the program's title
// (for instance [](const QString &t) { win::MsgBox(t); }).
using ShowSystemMessage = std::function<void(const QString &text)>;

struct KeyPathParts {
    win::HKEY root = 0;  // 0: no root
    QString subKey;      // empty: the root key itself
};

// The predefined key of this exact name (case matters), or 0.
win::HKEY RootKeyFromName(const QString &rootName);

// Splits a key path into its root and sub-key. A path that does not begin with "HKEY_" or that
// ends with "\" is refused: `showMessage` gets "Incorrect Format:", two line feeds and the path,
// and no root is given.
KeyPathParts SplitKeyPath(const QString &keyPath, const ShowSystemMessage &showMessage);

// The named value of the key as text; "Error" when the key cannot be opened or the value cannot
// be read (missing, or 255 bytes or more with its terminating zero); the empty text when the path
// names no root. Blanks around the value are trimmed.
QString GetRegString(const QString &keyPath, const QString &valueName,
                     const ShowSystemMessage &showMessage);
