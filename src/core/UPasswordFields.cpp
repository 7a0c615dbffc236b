#include "core/UPasswordFields.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "core/UFunc_Messages.h"
#include "core/UGraphicFormats.h"
#include "platform/rtl/SecureMemory.h"
#include "platform/vcl/Dialogs.h"

namespace UPasswordFields {

void SetBackground(QWidget* Widget, int Color)
{
    // A TColor is 0x00BBGGRR.
    const QColor c(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    QPalette p = Widget->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    Widget->setPalette(p);
    Widget->setAutoFillBackground(true);
}

void CopySplashImage(QLabel* Target)
{
    Target->setPixmap(UGraphicFormats::ProductPicture());
}

void ShowMatch(QLabel* LMsg, const QLineEdit* Password, const QLineEdit* Verify)
{
    if (Password->text().isEmpty() || Verify->text().isEmpty()) {
        LMsg->clear();
        return;
    }
    const bool match = Password->text() == Verify->text();
    LMsg->setText(match ? QStringLiteral("Passwords match!") : QStringLiteral("Passwords do not match!"));
    QPalette p = LMsg->palette();
    p.setColor(QPalette::WindowText, match ? Qt::black : Qt::red);
    LMsg->setPalette(p);
}

QLineEdit* NewPasswordEdit(QWidget* Owner, const char* Name)
{
    auto* e = new QLineEdit(Owner);
    e->setObjectName(QString::fromLatin1(Name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QCheckBox* NewShowChars(QWidget* Owner, const QList<QLineEdit*>& Fields)
{
    auto* box = new QCheckBox(QStringLiteral("Show chars"), Owner);
    box->setObjectName(QStringLiteral("CBShowChars"));
    QObject::connect(box, &QCheckBox::toggled, Owner, [Fields](bool on) {
        for (QLineEdit* e : Fields) e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    return box;
}

QHBoxLayout* NewOkCancel(QDialog* Dialog, QPushButton*& Ok, QPushButton*& Cancel)
{
    Ok = new QPushButton(QStringLiteral("OK"), Dialog);
    Ok->setObjectName(QStringLiteral("BtnOK"));
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), Dialog);
    Cancel->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(Cancel, &QPushButton::clicked, Dialog, [Dialog] { Dialog->done(vcl::mrCancel); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Ok);
    row->addWidget(Cancel);
    return row;
}

void CheckNewPassword(const QList<const QLineEdit*>& Required, const QLineEdit* Password, const QLineEdit* Verify)
{
    for (const QLineEdit* e : Required)
        if (e->text().isEmpty()) UFunc::ShowError(QStringLiteral("All entries are required."));
    if (Password->text() != Verify->text()) UFunc::ShowError(QStringLiteral("Passwords do not match."));
}

void ForgetText(QLineEdit* Field)
{
    QString text = Field->text();
    // setText, unlike clear, also drops the steps of the field's undo history.
    Field->setText(QString());
    rtl::Wipe(text);
}

} // namespace UPasswordFields
