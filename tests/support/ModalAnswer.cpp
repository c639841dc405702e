#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace hoxtest {

namespace {
int g_answered = 0;
QString g_failures;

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
        if (plainCaption(b->text()) == caption && b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

void answerNextModal(const QString &button, std::function<void(QWidget *)> inspect, int timeoutMs)
{
    auto timer = new QTimer(qApp);
    auto elapsed = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        *elapsed += 10;
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            if (*elapsed >= timeoutMs) {
                g_failures += QString("no modal window came for \"%1\"\n").arg(button);
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> guard(w);
        if (inspect)
            inspect(w);
        if (!guard)
            return;
        if (!button.isEmpty() && !clickButton(w, button))
            g_failures += QString("no button \"%1\" in %2\n").arg(button, w->objectName());
        ++g_answered;
    });
    timer->start();
}

int answeredCount() { return g_answered; }
QString answerFailures() { return g_failures; }
void resetAnswers()
{
    g_answered = 0;
    g_failures.clear();
}

void screenshot(QWidget *window, const QString &name)
{
    const QByteArray dir = qgetenv("HOXLEY_SCREENSHOTS");
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

}  // namespace hoxtest
