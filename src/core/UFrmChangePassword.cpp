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

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    EOldPassword = edit("EOldPassword");
    ENewPassword = edit("ENewPassword");
    EVerifyPassword = edit("EVerifyPassword");
    LConnected = new QLabel(QStringLiteral("Connected:"), this);
    LConnected->setObjectName(QStringLiteral("LConnected"));
    auto* connectedTo = new QLabel(FSession ? FSession->DisplayName() : QString(), this);
    LMsg = new QLabel(this);
    LMsg->setObjectName(QStringLiteral("LMsg"));
    CBShowChars = new QCheckBox(QStringLiteral("Show chars"), this);
    CBShowChars->setObjectName(QStringLiteral("CBShowChars"));
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

    auto* form = new QFormLayout;
    form->addRow(LConnected, connectedTo);
    form->addRow(QStringLiteral("Old Password"), EOldPassword);
    form->addRow(QStringLiteral("New Password"), ENewPassword);
    form->addRow(QStringLiteral("Verify Password"), EVerifyPassword);
    form->addRow(QString(), LMsg);
    form->addRow(QString(), CBShowChars);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    auto match = [this] { UPasswordFields::ShowMatch(LMsg, ENewPassword, EVerifyPassword); };
    connect(ENewPassword, &QLineEdit::textChanged, this, match);
    connect(EVerifyPassword, &QLineEdit::textChanged, this, match);
    connect(CBShowChars, &QCheckBox::toggled, this, [this](bool on) {
        // The old password stays masked.
        const auto mode = on ? QLineEdit::Normal : QLineEdit::Password;
        ENewPassword->setEchoMode(mode);
        EVerifyPassword->setEchoMode(mode);
    });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
}

TFrmChangePassword::~TFrmChangePassword() = default;

void TFrmChangePassword::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    ENewPassword->clear();
    EVerifyPassword->clear();
    LMsg->clear();
    EOldPassword->setText(FSession ? FSession->Password() : QString());
    QTimer::singleShot(0, EOldPassword, [this] {
        EOldPassword->setFocus();
        EOldPassword->selectAll();
    });
}

void TFrmChangePassword::BtnOKClick()
{
    if (EOldPassword->text().isEmpty() || ENewPassword->text().isEmpty() || EVerifyPassword->text().isEmpty())
        UFunc::ShowError(QStringLiteral("All entries are required."));
    if (ENewPassword->text() != EVerifyPassword->text()) UFunc::ShowError(QStringLiteral("Passwords do not match."));
    if (!FSession || EOldPassword->text() != FSession->Password())
        UFunc::ShowError(QStringLiteral("Old password do not match."));
    try {
        FSession->ChangePassword(ENewPassword->text());
        if (!FSession->Connected()) FSession->Connect();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    done(vcl::mrOk);
}
