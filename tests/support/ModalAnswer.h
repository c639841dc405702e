#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace hoxtest {

// Answers the next modal window that opens: waits for it (up to timeoutMs, generous so a
// loaded machine never leaves a window unanswered), lets `inspect`
// look at it, then clicks the button whose caption (without "&") is `button`. Returns at once;
// the answer happens while the caller's modal loop runs. An empty `button` only inspects.
// The number of windows answered so far can be read with answeredCount().
void answerNextModal(const QString &button, std::function<void(QWidget *)> inspect = {},
                     int timeoutMs = 60000);
int answeredCount();
// Failures seen by the answerer (no window came, no such button); empty when all went well.
QString answerFailures();
void resetAnswers();

// While one lives, modal windows are answered by the test's own means (a timer of its own, a
// dismisser): the watch below leaves them alone.
class ModalsAnsweredHere {
public:
    ModalsAnsweredHere();
    ~ModalsAnsweredHere();
    ModalsAnsweredHere(const ModalsAnsweredHere &) = delete;
    ModalsAnsweredHere &operator=(const ModalsAnsweredHere &) = delete;
};

// Started once by the GUI tests' main(): a modal window that opens while no answer is waiting
// for it fails the running test at once with the window's texts and is closed, so a changed
// message never waits for the test time-out.
void watchUnansweredModals();

// Clicks the button with this caption (without "&") inside `window`; false when none is found.
bool clickButton(QWidget *window, const QString &caption);

// Saves a PNG of the window into $HOXLEY_SCREENSHOTS/<name>.png when that variable is set.
void screenshot(QWidget *window, const QString &name);

}  // namespace hoxtest
