/*
 * Keeps an ordered, tickable list of data type names in a memory table, lets the user edit it in a
 * modal dialog, and saves it as XML when the user presses OK. The constructor builds the table and
 * loads it, so the ticked names can be read before the dialog has ever been shown; the grid and
 * buttons follow at the first show. Edits go straight into the shared table, which is why Cancel
 * has to reload it. The NPP field carries the order: loading sorts by it and the Up and Down
 * buttons swap its values between two rows.
 */
#include "editors/UFrmVisibleDataTypesList.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

TFrmVisibleDataTypesList* FrmVisibleDataTypesList = nullptr;

namespace {

// One default row; Visible is the starting state of its tick.
struct TBuiltInType {
    int Id;
    const char* Name;
    bool Visible;
};

// The order of the lines here gives the starting positions, whatever the Id says: float has Id 20
// but stands seventh, so it gets NPP 7. Moving a line moves the type in the default list.
const TBuiltInType kBuiltIn[] = {
    {1, "binary_double", false},
    {2, "binary_float", false},
    {3, "blob", true},
    {4, "clob", true},
    {5, "char()", true},
    {6, "date", true},
    {20, "float", false},
    {19, "integer", true},
    {7, "interval day to second", false},
    {8, "interval year to month", false},
    {9, "long", true},
    {10, "long raw", true},
    {11, "nclob", true},
    {12, "number", true},
    {13, "nvarchar2()", true},
    {14, "raw()", true},
    {15, "timestamp", true},
    {16, "timestamp with local time zone", false},
    {17, "timestamp with time zone", false},
    {18, "varchar2()", true},
    {19, "xmltype", true},
};

// The position field. It is named in the field definitions, in the sort order and in the swap, and
// these must agree.
const QString kNPP = QStringLiteral("NPP");

// True while a record is open, whether changed or new. Callers test it before Post or Cancel,
// which only make sense for an open record.
bool Editing(db::TDataSet* t)
{
    return t->State() == db::dsEdit || t->State() == db::dsInsert;
}

} // namespace

TFrmVisibleDataTypesList::TFrmVisibleDataTypesList(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmVisibleDataTypesList"));
    setWindowTitle(QStringLiteral("Visible data types list"));
    resize(341, 494);
    MT_ColumnTypes = new db::TMemTableEh(this);
    MT_ColumnTypes->setObjectName(QStringLiteral("MT_ColumnTypes"));
    MT_ColumnTypes->FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
    MT_ColumnTypes->FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 50);
    MT_ColumnTypes->FieldDefs().Add(QStringLiteral("CH"), db::ftBoolean);
    MT_ColumnTypes->FieldDefs().Add(kNPP, db::ftInteger);
    MT_ColumnTypes->CreateDataSet();
    // A new row starts ticked with position 0, which sorts before the built-in rows, as they are
    // numbered from 1. Two added rows share the 0 until SwapWithNeighbour numbers the list anew.
    MT_ColumnTypes->OnNewRecord = [](db::TDataSet* t) {
        t->FieldByName(kNPP)->SetAsInteger(0);
        t->FieldByName(QStringLiteral("CH"))->SetAsBoolean(true);
    };
    // Names are stored without outer blanks. The field is written only when trimming changes it.
    MT_ColumnTypes->BeforePost = [](db::TDataSet* t) {
        db::TField* name = t->FieldByName(QStringLiteral("NAME"));
        if (name->AsString() != name->AsString().trimmed()) name->SetAsString(name->AsString().trimmed());
    };
    DSColumnTypes = new db::TDataSource(this);
    DSColumnTypes->SetDataSet(MT_ColumnTypes);
    // Connected before the first load, so state changes can arrive while the tool bar does not
    // exist yet; DSColumnTypesStateChange allows for that.
    connect(DSColumnTypes, &db::TDataSource::OnStateChange, this, [this] { DSColumnTypesStateChange(); });
    LoadTableDataTypesFromIni();
}

