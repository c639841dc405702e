#pragma once

#include <QString>
#include <QStringList>

// The child-process seam that both message boxes share: with HOXLEY_TEST_MSGBOX=<log file> no
// window is shown; each box appends one line "<buttons>\t<icon>\t<message>\t<answer>" to the log
// (line breaks in the message written as "\n", the answer as the clicked button's caption
// without "&") and is answered with the next word of HOXLEY_TEST_ANSWERS (comma-separated
// captions without regard to case or "&", e.g. "yes,ok"; the n-th box takes the n-th word, n
// being the log's line count). A word that names no button of the box, or no word at all,
// clicks the box's default button. Only a build configured with HOXLEY_TEST_HOOKS (the tests'
// build) has the seam; the program as shipped shows every box.
namespace msgbox {

// The index in `captions` of the button that answers the box, or -1 when the seam is off.
// `buttons` and `icon` are logged as the box's own codes.
int answerFromEnvironment(const QStringList &captions, int defaultIndex, int buttons, int icon,
                          const QString &message);

}  // namespace msgbox
