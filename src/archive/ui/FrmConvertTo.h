#pragma once

#include "archive/ui/FrmNew.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

struct ConverterState;

// The converter's type dialog: shows the old archive's type and lets the user choose the type
// of the new archive, which OK leaves in the converter state. It has no way out but OK, and OK
// is enabled only once a type was clicked.
class FrmConvertTo : public QDialog {
    Q_OBJECT
public:
    explicit FrmConvertTo(ConverterState &conv, QWidget *parent = nullptr);

    QGroupBox *Frame1;
    QLabel *PictImage;
    QLabel *Label3;
    QLineEdit *ArchiveType;
    QGroupBox *Frame2;
    QLabel *Label1;
    QWidget *SelObJ;
    ArchiveTypeImages PicImage{};
    QPushButton *OKCmd;

    void PicImage_Click(int index);

public slots:
    void reject() override {}

private:
    void OKCmd_Click();
    void fitFont();
    ConverterState &conv_;
};
