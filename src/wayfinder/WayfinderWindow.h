#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

// The help window: the topics on the left (all of them, or those a search finds), the chosen
// topic's text on the right.
class WayfinderWindow : public QWidget {
    Q_OBJECT
public:
    enum Start { Contents, Search };
    explicit WayfinderWindow(Start start, QWidget *parent = nullptr);

    // "-Srh" starts with the search, anything else with the contents.
    static Start startOf(const QStringList &arguments);

    QLineEdit *searchBox = nullptr;
    QListWidget *topicList = nullptr;
    QTextBrowser *topicText = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showFound(const QString &query);
    void showTopic();
};
