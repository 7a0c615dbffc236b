#include "sqlwindows/UFrmBindVariables.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/UFunc_Messages.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

TFrmBindVariables* FrmBindVariables = nullptr;

namespace {

const QString fName = QStringLiteral("Name");
const QString fValue = QStringLiteral("Value");
const QString fDataType = QStringLiteral("DataType");
const QString fType = QStringLiteral("Type");

enum TBindType { btAuto, btInteger, btLargeInt, btFloat, btDate, btDateTime, btString };
const QStringList kTypeNames = {QStringLiteral("Auto"),  QStringLiteral("Integer"),  QStringLiteral("LargeInt"),
                                QStringLiteral("Float"), QStringLiteral("Date"),     QStringLiteral("DateTime"),
                                QStringLiteral("String")};

bool IsNullText(const QString& value) { return value.isEmpty() || value.trimmed().toUpper() == QLatin1String("NULL"); }

QString RightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().unicode() <= u' ') s.chop(1);
    return s;
}

// The exact decimal of a number written with the program's separators.
bool ProgramDecimal(const QString& text, QString& canonical)
{
    double d = 0;
    if (!rtl::TryStrToFloat(text, d)) return false;
    QString s = text.trimmed();
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    if (fs.DecimalSeparator != u'.') {
        if (s.contains(u'.')) return false;
        s.replace(fs.DecimalSeparator, u'.');
    }
    return db::Decimal::Normalize(s, canonical);
}

// Puts a row's text into its query parameter by the chosen type.
void SetParamValue(dac::TOraParam* p, int type, const QString& value)
{
    p->SetDataType(db::ftUnknown);
    if (IsNullText(value)) {
        p->Clear();
    } else {
        switch (type) {
        case btInteger: { int v = 0; rtl::TryStrToInt(value.trimmed(), v); p->SetAsInteger(v); break; }
        case btLargeInt: { qint64 v = 0; rtl::TryStrToInt64(value.trimmed(), v); p->SetAsLargeInt(v); break; }
        case btFloat: { double v = 0; rtl::TryStrToFloat(value, v); p->SetAsFloat(v); break; }
        case btDate: {
            QDate d;
            rtl::TryStrToDate(value, d);
            p->SetAsDateTime(db::TCalendarValue::Carrier(d, QTime(0, 0)));
            break;
        }
        case btDateTime: { QDateTime dt; rtl::TryStrToDateTime(value, dt); p->SetAsDateTime(dt); break; }
        case btString: p->SetAsString(value); break;
        default:
            // A number goes as an exact decimal, so that long ids keep their digits.
            if (QString dec; ProgramDecimal(value, dec)) {
                p->SetDataType(db::ftFMTBcd);
                p->SetValue(dec);
            } else if (QDate date; rtl::TryStrToDate(value, date)) {
                p->SetAsDateTime(db::TCalendarValue::Carrier(date, QTime(0, 0)));
            } else if (QDateTime dt; rtl::TryStrToDateTime(value, dt)) {
                p->SetAsDateTime(dt);
            } else {
                p->SetAsString(value);
            }
        }
    }
    const db::TFieldType t = p->DataType();
    if (t == db::ftUnknown || t == db::ftString || t == db::ftWideString) {
        if (t == db::ftUnknown) p->SetDataType(db::ftString);
        p->SetSize(16777216);
    }
}

int TypeOfParam(const dac::TOraParam* p)
{
    switch (p->DataType()) {
    case db::ftString: case db::ftWideString: return btString;
    case db::ftInteger: case db::ftSmallint: case db::ftWord: return btInteger;
    case db::ftFloat: return btFloat;
    case db::ftDate: return btDate;
    case db::ftDateTime: return btDateTime;
    case db::ftLargeint: return btLargeInt;
    default: return btAuto;
    }
}

db::TMemTableEh* NewTable(QObject* owner, const char* name)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

grid::TDBGridEh* NewGrid(QWidget* parent, const char* name, db::TMemTableEh* table)
{
    auto* g = new grid::TDBGridEh(parent);
    g->setObjectName(QString::fromLatin1(name));
    auto* source = new db::TDataSource(g);
    source->SetDataSet(table);
    g->SetDataSource(source);
    return g;
}

} // namespace

