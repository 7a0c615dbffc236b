/*
 * Asks for logon data in a modal dialog and hands back the password. The constructor builds the
 * fields, ShowDialog fills them, locks all but the password if asked, and runs the dialog. Only
 * the password returns to the caller, through its reference parameter and only on OK. The free
 * function at the end wraps one such run in a temporary dialog.
 */
#include "core/UFrmConnPassword.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "core/UPasswordFields.h"
#include "core/USavedConnections.h"
#include "platform/vcl/Dialogs.h"

using namespace UPasswordFields;

// Builds the widgets and starts in password-only mode; ShowDialog sets the mode again for each
// run.
TFrmConnPassword::TFrmConnPassword(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmConnPassword"));
    setWindowTitle(QStringLiteral("Oracle Logon"));
    SetBackground(this, clDialogBackground);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    CopySplashImage(Image1);

    EUsername = new QLineEdit(this);
    EUsername->setObjectName(QStringLiteral("EUsername"));
    EPassword = NewPasswordEdit(this, "EPassword");
    CBDatabase = new QComboBox(this);
    CBDatabase->setObjectName(QStringLiteral("CBDatabase"));
    CBDatabase->setEditable(true);
    CBConnectMode = new QComboBox(this);
    CBConnectMode->setObjectName(QStringLiteral("CBConnectMode"));
    CBConnectMode->addItems(USavedConnections::ConnectModeNames());

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Username"), EUsername);
    fields->addRow(QStringLiteral("Password"), EPassword);
    fields->addRow(QStringLiteral("Database"), CBDatabase);
    fields->addRow(QStringLiteral("Connect as"), CBConnectMode);

    auto* buttons = NewOkCancel(this, BtnOK, BtnCancel);
    // Ends with mrOk, the value ShowDialog tests before it passes the password on.
    connect(BtnOK, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });

    auto* panel = new QVBoxLayout;
    panel->addLayout(fields);
    panel->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(Image1);
    main->addLayout(panel);

    SetPasswordOnly(true);
}

TFrmConnPassword::~TFrmConnPassword() = default;

void TFrmConnPassword::SetPasswordOnly(bool Value)
{
    FPasswordOnly = Value;
    for (QWidget* w : {static_cast<QWidget*>(EUsername), static_cast<QWidget*>(CBDatabase),
                       static_cast<QWidget*>(CBConnectMode)}) {
        w->setEnabled(!Value);
        if (Value) SetBackground(w, clDisabledField);
        else {
            // An empty palette drops the grey set in the other branch, so the field takes its
            // inherited colours again when the mode is switched back.
            w->setPalette(QPalette());
            w->setAutoFillBackground(false);
        }
    }
}

int TFrmConnPassword::ShowDialog(const QString& UserName, QString& Password, const QString& Server, int ConnMode,
                                 bool PasswordOnly)
{
    EUsername->setText(UserName);
    EPassword->setText(Password);
    CBDatabase->setEditText(Server);
    // An index outside the list falls back to the first mode: with seven entries 6 selects the
    // last one, while -1 and 7 both give 0.
    CBConnectMode->setCurrentIndex(ConnMode < 0 || ConnMode >= CBConnectMode->count() ? 0 : ConnMode);
    SetPasswordOnly(PasswordOnly);
    const int result = vcl::UI().ExecDialog(this);
    // On Cancel the caller's string keeps the value it came with.
    if (result == vcl::mrOk) Password = EPassword->text();
    return result;
}

void TFrmConnPassword::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    // The zero timer sets the focus once control is back in the event loop, after the show has
    // finished its own focus handling. EPassword as context drops the call if the field is
    // destroyed before that.
    QTimer::singleShot(0, EPassword, [this] { EPassword->setFocus(); });
}

namespace UFrmConnPassword {

int ShowFrmConnPasswordDialog(const QString& UserName, QString& Password, const QString& Server, int ConnMode,
                              bool PasswordOnly)
{
    // Owned by the smart pointer, so the dialog and the text in its fields go away on return as
    // well as on an exception.
    auto frm = std::make_unique<TFrmConnPassword>();
    return frm->ShowDialog(UserName, Password, Server, ConnMode, PasswordOnly);
}

} // namespace UFrmConnPassword