TFrmVisibleDataTypesList::~TFrmVisibleDataTypesList()
{
    // Clears the global pointer only if it names this object, so that ShowVisibleDataTypesList
    // makes a new dialog instead of using a destroyed one.
    if (FrmVisibleDataTypesList == this) FrmVisibleDataTypesList = nullptr;
}

QString TFrmVisibleDataTypesList::FileName()
{
    return QDir(UFunc::GetProgramSettingsDir()).filePath(QStringLiteral("VisibleTableDataTypes.xml"));
}

void TFrmVisibleDataTypesList::FillBuiltIn()
{
    MT_ColumnTypes->ReplaceRecords([this] {
        int npp = 0;
        // The values follow the order of the field definitions: ID, NAME, CH, NPP. A field added
        // or moved there must be matched here.
        for (const TBuiltInType& t : kBuiltIn) MT_ColumnTypes->AppendRecord({t.Id, QLatin1String(t.Name), t.Visible, ++npp});
    });
}

void TFrmVisibleDataTypesList::LoadTableDataTypesFromIni()
{
    db::TMemTableEh* t = MT_ColumnTypes;
    // An open record belongs to the rows about to be replaced, so it is dropped rather than
    // posted.
    if (Editing(t)) t->Cancel();
    t->DisableControls();
    // Sorting is off while rows are replaced and comes back once, after the last load step.
    t->SetSortOrder(QString());
    // Until the file was written (or when it is damaged) the built-in rows are the list.
    FillBuiltIn();
    QString file;
    try {
        file = FileName();
    } catch (const rtl::Exception&) {
        // A settings folder that cannot be made is reported once by the start-up; the built-in
        // rows serve meanwhile.
    }
    if (!file.isEmpty() && QFile::exists(file)) {
        try {
            TMemTableEhHelper::LoadSettingsFromXMLFile(t, file);
        } catch (const rtl::Exception& e) {
            // The error is shown and the method goes on, so the sort order and the controls are
            // restored on this path too.
            UFunc::ShowErrorMsg(e.Message());
        }
    }
    t->SetSortOrder(kNPP);
    t->First();
    t->EnableControls();
}

// Walks the view rows, which loading left sorted by NPP, so the result follows the order the user
// set. With the built-in rows it starts blob, clob, char(), date, integer: binary_double,
// binary_float and float are not ticked. Afterwards the table stands on its first row.
void TFrmVisibleDataTypesList::LoadTableDataTypes(QStringList& s)
{
    s.clear();
    db::TMemTableEh* t = MT_ColumnTypes;
    db::TField* name = t->FieldByName(QStringLiteral("NAME"));
    db::TField* ch = t->FieldByName(QStringLiteral("CH"));
    for (int r = 0; r < t->ViewRowCount(); ++r)
        if (t->RowValue(r, ch).toBool()) s << t->RowText(r, name, false);
    t->First();
}

void TFrmVisibleDataTypesList::btnOkClick()
{
    db::TMemTableEh* t = MT_ColumnTypes;
    try {
        // Posts the record still being typed, so that it is checked for a name and saved with the
        // rest.
        if (Editing(t)) t->Post();
        // A row without a name is no type.
        t->DisableControls();
        // Runs from the last row up, because a deletion shifts only the rows below it, and those
        // were already checked.
        for (int r = t->ViewRowCount() - 1; r >= 0; --r) {
            if (!t->RowText(r, t->FieldByName(QStringLiteral("NAME")), false).trimmed().isEmpty()) continue;
            t->MoveToRow(r);
            t->Delete();
        }
        t->First();
        t->EnableControls();
        TMemTableEhHelper::SaveToXMLFile(t, FileName());
    } catch (const rtl::Exception& e) {
        // The exception may come from Post, before the controls were disabled, or from the
        // deletions, after it; the test keeps the calls paired in both cases.
        if (t->ControlsDisabled()) t->EnableControls();
        UFunc::ShowErrorMsg(e.Message());
        // Leaves the dialog open with the rows still in memory, so the user can try again.
        return;
    }
    done(vcl::mrOk);
}

void TFrmVisibleDataTypesList::btnCancelClick()
{
    // The dialog object outlives its closing, so without this reload the abandoned edits would
    // show up next time and in LoadTableDataTypes.
    LoadTableDataTypesFromIni();
    done(vcl::mrCancel);
}

