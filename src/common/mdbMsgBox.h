#pragma once

#include <QString>
#include <cstdint>

struct ProgramState;
class StatusLights;

namespace msgbox {

// Button sets of ShowMessage. The numbering is the program's own; PctButton(0), the rightmost
// button, is always the bold one.
enum Buttons : int32_t {
    OK = 0,                // OK
    OKCancel = 1,          // Cancel, OK
    YesNo = 2,             // No, Yes
    YesNoCancel = 3,       // Cancel, No, Yes
    RetryCancel = 4,       // Cancel, Retry
    AbortIgnoreRetry = 5,  // Abort, Ignore, Retry
};

// The picture shown beside the message; the index of imgIcon.
enum Icon : int32_t {
    IconError = 0,        // red exclamation mark
    IconCaution = 1,      // yellow caution sign
    IconCautionToo = 2,   // the same picture as IconCaution
    IconInformation = 3,  // blue "i"
    IconNone = 4,         // no picture, only the empty frame
};

// Answer codes left in ProgramState::MessageResult, found from the clicked button's caption.
enum Answer : int16_t {
    AnswerOK = 0,
    AnswerYes = 1,
    AnswerNo = 2,
    AnswerCancel = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerAbort = 6,
    AnswerOther = 7,
};

}  // namespace msgbox

// The answer code of a button caption (exact, case-sensitive); msgbox::AnswerOther for any
// other text.
int16_t AnswerCodeOf(const QString &caption);

// Shows the program's own modal message box and waits until a button is clicked; the answer is
// then in state.MessageResult. `lights` (may be null) is set busy when the box is made and
// ready when a button is clicked. Every call makes a fresh window. An icon code outside 0 to 4
// raises vb::Error 340 and shows nothing; a buttons code outside 0 to 5 shows one "OK" button.
//
// For tests that run the program as a child process: with HOXLEY_TEST_MSGBOX=<log file> no
// window is shown; each box appends one line "<buttons>\t<icon>\t<message>\t<answer>" to the
// log (line breaks in the message written as "\n") and is answered with the next word of
// HOXLEY_TEST_ANSWERS (comma-separated captions without regard to case, e.g. "yes,ok"; the n-th
// box takes the n-th word, n being the log's line count). A word that names no button of the
// set, or no word at all, clicks the rightmost button.
void ShowMessage(ProgramState &state, StatusLights *lights, const QString &message,
                 int32_t buttons, int32_t icon);
