/*
 * Builds and runs a modal dialog that sets a new password on a session passed in by the caller.
 * ShowFrmChangeExpiredPassword creates it, sets the caption and returns the modal result;
 * BtnOKClick checks the entries, changes the password and closes with mrOk. The session is only
 * borrowed and has to outlive the dialog.
 */
#include "core/UFrmChangeExpiredPassword.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <memory>

#include "core/UFunc_Messages.h"
#include "core/UPasswordFields.h"
#include "platform/dac/OraSession.h"
#include "platform/vcl/Dialogs.h"

using namespace UPasswordFields;

TFrmChangeExpiredPassword::TFrmChangeExpiredPassword(dac::TOraSession* Session, QWidget* owner)
    : TBaseForm(owner), FSession(Session)
{
    setObjectName(QStringLiteral("FrmChangeExpiredPassword"));
    setWindowTitle(QStringLiteral("Change Expired Password"));
    SetBackground(this, clDialogBackground);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    CopySplashImage(Image1);
    EPassword = NewPasswordEdit(this, "EPassword");
    EPassword2 = NewPasswordEdit(this, "EPassword2");
    LMsg = new QLabel(this);
    LMsg->setObjectName(QStringLiteral("LMsg"));
    CBShowChars = NewShowChars(this, {EPassword, EPassword2});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("New password"), EPassword);
    form->addRow(QStringLiteral("Verification"), EPassword2);
    form->addRow(QString(), LMsg);
    form->addRow(QString(), CBShowChars);
    // Fills in BtnOK and BtnCancel, so it has to run before the connect calls below.
    auto* buttons = NewOkCancel(this, BtnOK, BtnCancel);
    auto* panel = new QVBoxLayout;
    panel->addLayout(form);
    panel->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(Image1);
    main->addLayout(panel);

    connect(EPassword2, &QLineEdit::textChanged, this, [this] { ShowMatch(LMsg, EPassword, EPassword2); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
}

TFrmChangeExpiredPassword::~TFrmChangeExpiredPassword() = default;

void TFrmChangeExpiredPassword::BtnOKClick()
{
    // A refused entry leaves by an exception, so the session is not touched and the dialog stays
    // open.
    CheckNewPassword({EPassword, EPassword2}, EPassword, EPassword2);
    try {
        // Thrown inside the try, so a missing session is shown through the same error path as a
        // failed change.
        if (!FSession) throw rtl::Exception(QStringLiteral("No session to change the password of"));
        FSession->ChangePassword(EPassword->text());
    } catch (const rtl::EAbort&) {
        // This handler has to stand before the general one, which would otherwise show a silent
        // abort as an error.
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    done(vcl::mrOk);
}

namespace UFrmChangeExpiredPassword {

int ShowFrmChangeExpiredPassword(const QString& Account, dac::TOraSession* Session)
{
    // Centred on the main window.
    QWidget* mainWindow = nullptr;
    // With several main windows the last one in the list wins; with none the dialog has no owner.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) mainWindow = w;
    // The unique_ptr deletes the dialog when the function returns or throws, so the main window's
    // ownership as parent never comes into play.
    auto frm = std::make_unique<TFrmChangeExpiredPassword>(Session, mainWindow);
    frm->setWindowTitle(QStringLiteral("The password for ") + Account + QStringLiteral(" has expired"));
    return vcl::UI().ExecDialog(frm.get());
}

} // namespace UFrmChangeExpiredPassword
