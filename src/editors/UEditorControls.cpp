#include "editors/UEditorControls.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"

namespace UEditorControls {

namespace {
const QColor kFixedColor(0xE1, 0xE1, 0xE1);
const char* const kFixed = "kestrinFixed";
} // namespace

TOwnerComboBox::TOwnerComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // Editable through its own line edit: the list's popup is made when it first drops down, not
    // with every editor (a hidden one never shows it).
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    setLineEdit(edit);
    setInsertPolicy(QComboBox::NoInsert);
}

void TOwnerComboBox::showPopup()
{
    if (ReadOnly) return;
    // As an editable combo box scrolls its list.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QComboBox::showPopup();
}

TLinkLabel::TLinkLabel(const QString& Caption, QWidget* parent)
    : QLabel(Caption, parent)
{
    setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick();
}

void SetFixed(QWidget* Field)
{
    Field->setProperty(kFixed, true);
    QPalette p = Field->palette();
    p.setColor(QPalette::Base, kFixedColor);
    p.setColor(QPalette::Button, kFixedColor);
    Field->setPalette(p);
    Field->setAutoFillBackground(true);
    if (auto* owner = dynamic_cast<TOwnerComboBox*>(Field)) {
        owner->ReadOnly = true;
        if (owner->lineEdit()) owner->lineEdit()->setReadOnly(true);
    } else if (auto* edit = qobject_cast<QLineEdit*>(Field)) {
        edit->setReadOnly(true);
    }
}

bool IsFixed(const QWidget* Field)
{
    return Field->property(kFixed).toBool();
}

QString DefaultOwner()
{
    int index = -1;
    QString text;
    if (UObjectsOperations::BrowserOwnerList(index, text) && index >= 2) return text;
    return DM ? DM->User : QString();
}

QLabel* AddRow(QGridLayout* Grid, int Row, int Column, const QString& Caption, QWidget* Field)
{
    auto* label = new QLabel(Caption, Grid->parentWidget());
    label->setBuddy(Field);
    Grid->addWidget(label, Row, Column);
    Grid->addWidget(Field, Row, Column + 1);
    return label;
}

const QString kMaskedPassword = QStringLiteral("identified by ********");

QString UnmaskPasswords(const QString& Shown, const QStringList& Passwords)
{
    QString sent = Shown;
    qsizetype from = 0;
    for (const QString& p : Passwords) {
        const qsizetype at = sent.indexOf(kMaskedPassword, from, Qt::CaseInsensitive);
        if (at < 0) break;
        const QString real = QStringLiteral("identified by \"") + p + u'"';
        sent.replace(at, kMaskedPassword.size(), real);
        from = at + real.size();
    }
    return sent;
}

} // namespace UEditorControls
