// The unzip callbacks' questions in real windows, answered by clicking their buttons.
#include "ModalAnswer.h"
#include "installcreator/zip/ui/ZipPromptWindows.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

// askPassword shows a masked field under the given prompt and returns what was typed. The space in
// "pa ss" is kept. Cancel returns an empty string even after text was typed.
TEST(ZipPromptWindows, ThePasswordIsTypedIntoAMaskedField)
{
    ZipPromptWindows prompts("Setup Title");
    QString seen;
    hoxtest::answerNextModal("OK", [&](QWidget *w) {
        auto *line = w->findChild<QLineEdit *>();
        // A failed ASSERT here returns only from the lambda, not from the test.
        ASSERT_TRUE(line);
        EXPECT_EQ(line->echoMode(), QLineEdit::Password);
        seen = w->windowTitle() + "|" + w->findChild<QLabel *>()->text();
        line->setText("pa ss");
    });
    EXPECT_EQ(prompts.askPassword("Please Enter The Password!"), "pa ss");
    EXPECT_EQ(seen, "Setup Title|Please Enter The Password!");

    hoxtest::answerNextModal("Cancel", [](QWidget *w) {
        w->findChild<QLineEdit *>()->setText("typed, then cancelled");
    });
    EXPECT_EQ(prompts.askPassword("Please Enter The Password!"), "");
    EXPECT_EQ(hoxtest::answerFailures(), "");
}

// Each of the three buttons maps to its own Answer. The box carries a warning icon and exactly
// three buttons.
TEST(ZipPromptWindows, TheReplaceQuestionIsAWarningWithYesNoAndCancel)
{
    ZipPromptWindows prompts("Setup Title");
    const std::pair<const char *, ZipPrompts::Answer> cases[] = {
        {"Yes", ZipPrompts::Answer::Yes},
        {"No", ZipPrompts::Answer::No},
        {"Cancel", ZipPrompts::Answer::Cancel},
    };
    for (const auto &[button, answer] : cases) {
        QString seen;
        hoxtest::answerNextModal(button, [&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->buttons().size(), 3);
            seen = box->windowTitle() + "|" + box->text();
        });
        // The question text is the first argument and the title the second. The recorded string
        // puts the title first.
        EXPECT_EQ(
            prompts.askYesNoCancel("Overwrite /x/a.txt?", "RunUnzip32 - File Already Exists!"),
            answer);
        EXPECT_EQ(seen, "RunUnzip32 - File Already Exists!|Overwrite /x/a.txt?");
    }
    EXPECT_EQ(hoxtest::answerFailures(), "");
}