TFrmBindVariables::TFrmBindVariables(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmBindVariables"));
    setWindowTitle(QStringLiteral("Bind params"));
    setWindowFlag(Qt::Tool);
    setMinimumSize(280, 240);
    resize(423, 290);

    MT_Parameters = NewTable(this, "MT_Parameters");
    MT_Parameters->FieldDefs().Add(fName, db::ftString, 1000);
    MT_Parameters->FieldDefs().Add(fValue, db::ftString, 4000);
    MT_Parameters->FieldDefs().Add(fDataType, db::ftInteger);
    MT_Parameters->CreateDataSet();
    MT_Macros = NewTable(this, "MT_Macros");
    MT_Macros->FieldDefs().Add(fName, db::ftString, 1000);
    MT_Macros->FieldDefs().Add(fValue, db::ftString, 4000);
    MT_Macros->CreateDataSet();
    MT_DataTypes = NewTable(this, "MT_DataTypes");
    MT_DataTypes->FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
    MT_DataTypes->FieldDefs().Add(fName, db::ftString, 20);
    MT_DataTypes->CreateDataSet();
    QStringList keys;
    for (int i = 0; i < kTypeNames.size(); ++i) {
        MT_DataTypes->Append();
        MT_DataTypes->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        MT_DataTypes->FieldByName(fName)->SetAsString(kTypeNames[i]);
        MT_DataTypes->Post();
        keys << QString::number(i);
    }
    MT_MemVariables = NewTable(this, "MT_MemVariables");
    MT_MemVariables->FieldDefs().Add(fType, db::ftInteger);
    MT_MemVariables->FieldDefs().Add(fName, db::ftString, 1000);
    MT_MemVariables->FieldDefs().Add(fValue, db::ftString, 4000);
    MT_MemVariables->CreateDataSet();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    SplitterParamMacros = new QSplitter(Qt::Vertical, this);
    SplitterParamMacros->setObjectName(QStringLiteral("SplitterParamMacros"));
    SplitterParamMacros->setChildrenCollapsible(false);
    layout->addWidget(SplitterParamMacros, 1);

    GBParameters = new QGroupBox(QStringLiteral("Parameters"), SplitterParamMacros);
    GBParameters->setObjectName(QStringLiteral("GBParameters"));
    DBGridParameters = NewGrid(GBParameters, "DBGridParameters", MT_Parameters);
    (new QVBoxLayout(GBParameters))->addWidget(DBGridParameters);
    GBMacros = new QGroupBox(QStringLiteral("Macroses"), SplitterParamMacros);
    GBMacros->setObjectName(QStringLiteral("GBMacros"));
    DBGridMacros = NewGrid(GBMacros, "DBGridMacros", MT_Macros);
    (new QVBoxLayout(GBMacros))->addWidget(DBGridMacros);

    auto addColumn = [](grid::TDBGridEh* g, const QString& field, const QString& title, int width, bool readOnly) {
        grid::TColumnEh* c = g->Columns().Add();
        c->SetFieldName(field);
        c->Title().SetCaption(title);
        c->SetWidth(width);
        c->SetReadOnly(readOnly);
        return c;
    };
    addColumn(DBGridParameters, fName, fName, 110, true);
    addColumn(DBGridParameters, fDataType, QStringLiteral("Data type"), 80, false)->SetLookupList(keys, kTypeNames);
    addColumn(DBGridParameters, fValue, fValue, 170, false);
    addColumn(DBGridMacros, fName, fName, 110, true);
    addColumn(DBGridMacros, fValue, fValue, 250, false);
    for (grid::TDBGridEh* g : {DBGridParameters, DBGridMacros}) {
        g->SetOptions(g->Options() | grid::dgEditing);
        g->installEventFilter(this);
    }

    PanelButtons = new QWidget(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(0, 4, 0, 0);
    btnClearAll = new QPushButton(QStringLiteral("Clear all"), PanelButtons);
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    btnOK = new QPushButton(QStringLiteral("OK"), PanelButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), PanelButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnClearAll, btnOK, btnCancel}) b->setAutoDefault(false);
    buttons->addWidget(btnClearAll);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addWidget(PanelButtons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { btnClearAllClick(); });

    MT_Parameters->AfterScroll = [this](db::TDataSet*) {
        if (isVisible()) FillPickList(MT_Parameters, DBGridParameters, 1);
    };
    MT_Macros->AfterScroll = [this](db::TDataSet*) {
        if (isVisible()) FillPickList(MT_Macros, DBGridMacros, 2);
    };
}

