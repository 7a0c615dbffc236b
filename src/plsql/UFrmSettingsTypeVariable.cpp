#include "plsql/UFrmSettingsTypeVariable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <memory>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/TextsStore.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

const QString kCollection = QStringLiteral("Collection");
const QString kRowType = QStringLiteral("RowType");
const QString kType = QStringLiteral("Type");

QString Flag(const QCheckBox* Box)
{
    return Box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// Each line cut at its first "=" into key and value; a line without one is a key alone.
template <class F>
void ForEachSetting(const QString& Text, F&& Take)
{
    // Compiled once: the debugger reads each collection's settings at every stop.
    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : Text.split(lineEnds)) {
        const qsizetype eq = line.indexOf(u'=');
        Take(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
}

} // namespace

TFrmSettingsTypeVariable::TFrmSettingsTypeVariable(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSettingsTypeVariable"));
    setWindowTitle(QStringLiteral("Settings Type Variable"));
    setWindowFlags((windowFlags() | Qt::Tool) & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(true);
    resize(520, 420);
    auto* main = new QVBoxLayout(this);

    // The variable and its kind.
    auto* top = new QGridLayout;
    EVariableName = new QLineEdit(this);
    EVariableName->setObjectName(QStringLiteral("EVariableName"));
    CBType = new QComboBox(this);
    CBType->setObjectName(QStringLiteral("CBType"));
    CBType->addItems({kCollection, kRowType, kType});
    CBType->setCurrentIndex(-1);
    top->addWidget(new QLabel(QStringLiteral("Variable"), this), 0, 0);
    top->addWidget(EVariableName, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Type"), this), 1, 0);
    top->addWidget(CBType, 1, 1);
    main->addLayout(top);

    // Which elements of a collection.
    PanelCollection = new QWidget(this);
    PanelCollection->setObjectName(QStringLiteral("PanelCollection"));
    auto* col = new QGridLayout(PanelCollection);
    CBCollectionItemsType = new QComboBox(PanelCollection);
    CBCollectionItemsType->setObjectName(QStringLiteral("CBCollectionItemsType"));
    CBCollectionItemsType->addItems({QStringLiteral("All"), QStringLiteral("First n"), QStringLiteral("Last n"),
                                     QStringLiteral("Between"), QStringLiteral("Min..Max")});
    CBCollectionItemsType->setCurrentIndex(4);
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    ECollectionN = new QLineEdit(PanelCollection);
    ECollectionN->setObjectName(QStringLiteral("ECollectionN"));
    ECollectionN->setValidator(digits);
    LabelBetween = new QLabel(QStringLiteral("--"), PanelCollection);
    LabelBetween->setObjectName(QStringLiteral("LabelBetween"));
    ECollectionM = new QLineEdit(PanelCollection);
    ECollectionM->setObjectName(QStringLiteral("ECollectionM"));
    ECollectionM->setValidator(digits);
    ChBoxCollectionCount = new QCheckBox(QStringLiteral("Count"), PanelCollection);
    ChBoxCollectionCount->setObjectName(QStringLiteral("ChBoxCollectionCount"));
    ChBoxCollectionCount->setChecked(true);
    ChBoxCollectionShowOnlyExistingItems = new QCheckBox(QStringLiteral("Show only existing items"), PanelCollection);
    ChBoxCollectionShowOnlyExistingItems->setObjectName(QStringLiteral("ChBoxCollectionShowOnlyExistingItems"));
    ChBoxCollectionShowOnlyExistingItems->setChecked(true);
    auto* items = new QHBoxLayout;
    items->addWidget(CBCollectionItemsType);
    items->addWidget(ECollectionN);
    items->addWidget(LabelBetween);
    items->addWidget(ECollectionM);
    items->addStretch(1);
    col->addWidget(new QLabel(QStringLiteral("Items"), PanelCollection), 0, 0);
    col->addLayout(items, 0, 1);
    col->addWidget(ChBoxCollectionCount, 1, 1);
    col->addWidget(ChBoxCollectionShowOnlyExistingItems, 2, 1);
    col->setRowStretch(3, 1);
    main->addWidget(PanelCollection, 1);

    // Which fields of a record.
    PanelVarType = new QWidget(this);
    PanelVarType->setObjectName(QStringLiteral("PanelVarType"));
    auto* typ = new QVBoxLayout(PanelVarType);
    auto* typeRow = new QHBoxLayout;
    EDataType = new QLineEdit(PanelVarType);
    EDataType->setObjectName(QStringLiteral("EDataType"));
    ChBoxAllFields = new QCheckBox(QStringLiteral("All fileds"), PanelVarType);
    ChBoxAllFields->setObjectName(QStringLiteral("ChBoxAllFields"));
    ChBoxAllFields->setChecked(true);
    LabelLinkRefreshFields = new QLabel(QStringLiteral("<a href=\"refresh\">Refresh fields</a>"), PanelVarType);
    LabelLinkRefreshFields->setObjectName(QStringLiteral("LabelLinkRefreshFields"));
    typeRow->addWidget(new QLabel(QStringLiteral("Data type"), PanelVarType));
    typeRow->addWidget(EDataType, 1);
    typeRow->addWidget(ChBoxAllFields);
    typeRow->addWidget(LabelLinkRefreshFields);
    typ->addLayout(typeRow);
    MT_Fields = new db::TMemTableEh(this);
    MT_Fields->setObjectName(QStringLiteral("MT_Fields"));
    MT_Fields->CreateField(QStringLiteral("Ch"), db::ftBoolean);
    MT_Fields->CreateField(QStringLiteral("ColName"), db::ftString, 500);
    MT_Fields->CreateField(QStringLiteral("DataType"), db::ftString, 200);
    MT_Fields->CreateField(QStringLiteral("Comment"), db::ftString, 4000);
    MT_Fields->CreateDataSet();
    auto* source = new db::TDataSource(this);
    source->SetDataSet(MT_Fields);
    DBGridFields = new grid::TDBGridEh(PanelVarType);
    DBGridFields->setObjectName(QStringLiteral("DBGridFields"));
    DBGridFields->SetDataSource(source);
    DBGridFields->SearchPanel().SetVisible(true);
    grid::TDBGridColumnsEh& cols = DBGridFields->Columns();
    cols.BeginUpdate();
    cols.Clear();
    const auto column = [&cols](const char* field, const QString& title, int width, bool readOnly) {
        grid::TColumnEh* c = cols.Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(title);
        c->SetWidth(width);
        c->SetReadOnly(readOnly);
        return c;
    };
    // Only the box of a field is the user's to change.
    column("Ch", QString(), 24, false);
    column("ColName", QStringLiteral("Field Name"), 160, true);
    column("DataType", QStringLiteral("DataType"), 120, true);
    column("Comment", QStringLiteral("Comment"), 200, true);
    cols.EndUpdate();
    typ->addWidget(DBGridFields, 1);
    main->addWidget(PanelVarType, 1);

    auto* buttons = new QHBoxLayout;
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    main->addLayout(buttons);

    connect(CBType, &QComboBox::currentIndexChanged, this, [this] { CBTypeChange(); });
    connect(CBCollectionItemsType, &QComboBox::currentIndexChanged, this, [this] { CBCollectionItemsTypeChange(); });
    connect(ChBoxAllFields, &QCheckBox::clicked, this, [this] { vcl::RunHandled(this, [this] { ChBoxAllFieldsClick(); }); });
    connect(LabelLinkRefreshFields, &QLabel::linkActivated, this,
            [this] { vcl::RunHandled(this, [this] { LabelLinkRefreshFieldsClick(); }); });
    connect(bOK, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bOKClick(); }); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    CBTypeChange();
    CBCollectionItemsTypeChange();
    UpdateCommentColumn();
}

TFrmSettingsTypeVariable::~TFrmSettingsTypeVariable() = default;

void TFrmSettingsTypeVariable::CBTypeChange()
{
    const bool collection = CBType->currentText() == kCollection;
    PanelCollection->setVisible(collection);
    PanelVarType->setVisible(!collection);
}

void TFrmSettingsTypeVariable::CBCollectionItemsTypeChange()
{
    const int i = CBCollectionItemsType->currentIndex();
    ECollectionN->setVisible(i == ctFirst || i == ctLast || i == ctBetween);
    ECollectionM->setVisible(i == ctBetween);
    LabelBetween->setVisible(i == ctBetween);
}

void TFrmSettingsTypeVariable::ReadFromFieldExtVarSettings(const QString& Text)
{
    MT_Fields->DisableControls();
    const auto enable = qScopeGuard([this] { MT_Fields->EnableControls(); });
    ForEachSetting(Text, [this](const QString& key, const QString& value) {
        if (key == QLatin1String("Type")) {
            CBType->setCurrentIndex(CBType->findText(value, Qt::MatchExactly));
        } else if (key == QLatin1String("CollectionItemsType")) {
            // A damaged value chooses nothing rather than refusing the watch.
            bool ok = false;
            const int i = value.toInt(&ok);
            CBCollectionItemsType->setCurrentIndex(ok && i >= 0 && i < CBCollectionItemsType->count() ? i : -1);
        } else if (key == QLatin1String("CollectionN")) {
            ECollectionN->setText(value);
        } else if (key == QLatin1String("CollectionM")) {
            ECollectionM->setText(value);
        } else if (key == QLatin1String("DataType")) {
            EDataType->setText(value);
        } else if (key == QLatin1String("ChBoxCollectionCount")) {
            ChBoxCollectionCount->setChecked(value == QLatin1String("1"));
        } else if (key == QLatin1String("ChBoxCollectionShowOnlyExistingItems")) {
            ChBoxCollectionShowOnlyExistingItems->setChecked(value == QLatin1String("1"));
        } else if (key == QLatin1String("ChBoxAllFields")) {
            ChBoxAllFields->setChecked(value == QLatin1String("1"));
        } else if (key == QLatin1String("MT_Fields")) {
            const QStringList parts = value.split(u';');
            MT_Fields->Append();
            MT_Fields->FieldByName(QStringLiteral("Ch"))->SetAsBoolean(parts.value(0) == QLatin1String("True"));
            MT_Fields->FieldByName(QStringLiteral("ColName"))->SetAsString(parts.value(1));
            MT_Fields->FieldByName(QStringLiteral("DataType"))->SetAsString(parts.value(2));
            MT_Fields->FieldByName(QStringLiteral("Comment"))->SetAsString(parts.size() > 3 ? parts.mid(3).join(u';') : QString());
            MT_Fields->Post();
        }
    });
    if (!MT_Fields->IsEmpty()) MT_Fields->First();
    UpdateCommentColumn();
}

QString TFrmSettingsTypeVariable::SettingsText() const
{
    QStringList lines{QStringLiteral("Type=") + CBType->currentText(),
                      QStringLiteral("CollectionItemsType=") + QString::number(CBCollectionItemsType->currentIndex()),
                      QStringLiteral("CollectionN=") + ECollectionN->text(),
                      QStringLiteral("CollectionM=") + ECollectionM->text(),
                      QStringLiteral("ChBoxCollectionCount=") + Flag(ChBoxCollectionCount),
                      QStringLiteral("ChBoxCollectionShowOnlyExistingItems=") + Flag(ChBoxCollectionShowOnlyExistingItems),
                      QStringLiteral("DataType=") + EDataType->text(),
                      QStringLiteral("ChBoxAllFields=") + Flag(ChBoxAllFields)};
    const int at = MT_Fields->RecNo();
    MT_Fields->DisableControls();
    for (MT_Fields->First(); !MT_Fields->Eof(); MT_Fields->Next()) {
        QString comment = MT_Fields->FieldByName(QStringLiteral("Comment"))->AsString();
        comment.replace(u'\r', u' ').replace(u'\n', u' ');
        lines << QStringLiteral("MT_Fields=")
                     + (MT_Fields->FieldByName(QStringLiteral("Ch"))->AsBoolean() ? QStringLiteral("True") : QStringLiteral("False"))
                     + u';' + MT_Fields->FieldByName(QStringLiteral("ColName"))->AsString() + u';'
                     + MT_Fields->FieldByName(QStringLiteral("DataType"))->AsString() + u';' + comment;
    }
    if (at > 0) MT_Fields->SetRecNo(at);
    MT_Fields->EnableControls();
    return lines.join(QStringLiteral("\r\n"));
}

void TFrmSettingsTypeVariable::ChBoxAllFieldsClick()
{
    if (MT_Fields->State() == db::dsEdit || MT_Fields->State() == db::dsInsert) MT_Fields->Post();
    const bool on = ChBoxAllFields->isChecked();
    const int at = MT_Fields->RecNo();
    MT_Fields->DisableControls();
    for (MT_Fields->First(); !MT_Fields->Eof(); MT_Fields->Next()) {
        MT_Fields->Edit();
        MT_Fields->FieldByName(QStringLiteral("Ch"))->SetAsBoolean(on);
        MT_Fields->Post();
    }
    if (at > 0) MT_Fields->SetRecNo(at);
    MT_Fields->EnableControls();
}

void TFrmSettingsTypeVariable::LabelLinkRefreshFieldsClick()
{
    // 1.
    const QString word = EDataType->text();
    if (word.trimmed().isEmpty()) UFunc::ShowError(QStringLiteral("Data type is empty"));
    // 2.
    MT_Fields->EmptyTable();
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    MT_Fields->DisableControls();
    const auto restore = qScopeGuard([this, cursor] {
        MT_Fields->EnableControls();
        if (!MT_Fields->IsEmpty()) MT_Fields->First();
        UpdateCommentColumn();
        vcl::SetScreenCursor(cursor);
    });
    QCoreApplication::processEvents();
    // 3.
    QString owner, name, sub, link;
    const TObjectTypeIg kind =
        UObjectsOperations::GetObjectTypeFromInputWord(word, word, 1, owner, name, sub, link, true, nullptr);
    // A column the view lacks reads as empty: ALL_TYPE_ATTRS has no CHAR_LENGTH.
    const auto text = [](dac::TOraQuery* q, const char* field) {
        const db::TField* f = q->FindField(QLatin1String(field));
        return f ? f->AsString() : QString();
    };
    const auto add = [this](const QString& column, const QString& type, const QString& comment) {
        MT_Fields->Append();
        MT_Fields->FieldByName(QStringLiteral("Ch"))->SetAsBoolean(true);
        MT_Fields->FieldByName(QStringLiteral("ColName"))->SetAsString(UFunc::AnsiLowerCaseForObjName(column));
        MT_Fields->FieldByName(QStringLiteral("DataType"))->SetAsString(type.toLower());
        MT_Fields->FieldByName(QStringLiteral("Comment"))->SetAsString(comment);
        MT_Fields->Post();
    };
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    switch (kind) {
    // 4.
    case igTable:
    case igIndOrgTable:
    case igPartitionedTable:
    case igPartitionedIndOrgTable:
    case igView:
    case igMaterialized_View:
        q->SetSQL(DM->TS->TextsCollection()->GetText(QStringLiteral("GetColumnsForAutoSubstitution")));
        q->ParamByName(QStringLiteral("o"))->SetAsString(owner);
        q->ParamByName(QStringLiteral("n"))->SetAsString(name);
        q->Open();
        for (; !q->Eof(); q->Next())
            add(text(q, "column_name"),
                UFunc::GetFieldTypeLabel(text(q, "DATA_TYPE"), text(q, "DATA_PRECISION"), text(q, "DATA_SCALE"),
                                         text(q, "CHAR_COL_DECL_LENGTH"), text(q, "DATA_LENGTH"), text(q, "CHAR_USED"),
                                         text(q, "CHAR_LENGTH")),
                text(q, "comments"));
        q->Close();
        break;
    // 5.
    case igType:
    case igType_Header:
    case igVarTypeVariable:
        q->SetSQL(QStringLiteral("select * from sys.all_type_attrs where owner=:o and type_name=:n order by attr_name"));
        q->ParamByName(QStringLiteral("o"))->SetAsString(owner);
        q->ParamByName(QStringLiteral("n"))->SetAsString(name);
        q->Open();
        for (; !q->Eof(); q->Next())
            add(text(q, "attr_name"),
                UFunc::GetFieldTypeLabel(text(q, "attr_type_name"), text(q, "PRECISION"), text(q, "SCALE"), text(q, "LENGTH"),
                                         text(q, "LENGTH"), text(q, "CHAR_USED"), text(q, "CHAR_LENGTH")),
                QString());
        q->Close();
        break;
    // 6.
    default: UFunc::ShowError(QStringLiteral("Data type of object is unknown"));
    }
}

void TFrmSettingsTypeVariable::UpdateCommentColumn()
{
    // The comment column shows only when some field has one.
    bool any = false;
    for (int row = 0; row < MT_Fields->ViewRowCount() && !any; ++row)
        any = !MT_Fields->RowValue(row, MT_Fields->FieldByName(QStringLiteral("Comment"))).toString().isEmpty();
    if (grid::TColumnEh* c = DBGridFields->FindFieldColumn(QStringLiteral("Comment"))) c->SetVisible(any);
}

void TFrmSettingsTypeVariable::bOKClick()
{
    // 1.
    if (MT_Fields->State() == db::dsEdit || MT_Fields->State() == db::dsInsert) MT_Fields->Post();
    if (CBType->currentIndex() < 0) {
        CBType->setFocus();
        UFunc::ShowError(QStringLiteral("Please select type of variable"));
    }
    // 2.
    const QString settings = SettingsText();
    if (pMTVars) {
        // 3. The row is found again by its ID whatever happens; the table's checks and grids wait.
        db::TMemTableEh* vars = pMTVars;
        if (vars->State() == db::dsEdit || vars->State() == db::dsInsert) vars->Post();
        const QVariant id = vars->FieldByName(QStringLiteral("ID"))->Value();
        const db::TDataSet::TDataSetNotifyEvent beforePost = vars->BeforePost;
        vars->BeforePost = nullptr;
        vars->DisableControls();
        const auto restore = qScopeGuard([vars, id, beforePost] {
            if (vars->State() == db::dsEdit || vars->State() == db::dsInsert) vars->Cancel();
            vars->Locate(QStringLiteral("ID"), id);
            vars->BeforePost = beforePost;
            vars->EnableControls();
        });
        // 4.
        vars->Edit();
        vars->FieldByName(QStringLiteral("ExtVarSettings"))->SetAsString(settings);
        vars->Post();
        // 5.
        while (!id.isNull() && vars->Locate(QStringLiteral("Parent_ID"), id)) vars->Delete();
        // 6.
        const QString type = CBType->currentText();
        if ((type == kRowType || type == kType) && !id.isNull()) {
            QStringList fields;
            for (MT_Fields->First(); !MT_Fields->Eof(); MT_Fields->Next())
                if (MT_Fields->FieldByName(QStringLiteral("Ch"))->AsBoolean())
                    fields << MT_Fields->FieldByName(QStringLiteral("ColName"))->AsString();
            for (const QString& field : fields) {
                vars->Append();
                vars->FieldByName(QStringLiteral("Parent_ID"))->SetValue(id);
                vars->FieldByName(QStringLiteral("VarName"))->SetAsString(EVariableName->text() + u'.' + field);
                vars->FieldByName(QStringLiteral("CheckedVar"))->SetAsBoolean(true);
                vars->Post();
            }
        }
    }
    // 7.
    accept();
}

namespace UFrmSettingsTypeVariable {

bool ShowFrmSettingsTypeVariable(db::TMemTableEh* MTVars, TTWVariableType VarType, const QString& DataType)
{
    // 1.
    const std::unique_ptr<TFrmSettingsTypeVariable> dlg(new TFrmSettingsTypeVariable(UMainWindow::Form() ? static_cast<QWidget*>(UMainWindow::Form()) : nullptr));
    dlg->pMTVars = MTVars;
    // 2.
    dlg->EVariableName->setText(MTVars->FieldByName(QStringLiteral("VarName"))->AsString());
    dlg->EDataType->setText(DataType);
    // 3.
    const QString settings = MTVars->FieldByName(QStringLiteral("ExtVarSettings"))->AsString();
    if (!settings.isEmpty()) {
        dlg->ReadFromFieldExtVarSettings(settings);
    } else {
        switch (VarType) {
        case vtCollection: dlg->CBType->setCurrentText(kCollection); break;
        case vtType: dlg->CBType->setCurrentText(kType); break;
        case vtRowType: dlg->CBType->setCurrentText(kRowType); break;
        default: break;
        }
    }
    // 4.
    dlg->CBTypeChange();
    dlg->CBCollectionItemsTypeChange();
    return vcl::UI().ExecDialog(dlg.get()) == vcl::mrOk;
}

bool GetCollectionSettings(const QString& Text, TCollectionSettings& Settings)
{
    if (Text.isEmpty()) return false;
    bool result = false;
    ForEachSetting(Text, [&](const QString& key, const QString& value) {
        bool ok = false;
        if (key == QLatin1String("Type")) {
            result = value == kCollection;
        } else if (key == QLatin1String("CollectionItemsType")) {
            const int i = value.toInt(&ok);
            Settings.ColType = !ok ? ctAll : i >= 0 && i <= 3 ? TColType(i) : ctMinMax;
        } else if (key == QLatin1String("CollectionN")) {
            const int n = value.toInt(&ok);
            Settings.sItem = ok ? n : 0;
        } else if (key == QLatin1String("CollectionM")) {
            const int n = value.toInt(&ok);
            Settings.eItem = ok ? n : 0;
        } else if (key == QLatin1String("ChBoxCollectionCount")) {
            Settings.ACount = value == QLatin1String("1");
        } else if (key == QLatin1String("ChBoxCollectionShowOnlyExistingItems")) {
            Settings.ShowOnlyExistingItems = value == QLatin1String("1");
        }
    });
    return result;
}

} // namespace UFrmSettingsTypeVariable
