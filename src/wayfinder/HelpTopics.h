#pragma once

#include <QList>
#include <QString>

// The help topics: one per command or window of the archive program, in the order of its menus.
struct HelpTopic {
    QString title;
    QString text;  // paragraphs separated by blank lines
};

const QList<HelpTopic> &helpTopics();

// The topics whose title or text holds every word of `query` (case ignored), in topic order;
// every topic for a query without words.
QList<int> findTopics(const QString &query);
