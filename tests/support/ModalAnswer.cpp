/*
 * Answers modal windows in GUI tests by polling timers parented to qApp. answerNextModal starts a
 * 10 ms timer that waits for QApplication::activeModalWidget, then inspects the window and clicks
 * a button. watchUnansweredModals runs a 20 ms timer that fails the test on any modal seen while
 * no answerer is waiting (g_waiting) and no ModalsAnsweredHere lives (g_answeredHere), then
 * dismisses it. Counts and failure texts build up in file-level globals until resetAnswers clears
 * them.
 */
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace hoxtest {

namespace {
int g_answered = 0;
QString g_failures;
// Raised when an answerer starts, lowered when it answers or times out; the watch stays quiet
// while it is above zero.
int g_waiting = 0;        // answerers started and not yet done
int g_answeredHere = 0;   // ModalsAnsweredHere alive

// Everything the window says: its title and the texts of its labels.
QString textsOf(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts.join(" | ");
}

// Removes every "&", so "&Cancel" matches "Cancel".
QString plainCaption(QString text)
{
    text.remove('&');
    return text;
}
}  // namespace

bool clickButton(QWidget *window, const QString &caption)
{
    if (!window)
        return false;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        // Hidden or disabled buttons are skipped; the first visible, enabled match is clicked.
        if (plainCaption(b->text()) == caption && b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

namespace {

void answer(QWidget *w, const QString &button, const std::function<void(QWidget *)> &inspect)
{
    // If `inspect` destroys the window, the guard turns null and the window is neither clicked nor
    // counted.
    QPointer<QWidget> guard(w);
    if (inspect)
        inspect(w);
    if (!guard)
        return;
    if (!button.isEmpty() && !clickButton(w, button))
        g_failures += QString("no button \"%1\" in %2\n").arg(button, w->objectName());
    ++g_answered;
}

}  // namespace

void answerNextModal(const QString &button, std::function<void(QWidget *)> inspect, int timeoutMs)
{
    auto timer = new QTimer(qApp);
    auto elapsed = std::make_shared<int>(0);
    ++g_waiting;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        *elapsed += 10;
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            if (*elapsed >= timeoutMs) {
                g_failures += QString("no modal window came for \"%1\"\n").arg(button);
                --g_waiting;
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        // Stopped before answering, so a nested event loop run by `inspect` or the click cannot
        // fire this timer again.
        timer->stop();
        timer->deleteLater();
        // This answer waits until it has clicked: the window stays the test's while `inspect`
        // works on it.
        answer(w, button, inspect);
        // Lowered only after the answer, so the watch leaves this window alone while `inspect`
        // runs.
        --g_waiting;
    });
    timer->start();
}

ModalsAnsweredHere::ModalsAnsweredHere() { ++g_answeredHere; }
ModalsAnsweredHere::~ModalsAnsweredHere() { --g_answeredHere; }

void watchUnansweredModals()
{
    auto *watch = new QTimer(qApp);
    watch->setInterval(20);
    QObject::connect(watch, &QTimer::timeout, [] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || g_waiting > 0 || g_answeredHere > 0)
            return;
        ADD_FAILURE() << "a modal window opened that the test does not answer: "
                      << textsOf(w).toStdString();
        // Dismissed as a user would; a window without such a button is hidden, which ends
        // its modal loop too.
        for (const char *caption : {"Cancel", "No", "OK", "Close", "Abort"}) {
            if (clickButton(w, caption))
                return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->hide();
    });
    watch->start();
}

int answeredCount() { return g_answered; }
QString answerFailures() { return g_failures; }
// g_waiting and g_answeredHere are left as they are.
void resetAnswers()
{
    g_answered = 0;
    g_failures.clear();
}

void screenshot(QWidget *window, const QString &name)
{
    // An unset or empty variable means no screenshot.
    const QByteArray dir = qgetenv("HOXLEY_SCREENSHOTS");
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

}  // namespace hoxtest
