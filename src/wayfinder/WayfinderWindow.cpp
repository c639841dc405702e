/*
 * Builds the help window and keeps its list and text in step: each change of the search text
 * rebuilds the list from findTopics and selects the first row found, and each change of row shows
 * that row's topic. Every list item carries its topic's index, so a filtered list still maps to
 * the right topic.
 */
#include "WayfinderWindow.h"

#include "HelpTopics.h"
#include "platform/ui/Accessible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

WayfinderWindow::WayfinderWindow(Start start, QWidget *parent) : QWidget(parent)
{
    setObjectName("WayfinderWindow");
    setWindowTitle(start == Search ? "Wayfinder - Search" : "Wayfinder - Contents");
    resize(720, 480);
    ui::exposeAs(this, QAccessible::Window);

    searchBox = new QLineEdit(this);
    searchBox->setObjectName("searchBox");
    searchBox->setPlaceholderText("Words to look for");
    searchBox->setClearButtonEnabled(true);
    topicList = new QListWidget(this);
    topicList->setObjectName("topicList");
    topicList->setAccessibleName("Topics");
    topicText = new QTextBrowser(this);
    topicText->setObjectName("topicText");

    auto *left = new QVBoxLayout;
    auto *find = new QLabel("&Look for:", this);
    find->setBuddy(searchBox);
    left->addWidget(find);
    left->addWidget(searchBox);
    left->addWidget(topicList, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(topicText, 2);

    // The connections come before the first fill, so selecting row 0 there already shows that
    // topic's text.
    connect(searchBox, &QLineEdit::textChanged, this, &WayfinderWindow::showFound);
    connect(topicList, &QListWidget::currentRowChanged, this, &WayfinderWindow::showTopic);
    // An empty query lists every topic.
    showFound(QString());
    if (start == Search)
        searchBox->setFocus();
    else
        topicList->setFocus();
}

WayfinderWindow::Start WayfinderWindow::startOf(const QStringList &arguments)
{
    // Only an argument equal to "-Srh", in any case, counts; "-srh" starts with the search too.
    return arguments.contains("-Srh", Qt::CaseInsensitive) ? Search : Contents;
}

void WayfinderWindow::showFound(const QString &query)
{
    topicList->clear();
    for (int i : findTopics(query)) {
        auto *item = new QListWidgetItem(helpTopics()[i].title, topicList);
        item->setData(Qt::UserRole, i);
    }
    // The first topic found is selected and shown; with none, the message replaces the text of the
    // last topic shown.
    if (topicList->count() > 0)
        topicList->setCurrentRow(0);
    else
        topicText->setPlainText("No topic holds these words.");
}

void WayfinderWindow::showTopic()
{
    const QListWidgetItem *item = topicList->currentItem();
    // With no current item, the text is left as it is.
    if (!item)
        return;
    const HelpTopic &topic = helpTopics()[item->data(Qt::UserRole).toInt()];
    topicText->setPlainText(topic.title + "\n\n" + topic.text);
}

void WayfinderWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape and the desktop's close keys end the help.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
