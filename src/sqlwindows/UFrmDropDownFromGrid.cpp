#include "sqlwindows/UFrmDropDownFromGrid.h"

#include <QBoxLayout>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"

namespace {

// The kinds a list can show as text; the layer's exact numbers and time stamps among them.
bool IsScalarType(db::TFieldType t)
{
    switch (t) {
    case db::ftString: case db::ftFixedChar: case db::ftWideString: case db::ftFixedWideChar:
    case db::ftSmallint: case db::ftInteger: case db::ftWord: case db::ftLargeint: case db::ftAutoInc:
    case db::ftLongWord: case db::ftShortint: case db::ftByte:
    case db::ftFloat: case db::ftCurrency: case db::ftBCD: case db::ftFMTBcd: case db::ftExtended:
    case db::ftSingle: case db::ftOraNumber:
    case db::ftDate: case db::ftTime: case db::ftDateTime: case db::ftTimeStamp: case db::ftOraTimeStamp:
    case db::ftOraTimeStampTZ: case db::ftTimeStampOffset:
    case db::ftGuid: case db::ftBoolean:
        return true;
    default: return false;
    }
}

constexpr int MaxColumnWidth = 300;
// Rows spread over the parent rows that the widths are fitted from, beside those shown.
constexpr int FitSampleRows = 100;

} // namespace

TFrmDropDownFromGrid::TFrmDropDownFromGrid(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("FrmDropDownFromGrid"));
    setFrameShape(QFrame::Box);
    resize(500, 260);
    MT_DS_DD = new db::TMemTableEh(this);
    DS_DS_DD = new db::TDataSource(this);
    DS_DS_DD->SetDataSet(MT_DS_DD);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    DBGridEhDropDown = new grid::TDBGridEh(this);
    DBGridEhDropDown->setObjectName(QStringLiteral("DBGridEhDropDown"));
    DBGridEhDropDown->SetOptions(grid::dgTitles | grid::dgIndicator | grid::dgColumnResize | grid::dgColLines
                                 | grid::dgRowLines | grid::dgRowSelect | grid::dgAlwaysShowSelection);
    DBGridEhDropDown->SetFlat(true);
    DBGridEhDropDown->SetReadOnly(true);
    DBGridEhDropDown->SearchPanel().SetVisible(true);
    DBGridEhDropDown->SetDataSource(DS_DS_DD);
    DBGridEhDropDown->installEventFilter(this);
    DBGridEhDropDown->viewport()->installEventFilter(this);
    box->addWidget(DBGridEhDropDown);
}

TFrmDropDownFromGrid::~TFrmDropDownFromGrid() = default;

void TFrmDropDownFromGrid::LoadDataSet(db::TDataSet* Source)
{
    MT_DS_DD->Close();
    MT_DS_DD->ClearFields();
    MT_DS_DD->FieldDefs().Clear();
    for (db::TField* f : Source->Fields())
        MT_DS_DD->FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
    MT_DS_DD->CreateDataSet();
    MT_DS_DD->LoadFromDataSet(Source);

    grid::TDBGridEh* g = DBGridEhDropDown;
    const grid::TDBGridColumnsEh& cols = g->Columns();
    // A column stays when it is of a scalar type and shows a text in some row.
    std::vector<char> empty(size_t(cols.Count()), 1);
    std::vector<db::TField*> fields(size_t(cols.Count()), nullptr);
    for (int c = 0; c < cols.Count(); ++c) {
        db::TField* f = cols[c]->Field();
        if (!f || !IsScalarType(f->DataType())) cols[c]->SetVisible(false);
        else fields[size_t(c)] = f;
    }
    const int rows = MT_DS_DD->ViewRowCount();
    for (int c = 0; c < cols.Count(); ++c) {
        if (!fields[size_t(c)]) continue;
        for (int r = 0; r < rows && empty[size_t(c)]; ++r)
            if (!MT_DS_DD->RowText(r, fields[size_t(c)]).isEmpty()) empty[size_t(c)] = 0;
    }
    MT_DS_DD->First();
    // The shown columns fit the rows the list shows and a sample spread over the rest, as a
    // result grid's do: measuring every cell's text is what costs.
    const std::vector<int> sample = g->SampleRows(FitSampleRows);
    g->BeginUpdate();
    for (int c = 0; c < cols.Count(); ++c) {
        if (!cols[c]->Visible()) continue;
        if (empty[size_t(c)]) cols[c]->SetVisible(false);
        else cols[c]->SetWidth(std::min(cols[c]->ContentWidthOfRows(sample), MaxColumnWidth));
    }
    g->EndUpdate();
}

void TFrmDropDownFromGrid::CustomDropDownFormEhInitForm()
{
    if (KeyField && !KeyField->Text().isEmpty() && !KeyFieldNameOnDS.isEmpty()
        && MT_DS_DD->Locate(KeyFieldNameOnDS, KeyField->Value()))
        return;
    MT_DS_DD->First();
}

void TFrmDropDownFromGrid::SelectValue()
{
    if (KeyField && !MT_DS_DD->IsEmpty()) {
        db::TDataSet* ds = KeyField->DataSet();
        if (ds && ds->State() == db::dsBrowse) ds->Edit();
        KeyField->SetValue(MT_DS_DD->FieldByName(KeyFieldNameOnDS)->Value());
    }
    close();
}

void TFrmDropDownFromGrid::DropDown(const QPoint& globalBottomLeft)
{
    CustomDropDownFormEhInitForm();
    move(globalBottomLeft);
    show();
    DBGridEhDropDown->setFocus();
}

bool TFrmDropDownFromGrid::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            SelectValue();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick && watched == DBGridEhDropDown->viewport()) {
        SelectValue();
        return true;
    }
    return QFrame::eventFilter(watched, e);
}
