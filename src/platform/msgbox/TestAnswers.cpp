/*
 * Answers a message box from environment variables and logs it, only in builds with
 * HOXLEY_TEST_HOOKS; every other build always returns -1.
 */
#include "TestAnswers.h"

#include <QFile>

namespace msgbox {

#ifdef HOXLEY_TEST_HOOKS
namespace {

QString plainCaption(QString caption)
{
    return caption.remove('&');
}

}  // namespace
#endif

int answerFromEnvironment(const QStringList &captions, int defaultIndex, int buttons, int icon,
                          const QString &message)
{
#ifndef HOXLEY_TEST_HOOKS
    Q_UNUSED(captions) Q_UNUSED(defaultIndex) Q_UNUSED(buttons) Q_UNUSED(icon) Q_UNUSED(message)
    return -1;
#else
    const QString logPath = qEnvironmentVariable("HOXLEY_TEST_MSGBOX");
    if (logPath.isEmpty() || captions.isEmpty())
        return -1;
    QFile log(logPath);
    int shown = 0;
    if (log.open(QIODevice::ReadOnly)) {
        // Lines already in the log count the boxes answered before, so this count selects this
        // box's word in HOXLEY_TEST_ANSWERS.
        shown = int(log.readAll().count('\n'));
        log.close();
    }
    const QStringList answers = qEnvironmentVariable("HOXLEY_TEST_ANSWERS").split(',');
    const QString wanted = shown < answers.size() ? answers[shown].trimmed() : QString();
    // A bad default index falls back to the first button; a caption that matches the word
    // overrides the default.
    int chosen = defaultIndex >= 0 && defaultIndex < captions.size() ? defaultIndex : 0;
    for (int i = 0; i < captions.size(); ++i) {
        if (plainCaption(captions[i]).compare(plainCaption(wanted), Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    }
    QString text = message;
    // Escaping line breaks and dropping carriage returns keeps each box on one log line, so the
    // line count stays equal to the boxes answered.
    text.replace('\n', "\\n").replace('\r', "");
    if (log.open(QIODevice::Append)) {
        log.write(QString("%1\t%2\t%3\t%4\n")
                      .arg(buttons)
                      .arg(icon)
                      .arg(text, plainCaption(captions[chosen]))
                      .toUtf8());
    }
    return chosen;
#endif
}

}  // namespace msgbox
