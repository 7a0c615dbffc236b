/*
 * Builds a small frameless window with a picture and text labels, used while the program starts
 * and, once bCanCloseOnClick is set, as a window that a click dismisses. The constructor sends the
 * events of the frame and its labels through eventFilter, which turns a mouse release into
 * Panel_SplashClick. Escape closes the window whatever the flag says. The global FrmSplash is
 * assigned by the code that creates the form, not by the constructor, while the destructor clears
 * it.
 */
#include "shell/UFrmSplash.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/UGraphicFormats.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmMain.h"

TFrmSplash* FrmSplash = nullptr;

namespace {

QLabel* NewLabel(QWidget* owner, const char* name, const QString& text)
{
    auto* l = new QLabel(text, owner);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TFrmSplash::TFrmSplash(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("FrmSplash"));
    setFixedSize(312, 164);
    setStyleSheet(QStringLiteral("#FrmSplash { background: #FEFFFF; }"));
    Panel_Splash = new QFrame(this);
    Panel_Splash->setObjectName(QStringLiteral("Panel_Splash"));
    Panel_Splash->setFrameShape(QFrame::StyledPanel);
    Panel_Splash->setStyleSheet(QStringLiteral("#Panel_Splash { background: white; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel_Splash);

    ImgSplash = NewLabel(Panel_Splash, "ImgSplash", QString());
    ImgSplash->setPixmap(UGraphicFormats::ProductPicture());
    Label1 = NewLabel(Panel_Splash, "Label1", QStringLiteral("Kestrin"));
    QFont big = Label1->font();
    big.setPointSize(20);
    big.setBold(true);
    Label1->setFont(big);
    Label2 = NewLabel(Panel_Splash, "Label2", QStringLiteral("for Oracle"));
    Label3 = NewLabel(Panel_Splash, "Label3", QStringLiteral("Standard edition"));
    Label_Version = NewLabel(Panel_Splash, "Label_Version", QString());
    auto* col = new QVBoxLayout;
    col->addWidget(Label1);
    col->addWidget(Label2);
    col->addWidget(Label3);
    col->addStretch();
    col->addWidget(Label_Version);
    auto* row = new QHBoxLayout(Panel_Splash);
    row->addWidget(ImgSplash, 0, Qt::AlignTop);
    row->addLayout(col);

    // The frame fills the dialog and the labels lie on the frame, so the mouse meets these widgets
    // first; each needs the filter for a click anywhere to count.
    for (QWidget* w : {static_cast<QWidget*>(Panel_Splash), static_cast<QWidget*>(ImgSplash),
                       static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label_Version)})
        w->installEventFilter(this);

    bCanCloseOnClick = false;
    Label_Version->setText(QStringLiteral("Version: ") + Program_Version);
    Label2->setText(QStringLiteral("for Oracle x64"));
}

TFrmSplash::~TFrmSplash()
{
    // Clears the global only when it points to this object, so destroying another instance leaves
    // it alone.
    if (FrmSplash == this) FrmSplash = nullptr;
}

void TFrmSplash::ShowIfNecessary()
{
    if (CmdLineParams.NoSplash) return;
    show();
    raise();
    // Paints immediately; update() would wait for the event loop, which gets no turn while the
    // start-up code is still running.
    repaint();
}

void TFrmSplash::Panel_SplashClick()
{
    if (bCanCloseOnClick) close();
}

void TFrmSplash::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFrmSplash::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        Panel_SplashClick();
        // The release ends here, so it cannot pass from a label up to the frame and be handled
        // twice.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
