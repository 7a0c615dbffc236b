#include "core/UFrmMsg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/vcl/Dialogs.h"

TFrmMsg::TFrmMsg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmMsg"));
    // The scripted UI of the tests closes notices by itself and records their text.
    setProperty("kestrinNotice", true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("LabelMsg"));
    layout->addWidget(label);
}

TFrmMsg::~TFrmMsg() = default;

int TFrmMsg::ShowAsError(const QString& msg)
{
    FOriginalText = msg;
    FErrorText = msg.trimmed();
    setWindowTitle(QStringLiteral("Error"));
    setProperty("messageText", FErrorText);
    findChild<QLabel*>(QStringLiteral("LabelMsg"))->setText(FErrorText);
    return vcl::UI().ExecDialog(this);
}
