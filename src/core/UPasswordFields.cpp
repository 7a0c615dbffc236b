#include "core/UPasswordFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include "shell/UFrmSplash.h"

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
    if (FrmSplash && FrmSplash->ImgSplash) Target->setPixmap(FrmSplash->ImgSplash->pixmap());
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

} // namespace UPasswordFields
