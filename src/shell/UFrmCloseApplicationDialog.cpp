/*
 * Asks how to leave the program and only reports the answer: each button ends the dialog with its
 * own result code, and the caller does the closing or saving. The two choices that save are hidden
 * when saving at exit is not available.
 */
#include "shell/UFrmCloseApplicationDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/vcl/Dialogs.h"
#include "shell/UFrmMain.h"
#include "framework/UFrmRestoreWindows.h"

// Without an owner the main window becomes the parent.
TFrmCloseApplicationDialog::TFrmCloseApplicationDialog(QWidget* owner)
    : TBaseForm(owner ? owner : FrmMain)
{
    setObjectName(QStringLiteral("FrmCloseApplicationDialog"));
    setWindowTitle(QStringLiteral("Close Application Dialog"));
    setStyleSheet(QStringLiteral("#FrmCloseApplicationDialog { background: white; }"));
    auto* outer = new QVBoxLayout(this);
    auto* question = new QLabel(QStringLiteral("Close the application?"), this);
    question->setObjectName(QStringLiteral("LabelQuestion"));
    outer->addWidget(question);
    auto* row = new QHBoxLayout();
    outer->addLayout(row);
    auto button = [&](const char* name, const QString& caption, int result) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // QDialog would otherwise let Enter press one of these buttons, and so choose a way out by
        // accident.
        b->setAutoDefault(false);
        row->addWidget(b);
        // The result is captured by value, because the click comes long after this constructor has
        // returned.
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
    // As large as what it offers: hidden choices leave no empty band.
    resize(sizeHint());
}

TFrmCloseApplicationDialog::~TFrmCloseApplicationDialog() = default;

void TFrmCloseApplicationDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape gives the same code as the Cancel button, so the caller has one value to test for
    // staying.
    if (e->key() == Qt::Key_Escape) {
        done(vcl::mrCancel);
        return;
    }
    TBaseForm::keyPressEvent(e);
}
