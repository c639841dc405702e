// Loaded into a setup program under test through LD_PRELOAD: it walks the steps of
// HOXLEY_TEST_DRIVE ("|" between steps) one after the other and appends each step it has done,
// on a line of its own, to the file named by HOXLEY_TEST_DRIVE_LOG. A step is
//   window/button        the button, once shown and enabled in the shown window, clicked;
//   window/control=text  awaited: the label's, line edit's or button's text is the text;
//   file:path            awaited: the file exists (the test lets the program go on).
// Windows and their controls are found by object name.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

template<typename T>
T *shownControl(const QString &window, const QString &name)
{
    for (QWidget *top : QApplication::allWidgets()) {
        if (!top->isWindow() || top->objectName() != window || !top->isVisible())
            continue;
        for (T *control : top->findChildren<T *>(name)) {
            if (control->isVisible() && control->window() == top)
                return control;
        }
    }
    return nullptr;
}

bool shownText(const QString &window, const QString &name, const QString &text)
{
    if (const QLabel *label = shownControl<QLabel>(window, name))
        return label->text() == text;
    if (const QLineEdit *edit = shownControl<QLineEdit>(window, name))
        return edit->text() == text;
    if (const QPushButton *button = shownControl<QPushButton>(window, name))
        return button->text() == text;
    return false;
}

// Does the step, or tells that it cannot be done yet.
bool doStep(const QString &step)
{
    if (step.startsWith("file:"))
        return QFileInfo::exists(step.mid(5));
    const qsizetype slash = step.indexOf('/');
    const QString window = step.left(slash);
    const QString rest = step.mid(slash + 1);
    const qsizetype equals = rest.indexOf('=');
    if (equals >= 0)
        return shownText(window, rest.left(equals), rest.mid(equals + 1));
    QPushButton *button = shownControl<QPushButton>(window, rest);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

class Driver : public QObject {
public:
    explicit Driver(const QStringList &steps) : steps_(steps)
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &Driver::tick);
        // The first chance comes once the application has events to process.
        QMetaObject::invokeMethod(this, [this] { timer_.start(); }, Qt::QueuedConnection);
    }

private:
    void tick()
    {
        if (busy_ || next_ >= steps_.size())
            return;
        busy_ = true;  // a click may run an event loop of its own
        if (doStep(steps_[next_]))
            logDone(steps_[next_++]);
        busy_ = false;
    }
    static void logDone(const QString &step)
    {
        QFile log(qEnvironmentVariable("HOXLEY_TEST_DRIVE_LOG"));
        if (log.open(QIODevice::Append))
            log.write((step + "\n").toUtf8());
    }
    QStringList steps_;
    qsizetype next_ = 0;
    bool busy_ = false;
    QTimer timer_;
};

void startDriver()
{
    const QString steps = qEnvironmentVariable("HOXLEY_TEST_DRIVE");
    if (!steps.isEmpty())
        new Driver(steps.split('|'));  // lives as long as the program
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