TFrmBindVariables::~TFrmBindVariables()
{
    if (FrmBindVariables == this) FrmBindVariables = nullptr;
}

void TFrmBindVariables::LoadPreferences()
{
    UPreferences::LoadGridPreferences(DBGridParameters);
    UPreferences::LoadGridPreferences(DBGridMacros);
}

QStringList TFrmBindVariables::RememberedValues(int type, const QString& name) const
{
    return FRemembered.value({type, name});
}

void TFrmBindVariables::RememberValue(int type, const QString& name, const QString& value)
{
    const QString trimmed = RightTrimmed(value);
    if (trimmed.isEmpty() || (type == 1 && trimmed.toUpper() == QLatin1String("NULL"))) return;
    QStringList& values = FRemembered[{type, name}];
    if (values.contains(value)) return;
    values << value;
    MT_MemVariables->Append();
    MT_MemVariables->FieldByName(fType)->SetAsInteger(type);
    MT_MemVariables->FieldByName(fName)->SetAsString(name);
    MT_MemVariables->FieldByName(fValue)->SetAsString(value);
    MT_MemVariables->Post();
}

void TFrmBindVariables::FillPickList(db::TMemTableEh* table, grid::TDBGridEh* grid, int type)
{
    if (grid::TColumnEh* c = grid->FindFieldColumn(fValue))
        c->SetPickList(table->IsEmpty() ? QStringList() : RememberedValues(type, table->FieldByName(fName)->AsString()));
}

bool TFrmBindVariables::CheckParamsValues()
{
    static const char* const kTexts[] = {"", " have no Integer value data type.", " have no LargeInt value data type.",
                                         " have no Float value data type.", " have no Date value data type.",
                                         " have no DateTime value data type."};
    const int rows = MT_Parameters->ViewRowCount();
    db::TField* n = MT_Parameters->FieldByName(fName);
    db::TField* v = MT_Parameters->FieldByName(fValue);
    db::TField* t = MT_Parameters->FieldByName(fDataType);
    for (int row = 0; row < rows; ++row) {
        const int type = MT_Parameters->RowValue(row, t).toInt();
        const QString value = MT_Parameters->RowValue(row, v).toString();
        bool ok = true;
        switch (type) {
        case btInteger: { int i = 0; ok = rtl::TryStrToInt(value.trimmed(), i); break; }
        case btLargeInt: { qint64 i = 0; ok = rtl::TryStrToInt64(value.trimmed(), i); break; }
        case btFloat: { double d = 0; ok = rtl::TryStrToFloat(value, d); break; }
        case btDate: { QDate d; ok = rtl::TryStrToDate(value, d); break; }
        case btDateTime: { QDateTime d; ok = rtl::TryStrToDateTime(value, d); break; }
        default: break;
        }
        if (!ok) {
            UFunc::ShowErrorMsg(QStringLiteral("Parameter ") + MT_Parameters->RowValue(row, n).toString()
                                + QString::fromLatin1(kTexts[type]));
            return false;
        }
    }
    return true;
}

void TFrmBindVariables::btnOKClick()
{
    for (db::TMemTableEh* t : {MT_Parameters, MT_Macros})
        if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
    if (CheckParamsValues()) done(vcl::mrOk);
}

void TFrmBindVariables::btnClearAllClick()
{
    for (db::TMemTableEh* t : {MT_Parameters, MT_Macros})
        if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Cancel();
    for (auto [t, value] : {std::pair{MT_Parameters, QStringLiteral("NULL")}, std::pair{MT_Macros, QString()}}) {
        const int recNo = t->RecNo();
        for (t->First(); !t->Eof(); t->Next()) {
            t->Edit();
            t->FieldByName(fValue)->SetAsString(value);
            t->Post();
        }
        if (recNo > 0) t->SetRecNo(recNo);
    }
}

