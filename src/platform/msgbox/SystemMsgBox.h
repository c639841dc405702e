#pragma once

#include <QString>

class QWidget;

// The system's message box, as VB's MsgBox shows it: the button set, icon and default button are
// added together in one flags value, the answer is a VB answer code.
namespace win {

enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// The title the box carries when the caller gives none.
inline const char kDefaultMsgBoxTitle[] = "Hoxley 1.0";

// Shows the modal box and returns the answer. An empty title gives kDefaultMsgBoxTitle. Closing
// the box without a button gives the Cancel answer when the set has Cancel (or is OK alone: OK).
// Under HOXLEY_TEST_MSGBOX no window is shown: the box is logged and answered as TestAnswers.h
// tells, with the button set (flags & 15) and the icon (flags & 112) as its codes.
int MsgBox(const QString &prompt, int flags = vbOKOnly, const QString &title = {},
           QWidget *owner = nullptr);

}  // namespace win
