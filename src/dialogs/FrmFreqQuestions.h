#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;

// "Frequently asked questions": two lists of questions, technical and non-technical; the answer
// to the question last chosen in either list is shown in QInfo. Nothing can be typed into the
// lists.
class FrmFreqQuestions : public QDialog {
    Q_OBJECT
public:
    explicit FrmFreqQuestions(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    std::array<QComboBox *, 2> HelpCombo{};
    QLabel *QInfo;
    QPushButton *OKCmd;

    // The width of a closed list's text field, where its prompt shows.
    static int promptWidth(QComboBox *list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QComboBox *addList(int index, int left, const QString &prompt);
    void fitPrompts();
    void answer(int index);
};