// btnCancelClick ends in done(), not in reject(), so this does not call itself.
void TFrmVisibleDataTypesList::reject()
{
    btnCancelClick();
}

void TFrmVisibleDataTypesList::SwapWithNeighbour(int Step)
{
    db::TMemTableEh* t = MT_ColumnTypes;
    // Posting may move the row within the sorted view, so the current row is read only afterwards.
    if (Editing(t)) t->Post();
    const int row = t->CurrentRow();
    const int other = row + Step;
    // An empty list, the first row going up and the last row going down end here, before the
    // controls are disabled.
    if (row < 0 || other < 0 || other >= t->ViewRowCount()) return;
    db::TField* npp = t->FieldByName(kNPP);
    // Rows are held by bookmark from here on, because each Post of a changed NPP can move them in
    // the view.
    const db::TBookmark moved = t->GetBookmark();
    t->DisableControls();
    // Repeated positions are numbered anew first, so that the two rows have positions to swap.
    QSet<int> seen;
    bool repeats = false;
    for (int r = 0; r < t->ViewRowCount() && !repeats; ++r) {
        const int v = t->RowValue(r, npp).toInt();
        repeats = seen.contains(v);
        seen.insert(v);
    }
    if (repeats) {
        // The order on screen is recorded before sorting is switched off. Positions 0, 0, 1, 2
        // become 1, 2, 3, 4 in that same order.
        std::vector<db::TBookmark> order;
        for (int r = 0; r < t->ViewRowCount(); ++r) order.push_back(t->RowBookmark(r));
        // With sorting on, each Post below could move rows in the middle of the renumbering.
        t->SetSortOrder(QString());
        int n = 0;
        for (const db::TBookmark& bm : order) {
            t->GotoBookmark(bm);
            t->Edit();
            npp->SetAsInteger(++n);
            t->Post();
        }
        t->SetSortOrder(kNPP);
    }
    t->GotoBookmark(moved);
    // Looked up after any renumbering, from where the moved row stands now.
    const db::TBookmark neighbour = t->RowBookmark(t->CurrentRow() + Step);
    // Both values are read before either is overwritten. Moving down from 3 past a neighbour at 4,
    // the neighbour gets 3 and the moved row 4.
    const int mine = npp->AsInteger();
    t->GotoBookmark(neighbour);
    const int theirs = npp->AsInteger();
    t->Edit();
    npp->SetAsInteger(mine);
    t->Post();
    t->GotoBookmark(moved);
    t->Edit();
    npp->SetAsInteger(theirs);
    t->Post();
    // The moved row stays current, so repeated clicks carry the same row further.
    t->GotoBookmark(moved);
    t->EnableControls();
}

void TFrmVisibleDataTypesList::tbUpClick()
{
    SwapWithNeighbour(-1);
}

void TFrmVisibleDataTypesList::tbDownClick()
{
    SwapWithNeighbour(+1);
}

void TFrmVisibleDataTypesList::tbAddClick()
{
    // The new record stays open until it is posted or cancelled; OK posts it as well.
    MT_ColumnTypes->Insert();
}

void TFrmVisibleDataTypesList::tbDelClick()
{
    if (MT_ColumnTypes->IsEmpty()) return;
    if (!UFunc::UserQ(QStringLiteral("Do you really want to delete selected record(s)?"))) return;
    // Changes only the table in memory; the file keeps the row until OK, and Cancel brings it
    // back.
    MT_ColumnTypes->Delete();
}

void TFrmVisibleDataTypesList::tbPostRecordClick()
{
    if (Editing(MT_ColumnTypes)) MT_ColumnTypes->Post();
}

void TFrmVisibleDataTypesList::tbCancelRecordClick()
{
    if (Editing(MT_ColumnTypes)) MT_ColumnTypes->Cancel();
}

