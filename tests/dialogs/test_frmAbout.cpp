// The About box over the registry's system view, and the two question lists.
#include "dialogs/FrmFreqQuestions.h"
#include "dialogs/frmAbout.h"

#include "ModalAnswer.h"
#include "TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <sys/utsname.h>

namespace {

using About = hoxtest::TestEnv;

// NAME=value lines of os-release, quotes removed.
QString osRelease(const QString &name)
{
    // Returns the text after "name=" on the first line that starts with it, with every double
    // quote removed. It returns empty when the file cannot be opened or no line matches.
    QFile file("/etc/os-release");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Including '=' in the prefix keeps a request for ID from matching an ID_LIKE line.
        if (line.startsWith(name.toUtf8() + '='))
            return QString::fromUtf8(line.mid(name.size() + 1)).remove('"');
    }
    return {};
}

TEST_F(About, ShowsOwnerAndSystemFromTheSystemView)
{
    // "1" selects the system view. The user label must end with " - " plus the kernel release from
    // uname, with something before the separator.
    setEnv("HOXLEY_REGISTRY_SYSTEM", "1");
    frmAbout about;
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_TRUE(about.UserName->text().endsWith(QString(" - ") + u.release))
        << about.UserName->text().toStdString();
    EXPECT_FALSE(about.UserName->text().startsWith(" - "));
    if (QFile::exists("/etc/os-release")) {
        // Checked only where os-release exists, as PRETTY_NAME, " - ", then ID and VERSION_ID
        // joined by "-".
        EXPECT_EQ(about.OsLabel->text(), osRelease("PRETTY_NAME") + " - " + osRelease("ID") + "-"
                                             + osRelease("VERSION_ID"));
    }
    EXPECT_EQ(about.windowTitle(), "About Hoxley");
    EXPECT_EQ(about.Label2->text(), "Hoxley was produced by Thornwick. Visit "
                                    "https://hoxley.example.org/ for updates and more info.");
    about.show();
    hoxtest::screenshot(&about, "frmAbout");
    about.OK->click();
    EXPECT_FALSE(about.isVisible());
}

TEST_F(About, WithoutTheValuesBothLabelsReadError)
{
    setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
    frmAbout about;
    // Without the values, each half of each label falls back to "Error".
    EXPECT_EQ(about.UserName->text(), "Error - Error");
    EXPECT_EQ(about.OsLabel->text(), "Error - Error");
}

TEST(FrequentQuestions, EachListAnswersFromItsOwnTableAndKeepsItsSelection)
{
    FrmFreqQuestions faq;
    faq.show();
    // Nothing is chosen at first, so the placeholder shows and the answer label is empty.
    EXPECT_EQ(faq.HelpCombo[0]->count(), 10);
    EXPECT_EQ(faq.HelpCombo[1]->count(), 14);
    EXPECT_EQ(faq.HelpCombo[0]->currentIndex(), -1);
    EXPECT_EQ(faq.HelpCombo[1]->placeholderText(), "Select a Non-technical explanation");
    EXPECT_EQ(faq.QInfo->text(), "");

    faq.HelpCombo[0]->setCurrentIndex(5);
    EXPECT_EQ(faq.QInfo->text(),
              "A Swap archive acts the same as a normal non-compression archive. But what "
              "happens is when adding a file, this type of archive splits the file up into "
              "smallier pieces and uses less memory.");
    // A choice in the second list replaces the answer but leaves the first list's index at 5.
    // Choosing 0 there afterwards answers from the first table again.
    faq.HelpCombo[1]->setCurrentIndex(7);
    EXPECT_EQ(faq.QInfo->text(), "Sorry in all Kordavel programs Zip files cannot be opened "
                                 "into the Kordavel work area.");
    EXPECT_EQ(faq.HelpCombo[0]->currentIndex(), 5);
    faq.HelpCombo[0]->setCurrentIndex(0);
    EXPECT_EQ(faq.QInfo->text(), "The Offset is where the file starts in the archive. (Where "
                                 "the appending (Positioning) point starts for the file)");
    hoxtest::screenshot(&faq, "FrmFreqQuestions");
}

TEST(FrequentQuestions, EachPromptIsReadWholeInItsClosedList)
{
    FrmFreqQuestions faq;
    for (QComboBox *list : faq.HelpCombo) {
        SCOPED_TRACE(list->placeholderText().toStdString());
        // The prompt, measured in the list's own font, must fit promptWidth so the closed list
        // shows it whole.
        EXPECT_LE(list->fontMetrics().horizontalAdvance(list->placeholderText()),
                  FrmFreqQuestions::promptWidth(list));
    }
    EXPECT_EQ(faq.HelpCombo[0]->font(), faq.HelpCombo[1]->font());
}

TEST(FrequentQuestions, TypingIntoAListChangesNothingButTheArrowKeysChoose)
{
    FrmFreqQuestions faq;
    faq.show();
    faq.HelpCombo[1]->setCurrentIndex(2);
    const QString shown = faq.QInfo->text();
    for (const QString typed : {"W", "h", "1"}) {
        // Letters and a digit typed into the list leave the choice at 2 and the answer unchanged,
        // while Down moves to 3 and shows its answer.
        QKeyEvent press(QEvent::KeyPress, typed.at(0).toUpper().unicode(), Qt::NoModifier, typed);
        QApplication::sendEvent(faq.HelpCombo[1], &press);
        EXPECT_EQ(faq.HelpCombo[1]->currentIndex(), 2) << typed.toStdString();
    }
    EXPECT_EQ(faq.QInfo->text(), shown);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(faq.HelpCombo[1], &down);
    EXPECT_EQ(faq.HelpCombo[1]->currentIndex(), 3);
    EXPECT_TRUE(faq.QInfo->text().startsWith("If your thinking of those two lights"));
}

}  // namespace
