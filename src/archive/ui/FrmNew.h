#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <cstdint>
#include <functional>

struct ProgramState;

// A picture of the new-archive dialog: an image that can be framed and clicked. An enabled one
// takes the focus (Tab, arrow keys among its neighbours) and Space chooses it as a click does.
// Assistive tools see it as a radio button named by its tip, checked while framed.
class ArchiveTypeImage : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveTypeImage(QWidget *parent = nullptr);
    void click() { emit clicked(); }
    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return picture_; }
    // 0 none, 1 fixed single.
    int16_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int16_t style);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void focusNeighbour(int step);

    QPixmap picture_;
    int16_t borderStyle_ = 0;
};

// The twelve pictures of an archive-type box, the first four the kinds.
using ArchiveTypeImages = std::array<ArchiveTypeImage *, 12>;

// SelObJ of the dialogs that choose an archive type: a white box at `x`, `y` (twips) of
// `parent` holding the twelve pictures in two rows of six, all disabled; a click on one calls
// `clicked` with its index.
QWidget *makeArchiveTypeBox(QWidget *parent, int x, int y, ArchiveTypeImages &images,
                            const std::function<void(int)> &clicked);
// The four kinds' pictures with the tips `tipOf(kind)` given, enabled.
void loadArchiveTypes(ArchiveTypeImages &images, const std::function<QString(int)> &tipOf);
// Frames the picture `index` alone; false (nothing changed) when it is not an enabled one.
bool frameArchiveType(ArchiveTypeImages &images, int index);
// The index of the framed picture; -1 when none is.
int framedArchiveType(const ArchiveTypeImages &images);

// Lets the user choose the ArchiveKind of a new archive; the choice goes to NewArchiveType.
class FrmNew : public QDialog {
    Q_OBJECT
public:
    explicit FrmNew(ProgramState &state, QWidget *parent = nullptr);

    QPushButton *OKCmd;
    QWidget *SelObJ;
    ArchiveTypeImages PicImage{};
    QLabel *Label1;
    // The caption, shown whole inside the dialog.
    QLabel *TypeCaption;

    void PicImage_Click(int index);

public slots:
    // The dialog has no way out but OK.
    void reject() override {}

private:
    void OKCmd_Click();
    ProgramState &state_;
};

// Shows FrmNew modally and returns the chosen kind (also left in NewArchiveType).
int16_t ShowFrmNew(ProgramState &state, QWidget *owner = nullptr);
