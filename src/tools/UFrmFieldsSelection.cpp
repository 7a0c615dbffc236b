/*
 * Lets the user tick the columns of one table in a modal dialog and gives the choice back as the
 * text of a select list. The constructor builds the widgets, defines the memory table's fields and
 * prepares the column query without opening it. ShowFrmFieldsSelection then creates the data set,
 * copies the query's rows into it with a tick each and runs the dialog. After OK it reads the
 * ticks from the memory table, not from the grid, and builds the text from them.
 */
#include "tools/UFrmFieldsSelection.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

TFrmFieldsSelection::TFrmFieldsSelection(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmFieldsSelection"));
    setWindowTitle(QStringLiteral("Fields Selection"));
    resize(560, 420);
    auto* box = new QVBoxLayout(this);
    auto* radios = new QHBoxLayout();
    RBAllFields = new QRadioButton(QStringLiteral("All Fields"), this);
    RBAllFields->setObjectName(QStringLiteral("RBAllFields"));
    RBSelectedFields = new QRadioButton(QStringLiteral("Selected Fields"), this);
    RBSelectedFields->setObjectName(QStringLiteral("RBSelectedFields"));
    RBSelectedFields->setChecked(true);
    radios->addWidget(RBAllFields);
    radios->addWidget(RBSelectedFields);
    radios->addStretch(1);
    box->addLayout(radios);
    // The two radio buttons exclude each other, so the toggled signal of this one covers both
    // directions. The slot uses the grid, which is created further down, so nothing may toggle
    // this button before then.
    connect(RBAllFields, &QRadioButton::toggled, this, [this] { UpdateGridState(); });

    MT_Fields = new db::TMemTableEh(this);
    MT_Fields->setObjectName(QStringLiteral("MT_Fields"));
    // A quoted name of 128 characters with its quotes.
    MT_Fields->CreateField(QStringLiteral("FieldName"), db::ftString, 130);
    MT_Fields->CreateField(QStringLiteral("Datatype"), db::ftString, 100);
    MT_Fields->CreateField(QStringLiteral("Comment"), db::ftString, 4000);
    MT_Fields->CreateField(QStringLiteral("Ch"), db::ftBoolean);
    DS_Fields = new db::TDataSource(this);
    DS_Fields->SetDataSet(MT_Fields);
    DBGridFieldsSelection = new grid::TDBGridEh(this);
    DBGridFieldsSelection->setObjectName(QStringLiteral("DBGridFieldsSelection"));
    DBGridFieldsSelection->SetOptionsEh(DBGridFieldsSelection->OptionsEh() | grid::dghShowRecNo);
    DBGridFieldsSelection->Columns().BeginUpdate();
    for (const auto& [field, title, width] : {std::tuple{"Ch", " ", 30}, std::tuple{"FieldName", "Field Name", 180},
                                              std::tuple{"Datatype", "Datatype", 120}, std::tuple{"Comment", "Comment", 200}}) {
        grid::TColumnEh* c = DBGridFieldsSelection->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(title));
        c->SetWidth(width);
        const bool tick = QLatin1String(field) == QLatin1String("Ch");
        c->SetReadOnly(!tick);
        if (tick) c->SetCheckboxes(true);
    }
    DBGridFieldsSelection->Columns().EndUpdate();
    DBGridFieldsSelection->SetDataSource(DS_Fields);
    box->addWidget(DBGridFieldsSelection, 1);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    box->addWidget(buttons);

    QFields = new dac::TOraQuery(this);
    QFields->setObjectName(QStringLiteral("QFields"));
    QFields->SetSession(DM ? DM->OraSessionMain : nullptr);
    QFields->SetAutoCommit(false);
    // The outer joins keep a column that has no comment row; without the (+) on each condition for
    // m such a column would vanish from the list. The order by column_id is also the order in
    // which ticked names are joined later.
    QFields->SetSQL(QStringLiteral("select\n  c.column_name,\n  c.data_type,\n  c.data_precision,\n  c.data_scale,\n"
                                   "  c.data_length,\n  c.char_col_decl_length,\n  c.char_used,\n  c.char_length,\n"
                                   "  m.Comments\nfrom\n  sys.all_tab_columns c,\n  sys.all_col_comments m\nwhere\n"
                                   "  c.owner = :o\n  and c.table_name = :n\n  and m.owner(+) = :o\n"
                                   "  and m.table_name(+) = :n\n  and m.column_name(+) = c.Column_Name\n"
                                   "order by c.column_id"));
}

