#include "sqlwindows/UFrmExportToTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UFunc_Messages.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/vcl/Forms.h"

TFrmExportToTable::TFrmExportToTable(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmExportToTable"));
    setWindowTitle(QStringLiteral("Export To Table"));
    auto* main = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout();
    auto* label = new QLabel(QStringLiteral("Table Name"), this);
    label->setObjectName(QStringLiteral("LabelTableName"));
    ETableName = new QLineEdit(this);
    ETableName->setObjectName(QStringLiteral("ETableName"));
    nameRow->addWidget(label);
    nameRow->addWidget(ETableName, 1);
    main->addLayout(nameRow);
    LabelSelectKeyColumns = new QLabel(QStringLiteral("Please select key fields:"), this);
    LabelSelectKeyColumns->setObjectName(QStringLiteral("LabelSelectKeyColumns"));
    main->addWidget(LabelSelectKeyColumns);

    MT_VisColumns = new db::TMemTableEh(this);
    MT_VisColumns->setObjectName(QStringLiteral("MT_VisColumns"));
    MT_VisColumns->CreateField(QStringLiteral("Vis"), db::ftBoolean);
    MT_VisColumns->CreateField(QStringLiteral("Name"), db::ftString, 200);
    MT_VisColumns->CreateField(QStringLiteral("Title"), db::ftString, 200);
    DS_VisColumns = new db::TDataSource(this);
    DS_VisColumns->SetDataSet(MT_VisColumns);
    DBGridEhVisColumns = new grid::TDBGridEh(this);
    DBGridEhVisColumns->setObjectName(QStringLiteral("DBGridEhVisColumns"));
    DBGridEhVisColumns->SetOptions(DBGridEhVisColumns->Options() & ~grid::dgIndicator);
    DBGridEhVisColumns->SetSortLocal(true);
    DBGridEhVisColumns->Columns().BeginUpdate();
    for (const auto& [field, title, width] : {std::tuple{"Vis", "Key", 40}, std::tuple{"Name", "Name", 200},
                                              std::tuple{"Title", "Title", 160}}) {
        grid::TColumnEh* c = DBGridEhVisColumns->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(title));
        c->SetWidth(width);
        c->SetReadOnly(QLatin1String(field) != QLatin1String("Vis"));
        if (QLatin1String(field) == QLatin1String("Vis")) c->SetCheckboxes(true);
    }
    DBGridEhVisColumns->Columns().EndUpdate();
    DBGridEhVisColumns->SetDataSource(DS_VisColumns);
    DBGridEhVisColumns->SearchPanel().SetVisible(true);
    main->addWidget(DBGridEhVisColumns, 1);

    auto* buttons = new QHBoxLayout();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 360);
}

TFrmExportToTable::~TFrmExportToTable() = default;

void TFrmExportToTable::VisibleKeyFields(bool AValue, grid::TDBGridEh* Grid)
{
    FGrid = Grid;
    LabelSelectKeyColumns->setVisible(AValue);
    DBGridEhVisColumns->setVisible(AValue);
    if (!AValue) {
        resize(width(), 130);
        return;
    }
    MT_VisColumns->Close();
    MT_VisColumns->CreateDataSet();
    for (int i = 0; Grid && i < Grid->Columns().Count(); ++i) {
        const grid::TColumnEh* c = Grid->Columns()[i];
        MT_VisColumns->Append();
        MT_VisColumns->FieldByName(QStringLiteral("Vis"))->SetValue(c->Visible());
        MT_VisColumns->FieldByName(QStringLiteral("Name"))->SetValue(c->FieldName());
        MT_VisColumns->FieldByName(QStringLiteral("Title"))->SetValue(c->Title().Caption());
        MT_VisColumns->Post();
    }
    MT_VisColumns->SetSortOrder(QStringLiteral("Name"));
    MT_VisColumns->First();
}

void TFrmExportToTable::btnOKClick()
{
    TableName = ETableName->text().trimmed();
    if (TableName.isEmpty()) {
        ETableName->setFocus();
        UFunc::ShowError(QStringLiteral("Table name is empty"));
    }
    KeyFields.clear();
    if (DBGridEhVisColumns->isVisibleTo(this)) {
        if (MT_VisColumns->State() == db::dsEdit || MT_VisColumns->State() == db::dsInsert) MT_VisColumns->Post();
        for (int r = 0; r < MT_VisColumns->ViewRowCount(); ++r) {
            if (!MT_VisColumns->RowValue(r, MT_VisColumns->FieldByName(QStringLiteral("Vis"))).toBool()) continue;
            const QString name = MT_VisColumns->RowValue(r, MT_VisColumns->FieldByName(QStringLiteral("Name"))).toString();
            // Only a field of the grid can key a statement.
            if (FGrid && FGrid->FindFieldColumn(name)) KeyFields << name;
        }
        if (KeyFields.isEmpty()) UFunc::ShowError(QStringLiteral("Please select key fields"));
    }
    accept();
}