void TFrmBindVariables::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    FillPickList(MT_Parameters, DBGridParameters, 1);
    FillPickList(MT_Macros, DBGridMacros, 2);
    grid::TDBGridEh* g = MT_Parameters->IsEmpty() ? DBGridMacros : DBGridParameters;
    g->setFocus();
    if (grid::TColumnEh* c = g->FindFieldColumn(fValue); c && g->model()->rowCount() > 0)
        g->setCurrentIndex(g->model()->index(0, g->ModelColumnOf(c)));
}

void TFrmBindVariables::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        done(vcl::mrCancel);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        btnOKClick();
        return;
    }
    TBaseForm::keyPressEvent(e);
}

bool TFrmBindVariables::eventFilter(QObject* watched, QEvent* e)
{
    // Enter in a grid posts the row being edited, or else presses OK.
    if (e->type() == QEvent::KeyPress && (watched == DBGridParameters || watched == DBGridMacros)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            db::TMemTableEh* t = watched == DBGridParameters ? MT_Parameters : MT_Macros;
            if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
            else btnOKClick();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, e);
}

void TFrmBindVariables::LayoutGroups(bool params, bool macros)
{
    GBParameters->setVisible(params);
    GBMacros->setVisible(macros);
    if (params && macros) {
        const int h = (height() - PanelButtons->sizeHint().height() - SplitterParamMacros->handleWidth()) / 2;
        SplitterParamMacros->setSizes({h, h});
    }
}

int BindVariablesOf(TFrmBindVariables* f, TFrmQuerySelectResult* page)
{
    dac::TOraQuery* q = page->ACustomSmartQuery;
    const int params = q->ParamCount();
    const int macros = q->Macros().Count();
    if (params == 0 && macros == 0) return 1;

    f->MT_Parameters->EmptyTable();
    f->MT_Macros->EmptyTable();
    for (int i = 0; i < params; ++i) {
        dac::TOraParam* p = q->Params().Items(i);
        const QString text = p->IsNull() ? QString() : p->AsString();
        f->MT_Parameters->Append();
        f->MT_Parameters->FieldByName(fName)->SetAsString(p->Name());
        f->MT_Parameters->FieldByName(fValue)->SetAsString(text.isEmpty() ? QStringLiteral("NULL") : text);
        f->MT_Parameters->FieldByName(fDataType)->SetAsInteger(text.isEmpty() ? int(btAuto) : TypeOfParam(p));
        f->MT_Parameters->Post();
    }
    for (int i = 0; i < macros; ++i) {
        dac::TMacro* m = q->Macros().Items(i);
        f->MT_Macros->Append();
        f->MT_Macros->FieldByName(fName)->SetAsString(m->Name());
        f->MT_Macros->FieldByName(fValue)->SetAsString(m->Value());
        f->MT_Macros->Post();
    }
    f->MT_Parameters->First();
    f->MT_Macros->First();
    f->LoadPreferences();
    f->LayoutGroups(params > 0, macros > 0);

    const int result = vcl::UI().ExecDialog(f);
    if (result != vcl::mrOk) return result;

    // The grids are not told of each row the values are read from.
    db::TMemTableEh* t = f->MT_Parameters;
    t->DisableControls();
    f->MT_Macros->DisableControls();
    const auto enable = qScopeGuard([f] {
        f->MT_Parameters->EnableControls();
        f->MT_Macros->EnableControls();
    });
    for (t->First(); !t->Eof(); t->Next()) {
        const QString name = t->FieldByName(fName)->AsString();
        const QString value = t->FieldByName(fValue)->AsString();
        if (dac::TOraParam* p = q->ParamByName(name)) SetParamValue(p, t->FieldByName(fDataType)->AsInteger(), value);
        f->RememberValue(1, name, value);
    }
    t = f->MT_Macros;
    for (t->First(); !t->Eof(); t->Next()) {
        const QString name = t->FieldByName(fName)->AsString();
        const QString value = t->FieldByName(fValue)->AsString();
        if (dac::TMacro* m = q->FindMacro(name)) m->SetValue(value);
        if (!value.trimmed().isEmpty()) f->RememberValue(2, name, value);
    }
    return 1;
}

namespace UFrmBindVariables {

int BindVariables(TFrmQuerySelectResult* page)
{
    if (!FrmBindVariables) FrmBindVariables = new TFrmBindVariables();
    return BindVariablesOf(FrmBindVariables, page);
}

} // namespace UFrmBindVariables