void TFrmVisibleDataTypesList::DSColumnTypesStateChange()
{
    // Without a tool bar there is nothing to enable. BuildControls calls this again once the
    // buttons exist.
    if (!tbPostRecord) return;
    const bool editing = Editing(MT_ColumnTypes);
    tbPostRecord->setEnabled(editing);
    tbCancelRecord->setEnabled(editing);
}

void TFrmVisibleDataTypesList::BuildControls()
{
    // Called at each show, but builds only once.
    if (DBGridColumnTypes) return;
    auto* box = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    DBGridColumnTypes = new grid::TDBGridEh(this);
    DBGridColumnTypes->setObjectName(QStringLiteral("DBGridColumnTypes"));
    UPreferences::LoadGridPreferences(DBGridColumnTypes);
    DBGridColumnTypes->SetDataSource(DSColumnTypes);
    grid::TColumnEh* ch = DBGridColumnTypes->Columns().Add();
    ch->SetFieldName(QStringLiteral("CH"));
    ch->Title().SetCaption(QStringLiteral("Visible"));
    ch->SetCheckboxes(true);
    ch->SetWidth(50);
    grid::TColumnEh* name = DBGridColumnTypes->Columns().Add();
    name->SetFieldName(QStringLiteral("NAME"));
    name->Title().SetCaption(QStringLiteral("Data types"));
    name->SetWidth(220);
    row->addWidget(DBGridColumnTypes, 1);
    ToolBarTypes = new QToolBar(this);
    ToolBarTypes->setObjectName(QStringLiteral("ToolBarTypes"));
    ToolBarTypes->setOrientation(Qt::Vertical);
    // Makes one button and ties it to its handler; the object name is the same as the member's.
    const auto action = [this](const char* name, const QString& caption, const QString& hint, void (TFrmVisibleDataTypesList::*slot)()) {
        QAction* a = ToolBarTypes->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    tbUp = action("tbUp", QStringLiteral("Up"), QStringLiteral("Up"), &TFrmVisibleDataTypesList::tbUpClick);
    tbDown = action("tbDown", QStringLiteral("Down"), QStringLiteral("Down"), &TFrmVisibleDataTypesList::tbDownClick);
    ToolBarTypes->addSeparator();
    tbAdd = action("tbAdd", QStringLiteral("Add"), QStringLiteral("Add"), &TFrmVisibleDataTypesList::tbAddClick);
    tbDel = action("tbDel", QStringLiteral("Del"), QStringLiteral("Del"), &TFrmVisibleDataTypesList::tbDelClick);
    tbPostRecord = action("tbPostRecord", QStringLiteral("Post Record"), QStringLiteral("Post record"),
                          &TFrmVisibleDataTypesList::tbPostRecordClick);
    tbCancelRecord = action("tbCancelRecord", QStringLiteral("Cancel Record"), QStringLiteral("Cancel change record"),
                            &TFrmVisibleDataTypesList::tbCancelRecordClick);
    row->addWidget(ToolBarTypes);
    box->addLayout(row, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps Cancel from becoming the default button when it has the focus, so OK keeps that role.
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    box->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TFrmVisibleDataTypesList::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmVisibleDataTypesList::btnCancelClick);
    DSColumnTypesStateChange();
}

void TFrmVisibleDataTypesList::showEvent(QShowEvent* e)
{
    // Comes before the centring, which needs the window's geometry, and before the base class
    // handles the show.
    BuildControls();
    DSColumnTypesStateChange();
    if (QMainWindow* main = UMainWindow::Form(); main && main->isVisible()) {
        QRect r = frameGeometry();
        // The frame's rectangle is used, since move() places the window by its frame corner.
        r.moveCenter(main->frameGeometry().center());
        move(r.topLeft());
    }
    TBaseForm::showEvent(e);
}

namespace UFrmVisibleDataTypesList {

bool ShowVisibleDataTypesList()
{
    // Made once without an owner and kept, so later calls show the same list.
    if (!FrmVisibleDataTypesList) FrmVisibleDataTypesList = new TFrmVisibleDataTypesList();
    return vcl::UI().ExecDialog(FrmVisibleDataTypesList) == vcl::mrOk;
}

} // namespace UFrmVisibleDataTypesList