// The ticks are not touched, so a change to "All Fields" and back finds the earlier choice again.
void TFrmFieldsSelection::UpdateGridState() { DBGridFieldsSelection->setEnabled(RBSelectedFields->isChecked()); }

void TFrmFieldsSelection::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    UPreferences::LoadGridPreferences(DBGridFieldsSelection);
}

namespace UFrmFieldsSelection {

bool ShowFrmFieldsSelection(QString& Fields, const QString& Owner, const QString& Table)
{
    TFrmFieldsSelection dialog(UMainWindow::Form());
    const bool all = Fields.trimmed().isEmpty() || Fields.trimmed() == QLatin1String("*");
    dialog.RBAllFields->setChecked(all);
    dialog.RBSelectedFields->setChecked(!all);
    db::TMemTableEh* mt = dialog.MT_Fields;
    mt->CreateDataSet();
    dac::TOraQuery* q = dialog.QFields;
    // The names are compared with the dictionary as they are given, so they must have the case in
    // which the dictionary stores them.
    q->ParamByName(QStringLiteral("o"))->SetAsString(Owner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(Table);
    try {
        q->Open();
    } catch (const rtl::Exception& e) {
        q->Close();
        UFunc::ShowError(e.Message());
    }
    const auto text = [q](const char* name) { return q->FieldByName(QLatin1String(name))->AsString(); };
    while (!q->Eof()) {
        // The name is brought into this form before it is both stored and searched for, so a list
        // built here from ticked names is recognised when the dialog opens again.
        const QString name = UFunc::GetEngName(text("COLUMN_NAME"));
        mt->Append();
        mt->FieldByName(QStringLiteral("FieldName"))->SetAsString(name);
        mt->FieldByName(QStringLiteral("Comment"))->SetAsString(text("COMMENTS"));
        mt->FieldByName(QStringLiteral("Datatype"))
            ->SetAsString(UFunc::GetFieldTypeLabel(text("DATA_TYPE"), text("DATA_PRECISION"), text("DATA_SCALE"),
                                                   text("CHAR_COL_DECL_LENGTH"), text("DATA_LENGTH"), text("CHAR_USED"),
                                                   text("CHAR_LENGTH")));
        // With Fields "ID, NAME" the columns ID and NAME are ticked; NAME_2 is not, as whole words
        // are compared. FindText gives -1 for a name it does not find.
        mt->FieldByName(QStringLiteral("Ch"))->SetAsBoolean(all || UFunc::FindText(Fields, name, false, true) != -1);
        mt->Post();
        q->Next();
    }
    q->Close();
    mt->First();
    // Setting RBAllFields to false above changes nothing on a new button and so sends no signal;
    // the grid's state is therefore set here explicitly.
    dialog.UpdateGridState();
    if (vcl::UI().ExecDialog(&dialog) != vcl::mrOk) return false;
    // Ends an edit that is still open in the current row, so that the tick changed last is
    // counted.
    mt->CheckBrowseMode();
    if (dialog.RBAllFields->isChecked()) {
        Fields = QStringLiteral("*");
        return true;
    }
    QStringList ticked;
    for (int r = 0; r < mt->ViewRowCount(); ++r)
        if (mt->RowValue(r, mt->FieldByName(QStringLiteral("Ch"))).toBool())
            ticked << mt->RowValue(r, mt->FieldByName(QStringLiteral("FieldName"))).toString();
    // With no tick this gives an empty text, which the next call reads as all columns.
    Fields = ticked.join(QStringLiteral(", "));
    return true;
}

} // namespace UFrmFieldsSelection
