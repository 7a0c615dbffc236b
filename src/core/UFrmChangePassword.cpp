/*
 * Lets the user change the password of an existing session after entering the old one. Each show
 * event refills the old password from the session and empties the new entries; OK then compares
 * the old entry with the session's own copy, changes the password and makes sure the session is
 * connected. The session is borrowed, and a null one is tolerated until OK is pressed.
 */
#include "core/UFrmChangePassword.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/UFunc_Messages.h"
#include "core/UPasswordFields.h"
#include "platform/dac/OraSession.h"
#include "platform/vcl/Dialogs.h"

TFrmChangePassword::TFrmChangePassword(dac::TOraSession* Session, QWidget* owner)
    : TBaseForm(owner), FSession(Session)
{
    setObjectName(QStringLiteral("FrmChangePassword"));
    setWindowTitle(QStringLiteral("Change password"));

    using namespace UPasswordFields;
    EOldPassword = NewPasswordEdit(this, "EOldPassword");
    ENewPassword = NewPasswordEdit(this, "ENewPassword");
    EVerifyPassword = NewPasswordEdit(this, "EVerifyPassword");
    LConnected = new QLabel(QStringLiteral("Connected:"), this);
    LConnected->setObjectName(QStringLiteral("LConnected"));
    auto* connectedTo = new QLabel(FSession ? FSession->DisplayName() : QString(), this);
    LMsg = new QLabel(this);
    LMsg->setObjectName(QStringLiteral("LMsg"));
    // The old password stays masked.
    CBShowChars = NewShowChars(this, {ENewPassword, EVerifyPassword});

    auto* form = new QFormLayout;
    form->addRow(LConnected, connectedTo);
    form->addRow(QStringLiteral("Old Password"), EOldPassword);
    form->addRow(QStringLiteral("New Password"), ENewPassword);
    form->addRow(QStringLiteral("Verify Password"), EVerifyPassword);
    form->addRow(QString(), LMsg);
    form->addRow(QString(), CBShowChars);
    auto* buttons = NewOkCancel(this, BtnOK, BtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    // One handler serves both fields, so the match message follows whichever of them is edited.
    auto match = [this] { UPasswordFields::ShowMatch(LMsg, ENewPassword, EVerifyPassword); };
    connect(ENewPassword, &QLineEdit::textChanged, this, match);
    connect(EVerifyPassword, &QLineEdit::textChanged, this, match);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
}

TFrmChangePassword::~TFrmChangePassword() = default;

void TFrmChangePassword::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    ENewPassword->clear();
    EVerifyPassword->clear();
    // Comes after the two clears, because emptying a filled field fires textChanged and ShowMatch
    // may write to the label again.
    LMsg->clear();
    EOldPassword->setText(FSession ? FSession->Password() : QString());
    // The zero timer puts off the focus change until control is back in the event loop, after the
    // show handling. Selecting the text lets typing replace the prefilled password.
    QTimer::singleShot(0, EOldPassword, [this] {
        EOldPassword->setFocus();
        EOldPassword->selectAll();
    });
}

void TFrmChangePassword::BtnOKClick()
{
    UPasswordFields::CheckNewPassword({EOldPassword, ENewPassword, EVerifyPassword}, ENewPassword, EVerifyPassword);
    // The null test comes first, so Password() is not called without a session. The lines below
    // use FSession untested and rely on ShowError leaving by an exception.
    if (!FSession || EOldPassword->text() != FSession->Password())
        UFunc::ShowError(QStringLiteral("Old password do not match."));
    try {
        FSession->ChangePassword(ENewPassword->text());
        // Connects only if the password change left the session disconnected; a failure here is
        // shown like a failed change.
        if (!FSession->Connected()) FSession->Connect();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    done(vcl::mrOk);
}
