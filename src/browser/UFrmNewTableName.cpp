/*
 * Builds a small dialog that asks for an owner and a table name and turns the name into the
 * spelling that SQL needs. Prepare fills the controls from an existing table before the dialog is
 * shown. While the user types, the case box decides whether letters are raised to upper case, and
 * it decides again on OK whether the name is quoted. btnOKClick stores the finished name in
 * ResultName just before accept, while the owner stays in CBOwner.
 */
#include "browser/UFrmNewTableName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "platform/vcl/Forms.h"

namespace {
// Oracle's longest name.
constexpr int kNameLength = 128;
} // namespace

TFrmNewTableName::TFrmNewTableName(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmNewTableName"));
    setWindowTitle(QStringLiteral("New Table Name"));
    CBOwner = new QComboBox(this);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    CBOwner->setEditable(true);
    CBOwner->setInsertPolicy(QComboBox::NoInsert);
    CBOwner->lineEdit()->setMaxLength(kNameLength);
    ENewTableName = new QLineEdit(this);
    ENewTableName->setObjectName(QStringLiteral("ENewTableName"));
    ENewTableName->setMaxLength(kNameLength);
    ENewTableName->setMinimumWidth(300);
    CBCaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"), this);
    CBCaseSensitive->setObjectName(QStringLiteral("CBCaseSensitive"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Owner"), CBOwner);
    form->addRow(QStringLiteral("New name"), ENewTableName);
    auto* row = new QHBoxLayout;
    row->addWidget(CBCaseSensitive);
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(row);
    // Letters typed while the box is unticked turn into upper case.
    connect(ENewTableName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes from the user's typing and not from setText, so the setText below does
        // not call this handler again. Text that is already upper case is left alone, which keeps
        // the edit undisturbed.
        if (CBCaseSensitive->isChecked() || text == text.toUpper()) return;
        const int at = ENewTableName->cursorPosition();
        // setText moves the cursor to the end, so its position is put back; otherwise a letter
        // typed in the middle of a name would throw the next one to the end.
        ENewTableName->setText(text.toUpper());
        ENewTableName->setCursorPosition(at);
    });
    connect(CBCaseSensitive, &QCheckBox::clicked, this, [this] { CBCaseSensitiveClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmNewTableName::Prepare(const QStringList& Users, const QString& Owner, const QString& Name)
{
    CBOwner->clear();
    ENewTableName->clear();
    CBOwner->addItems(Users);
    // The whole name must match in the same case, since quoted Oracle names may differ in case
    // alone.
    const int at = CBOwner->findText(Owner, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at >= 0) CBOwner->setCurrentIndex(at);
    else CBOwner->setEditText(Owner);
    CBCaseSensitive->setChecked(!UFunc::CheckNameForEngValid(Name));
    // A mixed-case name survives here because setText does not emit textEdited, so the upper-case
    // conversion is not run on it.
    ENewTableName->setText(UFunc::DeleteKavichki(Name));
}

void TFrmNewTableName::CBCaseSensitiveClick()
{
    // Only what is typed from now on is converted.
}

void TFrmNewTableName::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    ENewTableName->setFocus();
}

void TFrmNewTableName::btnOKClick()
{
    if (CBOwner->currentText().trimmed().isEmpty()) {
        CBOwner->setFocus();
        UFunc::ShowError(QStringLiteral("Owner is empty"));
    }
    QString name = ENewTableName->text().trimmed();
    if (name.isEmpty()) {
        ENewTableName->setFocus();
        UFunc::ShowError(QStringLiteral("New table name is empty"));
    }
    // Enclosing quotes are the writer's; one inside would end the name in the statement.
    const QString bare = name.mid(name.startsWith(u'"') ? 1 : 0);
    // One leading and one trailing quote are set aside before the search, so "Orders" in quotes
    // passes while a quote between two letters is refused.
    if (bare.left(bare.endsWith(u'"') ? bare.size() - 1 : bare.size()).contains(u'"')) {
        ENewTableName->setFocus();
        UFunc::ShowError(QStringLiteral("New table name cannot hold a double quote"));
    }
    // Each quote is added only where it is missing. With the box ticked, Orders and "Orders both
    // end as "Orders", and a name already quoted on both sides is unchanged.
    if (CBCaseSensitive->isChecked() || !UFunc::CheckNameForEngValid(name)) {
        if (!name.startsWith(u'"')) name.prepend(u'"');
        if (!name.endsWith(u'"') || name.size() == 1) name.append(u'"');
    }
    ResultName = name;
    accept();
}
