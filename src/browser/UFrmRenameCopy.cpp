/*
 * Turns the name typed in a small dialog into text a caller can put straight into SQL. The tick
 * box governs both ends: while typing it decides whether letters are forced to upper case, and on
 * OK whether quotes are put round the name. The case rule is kept as a property of the edit, and
 * the result is stored before the dialog closes, so a caller reads it after an accepted run.
 */
#include "browser/UFrmRenameCopy.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UMainWindow.h"
#include "platform/vcl/Forms.h"

namespace {
// Oracle's longest name; a quoted one takes two more characters.
constexpr int kNameLength = 128;

// The edit shows typed letters as they are, or in upper case.
void SetUpperCase(QLineEdit* Edit, bool Upper)
{
    Edit->setProperty("upperCase", Upper);
    // Switching back to typed case changes no text: letters already turned into upper case stay
    // so.
    if (Upper) Edit->setText(Edit->text().toUpper());
}
} // namespace

TFrmRenameCopy::TFrmRenameCopy(const QString& AFormCaption, const QString& ALabelCaption, const QString& AValue)
    : TBaseForm(UMainWindow::Form())
{
    setObjectName(QStringLiteral("FrmRenameCopy"));
    setWindowTitle(AFormCaption);
    LabelCaption = new QLabel(ALabelCaption, this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    EName = new QLineEdit(this);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(kNameLength);
    EName->setMinimumWidth(401);
    CBCaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"), this);
    CBCaseSensitive->setObjectName(QStringLiteral("CBCaseSensitive"));
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setAutoDefault(false);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setAutoDefault(false);
    auto* column = new QVBoxLayout(this);
    column->addWidget(LabelCaption);
    column->addWidget(EName);
    auto* row = new QHBoxLayout;
    row->addWidget(CBCaseSensitive);
    row->addStretch(1);
    row->addWidget(bOK);
    row->addWidget(bCancel);
    column->addLayout(row);
    setTabOrder(EName, CBCaseSensitive);
    setTabOrder(CBCaseSensitive, bOK);
    setTabOrder(bOK, bCancel);

    // Judged on the value as passed, before its quotes are stripped. The tick has to be set before
    // SetUpperCase reads it, or a mixed-case name would be upper-cased on opening.
    CBCaseSensitive->setChecked(!AValue.isEmpty() && !UFunc::CheckNameForEngValid(AValue));
    EName->setText(UFunc::DeleteKavichki(AValue));
    SetUpperCase(EName, !CBCaseSensitive->isChecked());
    // Unticked, whatever is typed turns into upper case at once.
    connect(EName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!EName->property("upperCase").toBool() || text == text.toUpper()) return;
        // setText moves the cursor to the end. Typing b between A and C gives AbC with the cursor
        // at 2, and it is put back there.
        const int at = EName->cursorPosition();
        EName->setText(text.toUpper());
        EName->setCursorPosition(at);
    });
    connect(CBCaseSensitive, &QCheckBox::clicked, this, [this] { CBCaseSensitiveClick(); });
    connect(bOK, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bOKClick(); }); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmRenameCopy::CBCaseSensitiveClick()
{
    SetUpperCase(EName, !CBCaseSensitive->isChecked());
}

void TFrmRenameCopy::bOKClick()
{
    QString name = EName->text();
    if (name.isEmpty()) {
        EName->setFocus();
        // No return follows, so the dialog stays open only because ShowError leaves by an
        // exception.
        UFunc::ShowError(QStringLiteral("String is empty"));
    }
    if (CBCaseSensitive->isChecked() || !UFunc::CheckNameForEngValid(name)) {
        if (!name.startsWith(u'"')) name.prepend(u'"');
        // A lone quote counts as the opening one, so a closing one is still added.
        if (!name.endsWith(u'"') || name.size() == 1) name.append(u'"');
    }
    ResultName = name;
    accept();
}
