/*
 * Builds a small tool window with two link labels whose activation is routed to the two click
 * handlers; both end in close(), and Show first restores and activates the main window.
 */
#include "shell/UFrmNotification.h"

#include <QGridLayout>
#include <QLabel>

#include "shell/UFrmMain.h"

TFrmNotification::TFrmNotification(QWidget* owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("FrmNotification"));
    setWindowTitle(QStringLiteral(" Notification"));
    resize(187, 58);
    setStyleSheet(QStringLiteral("#FrmNotification { background: #F1F5FB; }"));
    Label3 = new QLabel(QStringLiteral("Query executed"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // The href only makes the text a link: QLabel emits linkActivated on a click, as opening
    // external links is off by default.
    auto link = [this](const char* name, const QString& text) {
        auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setCursor(Qt::PointingHandCursor);
        return l;
    };
    LShow = link("LShow", QStringLiteral("Show"));
    LClose = link("LClose", QStringLiteral("Close"));
    connect(LShow, &QLabel::linkActivated, this, [this] { LShowClick(); });
    connect(LClose, &QLabel::linkActivated, this, [this] { LCloseClick(); });
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label3, 0, 0, 1, 2);
    grid->addWidget(LShow, 1, 0);
    grid->addWidget(LClose, 1, 1);
}

TFrmNotification::~TFrmNotification() = default;

void TFrmNotification::LShowClick()
{
    if (FrmMain) {
        // Clears only the minimized bit, so a maximized window comes back maximized.
        FrmMain->setWindowState(FrmMain->windowState() & ~Qt::WindowMinimized);
        FrmMain->raise();
        FrmMain->activateWindow();
    }
    close();
}

void TFrmNotification::LCloseClick()
{
    close();
}
