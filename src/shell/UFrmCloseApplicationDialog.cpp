#include "shell/UFrmCloseApplicationDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/vcl/Dialogs.h"
#include "shell/UFrmMain.h"
#include "framework/UFrmRestoreWindows.h"

TFrmCloseApplicationDialog::TFrmCloseApplicationDialog(QWidget* owner)
    : TBaseForm(owner ? owner : FrmMain)
{
    setObjectName(QStringLiteral("FrmCloseApplicationDialog"));
    setWindowTitle(QStringLiteral("Close Application Dialog"));
    setStyleSheet(QStringLiteral("#FrmCloseApplicationDialog { background: white; }"));
    resize(377, 130);
    auto* row = new QHBoxLayout(this);
    auto button = [&](const char* name, const QString& caption, int result) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    btnCloseImmediately = button("btnCloseImmediately", QStringLiteral("Close immediately"), mrClose);
    btnCloseWithSaveSession = button("btnCloseWithSaveSession", QStringLiteral("Close with save session"), vcl::mrOk);
    btnSave = button("btnSave", QStringLiteral("Save scripts"), vcl::mrYes);
    btnSave->setToolTip(QStringLiteral("Save every script"));
    btnCancel = button("btnCancel", QStringLiteral("Cancel"), vcl::mrCancel);
    // Only the choices that do what they say are offered.
    btnCloseWithSaveSession->setVisible(UFrmRestoreWindows::ExitSavingAvailable());
    btnSave->setVisible(UFrmRestoreWindows::ExitSavingAvailable());
}

TFrmCloseApplicationDialog::~TFrmCloseApplicationDialog() = default;

void TFrmCloseApplicationDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        done(vcl::mrCancel);
        return;
    }
    TBaseForm::keyPressEvent(e);
}
