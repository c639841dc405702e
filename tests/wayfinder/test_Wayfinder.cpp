/*
 * Tests the help window. The "-Srh" switch picks the search view, and "-Cnt" or no switch picks
 * contents. Search keeps only the topics holding every word, whatever the spacing and case. Escape
 * closes the window, and both views fit their texts at each desktop point size.
 */
#include "wayfinder/HelpTopics.h"
#include "wayfinder/WayfinderWindow.h"

#include "WindowFit.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Collects the titles in list order, so a search result can be compared as a whole list.
QStringList shownTitles(const WayfinderWindow &w)
{
    QStringList titles;
    for (int i = 0; i < w.topicList->count(); ++i)
        titles << w.topicList->item(i)->text();
    return titles;
}

}  // namespace

TEST(Wayfinder, TheSwitchChoosesContentsOrSearch)
{
    EXPECT_EQ(WayfinderWindow::startOf({"-Srh"}), WayfinderWindow::Search);
    EXPECT_EQ(WayfinderWindow::startOf({"-Cnt"}), WayfinderWindow::Contents);
    EXPECT_EQ(WayfinderWindow::startOf({}), WayfinderWindow::Contents);

    WayfinderWindow contents(WayfinderWindow::Contents);
    EXPECT_EQ(contents.windowTitle(), "Wayfinder - Contents");
    EXPECT_EQ(contents.topicList->count(), helpTopics().size());
    EXPECT_TRUE(contents.topicText->toPlainText().startsWith("Getting started\n\n"));
}

TEST(Wayfinder, SearchKeepsTheTopicsHoldingEveryWord)
{
    WayfinderWindow w(WayfinderWindow::Search);
    w.show();
    // Processing events lets the shown window give focus to its search box before focus is
    // checked.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.searchBox);

    // Extra spaces and upper case still find the one topic that holds both words.
    w.searchBox->setText("  PARTS   join ");
    EXPECT_EQ(shownTitles(w), QStringList{"File splitter"});
    EXPECT_TRUE(w.topicText->toPlainText().startsWith("File splitter\n\n"));

    // A word that no topic holds empties the list even when the other word matches, and the text
    // shows the no-match message.
    w.searchBox->setText("archive nothing-like-this");
    EXPECT_EQ(w.topicList->count(), 0);
    EXPECT_EQ(w.topicText->toPlainText(), "No topic holds these words.");

    w.searchBox->clear();
    EXPECT_EQ(w.topicList->count(), helpTopics().size());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the topic list rather than the window, so this checks that Escape works
    // while a child has focus.
    QApplication::sendEvent(w.topicList, &escape);
    EXPECT_FALSE(w.isVisible()) << "Escape closes the help";
}

TEST(Wayfinder, TheWindowFitsItsTextsAtTheDesktopsFont)
{
    const std::vector<hoxtest::WindowToFit> windows = {
        {"contents", [] { return std::make_unique<WayfinderWindow>(WayfinderWindow::Contents); }},
        {"search", [] { return std::make_unique<WayfinderWindow>(WayfinderWindow::Search); }},
    };
    // The faults are joined into one string, so a failure prints every fault at once.
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}
