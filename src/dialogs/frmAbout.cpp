#include "frmAbout.h"

#include "common/Art.h"
#include "common/Registry.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Colours.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Swallowed.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using ui::twipsRect;

namespace {

constexpr char kCurrentVersion[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION";
constexpr char kMakerAddress[] = "https://hoxley.example.org/";

int px(int twips) { return ui::twipsToPixels(twips); }

// The registration lines lie 240 twips apart; each may run to the frame's right margin.
constexpr int kFrameWidth = 5055;
constexpr int kLineHeight = 240;

QLabel *addLabel(QWidget *parent, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(twipsRect(left, top, kFrameWidth - left - 120, kLineHeight));
    return label;
}

QLabel *addValueLabel(QWidget *parent, const char *name, int left, int top)
{
    QLabel *label = addLabel(parent, {}, left, top);
    label->setObjectName(name);
    ui::setBlueText(*label);
    return label;
}

}  // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)
{
    createControls();
    formLoad();
}

void frmAbout::createControls()
{
    setObjectName("frmAbout");
    setWindowTitle("About Hoxley");
    setFixedSize(px(5310), px(3330));

    Frame1 = new QGroupBox("Registration information", this);
    Frame1->setGeometry(twipsRect(120, 120, kFrameWidth, 1455));
    Label1 = addLabel(Frame1, "Licensed to:", 120, 360);
    UserName = addValueLabel(Frame1, "UserName", 240, 600);
    Label3 = addLabel(Frame1, "This program is being run on:", 120, 840);
    OsLabel = addValueLabel(Frame1, "OsLabel", 240, 1080);

    Frame2 = new QGroupBox(this);
    Frame2->setGeometry(twipsRect(120, 1680, kFrameWidth, 1095));
    Image1 = new QLabel(Frame2);
    Image1->setPixmap(art::ProgramIcon());
    Image1->setScaledContents(true);
    Image1->setGeometry(twipsRect(120, 240, 480, 480));
    // The program's icon is decoration beside its text.
    ui::exposeAs(Frame2, QAccessible::Grouping);
    ui::keepFromReaders(Image1);
    Label2 = new QLabel(QString("Hoxley was produced by Thornwick. Visit ") + kMakerAddress
                            + " for updates and more info.",
                        Frame2);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setGeometry(twipsRect(960, 360, 3975, 615));
    ui::fitLabelsFont({Label2});

    OK = new QPushButton("OK", this);
    OK->setDefault(true);
    OK->setGeometry(twipsRect(4200, 2880, 975, 375));
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    ui::fitWindowTexts(*this);

    ui::centreOnScreen(*this);
}

// Each pair is read on its own: a failure leaves its label as it was and the load goes on.
void frmAbout::formLoad()
{
    const ShowSystemMessage say = [this](const QString &text) { win::MsgBox(text, 0, {}, this); };
    const auto read = [&say](const char *value) {
        return GetRegString(kCurrentVersion, value, say);
    };
    try {
        UserName->setText(read("RegisteredOwner") + " - " + read("VersionNumber"));
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
    }
    try {
        OsLabel->setText(read("ProductName") + " - " + read("ProductId"));
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
    }
    fitRegistrationLines();
}

// The registration lines have fixed places: their one font is made small enough for each to fit
// its line, the frame's caption takes it too, and the values are then sized to their texts.
void frmAbout::fitRegistrationLines()
{
    ui::fitLabelsFont({Label1, UserName, Label3, OsLabel});
    Frame1->setFont(Label1->font());
    UserName->adjustSize();
    OsLabel->adjustSize();
}
