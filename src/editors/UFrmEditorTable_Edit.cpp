// The table editor's editing of its lists: the tool bar of each page, the new rows' defaults,
// the rule that ties "deferrable" and "initially deferred", the cells' check boxes and pick
// lists (the referenced tables, their key columns, the grantees and the partitions read on
// entry), the column picker, the text editors, the storage dialog, the index sizes and the
// table name's menu.

#include "editors/UFrmEditorTable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFrmTextEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "editors/UFrmSelectColumns.h"
#include "editors/UFrmStorageParameters.h"
#include "editors/UFrmVisibleDataTypesList.h"
#include "editors/UTableParts.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"

namespace {

// FieldByName looks the field up by name on every call, so this suits one-off reads. Loops over
// many rows below keep the field pointer and use RowText instead.
QString Text(db::TDataSet* t, const char* field)
{
    return t->FieldByName(QLatin1String(field))->AsString();
}

void SetText(db::TDataSet* t, const char* field, const QString& v)
{
    t->FieldByName(QLatin1String(field))->SetAsString(v);
}

// True while the current row is open, whether as a changed row or as a new one. Handlers ask this
// to decide whether to Post before other code reads the rows, or to call Edit before writing a
// field.
bool Editing(db::TDataSet* t)
{
    return t->State() == db::dsEdit || t->State() == db::dsInsert;
}

// Calls the handler when its object gets the focus.
class TFocusInFilter : public QObject {
public:
    // The owner becomes the QObject parent, so the filter is deleted together with the editor, and
    // a handler that captures the editor does not outlive it.
    TFocusInFilter(QObject* owner, std::function<void()> handler) : QObject(owner), FHandler(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The handler runs before the widget itself sees the event, so a pick list it fills is
        // ready when the grid reacts to the focus.
        if (event->type() == QEvent::FocusIn) FHandler();
        // The base class returns false, which lets the focus event go on to the grid. Returning
        // true here would swallow it.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FHandler;
};

// The grid's column of the field, added (80 wide) when the grid has none; captioned when given.
grid::TColumnEh* AidColumn(grid::TDBGridEh* g, const char* field, const char* caption = nullptr)
{
    grid::TColumnEh* c = g->FindFieldColumn(QLatin1String(field));
    if (!c) {
        c = g->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->SetWidth(80);
    }
    // A null caption leaves the title alone. That is why a column can be captioned first and then
    // passed to EllipsisColumn, which gives no caption, without losing its title.
    if (caption) c->Title().SetCaption(QString::fromUtf8(caption));
    return c;
}

// The field's column as a check box of the two values.
void CheckColumn(grid::TDBGridEh* g, const char* field, const char* on, const char* off, const char* caption = nullptr)
{
    // The first value is the checked state, the second the unchecked one. The field keeps these
    // texts, so the code that compares "DEFERRABLE" or "ENABLED" works on the same values the box
    // writes.
    AidColumn(g, field, caption)->SetCheckboxKeys(QLatin1String(on), QLatin1String(off));
}

// The field's column with an ellipsis button running the handler.
grid::TColumnEh* EllipsisColumn(grid::TDBGridEh* g, const char* field, std::function<void()> handler)
{
    grid::TColumnEh* c = AidColumn(g, field);
    c->SetButtonStyle(grid::cbsEllipsis);
    // The column passed by the grid is dropped: the handlers work on the current row of their
    // dataset and know their field already.
    c->OnEditButtonClick = [handler](grid::TColumnEh*) { handler(); };
    return c;
}

// The starting list for the Type column. LoadColumnTypes works on a copy of it, so what the data
// types window changes there does not touch this constant.
const QStringList kDefaultColumnTypes{
    "binary_double", "binary_float", "blob", "clob", "char()", "date", "integer", "interval day to second", "interval year to month",
    "long", "long raw", "nclob", "number", "nvarchar2()", "raw()", "timestamp", "timestamp with local time zone",
    "timestamp with time zone", "varchar2()"};

} // namespace

// Builds the storage clause from one row, leaving out every part whose field is empty. With
// PCT_FREE 10, INI_TRANS 2 and MIN_EXTENTS 1 in an index row and the rest empty, the result is
// "pctfree 10 initrans 2 storage ( minextents 1 )". Partition rows name the extent fields
// MIN_EXTENT and MAX_EXTENT, index rows MIN_EXTENTS and MAX_EXTENTS, so the flag must match the
// dataset the row belongs to.
QString TFrmEditorTable::StorageText(db::TDataSet* Row, bool Partition)
{
    // Each field is looked up and read once: a load writes this text for every partition.
    const auto field = [Row](const char* f) { return Row->FieldByName(QLatin1String(f)); };
    const auto v = [&field](const char* f) { return field(f)->AsString(); };
    // The extent parts are gathered apart from the rest, so that the "storage ( )" wrapper is
    // written only when at least one of them has a value.
    QString s, extents;
    s.reserve(160);
    extents.reserve(100);
    if (const QString t = v("TABLESPACE_NAME"); !t.isEmpty()) s += QStringLiteral("tablespace ") + UFunc::AnsiLowerCaseForObjNameIgnoreCase(t);
    if (const QString t = v("PCT_FREE"); !t.isEmpty()) s += QStringLiteral(" pctfree ") + t;
    // The used percentage is read for partitions alone, in step with EditStorage, which opens and
    // writes that box only for a partition.
    if (Partition)
        if (const QString t = v("PCT_USED"); !t.isEmpty()) s += QStringLiteral(" pctused ") + t;
    if (const QString t = v("INI_TRANS"); !t.isEmpty()) s += QStringLiteral(" initrans ") + t;
    if (const QString t = v("MAX_TRANS"); !t.isEmpty()) s += QStringLiteral(" maxtrans ") + t;
    // A size is read as the number it is; only a text field is asked for its text.
    const auto filled = [](db::TField* f) { return f->DataType() == db::ftString ? !f->AsString().isEmpty() : !f->IsNull(); };
    // Both extent sizes are stored as byte counts and are turned into text by BytesToStr. A null
    // size adds nothing, which keeps "not given" apart from a size of zero.
    for (const auto& [name, word] : {std::pair{"INITIAL_EXTENT", " initial "}, std::pair{"NEXT_EXTENT", " next "}})
        if (db::TField* f = field(name); filled(f)) extents += QLatin1String(word) + UFunc::BytesToStr(f->AsLargeInt());
    if (const QString t = v(Partition ? "MIN_EXTENT" : "MIN_EXTENTS"); !t.isEmpty()) extents += QStringLiteral(" minextents ") + t;
    // The unlimited setting is held in the field as a number, so it is compared as text with
    // UnlimitedExtents and written as the word. Other values go into the clause as they are.
    if (const QString t = v(Partition ? "MAX_EXTENT" : "MAX_EXTENTS"); !t.isEmpty())
        extents += QStringLiteral(" maxextents ")
                   + (t == QString::number(TFrmStorageParameters::UnlimitedExtents) ? QStringLiteral("unlimited") : t);
    if (!extents.isEmpty()) s += QStringLiteral(" storage (") + extents + QStringLiteral(" )");
    // Most parts begin with a space, so a clause without a tablespace would otherwise start with
    // one.
    return s.trimmed();
}

// Turns a byte count into a short size for display. The tests are strict, so 1024 gives "1024 b",
// while 1536 is divided by 1024 and gives "1.5 KB" where the decimal separator is a point. Empty
// text stays empty, and text that is not a whole number comes back unchanged.
QString TFrmEditorTable::IndexSizeText(const QString& Bytes)
{
    if (Bytes.trimmed().isEmpty()) return QString();
    bool ok = false;
    const qint64 n = Bytes.trimmed().toLongLong(&ok);
    if (!ok) return Bytes;
    const auto scaled = [n](double unit, const char* name) {
        // Rounded to two places and printed with exactly two, so there is a decimal point in the
        // text. Cutting the trailing zeros therefore stops at that point: "10.00" becomes "10."
        // and then "10", and the zero of the ten survives.
        QString t = QString::number(std::round(double(n) / unit * 100.0) / 100.0, 'f', 2);
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
        // The local separator goes in last, because the cutting above looks for a plain point.
        t.replace(u'.', rtl::FormatSettings().DecimalSeparator);
        return t + u' ' + QLatin1String(name);
    };
    if (n > 1073741824) return scaled(1073741824.0, "GB");
    if (n > 1048576) return scaled(1048576.0, "MB");
    if (n > 1024) return scaled(1024.0, "KB");
    return QString::number(n) + QStringLiteral(" b");
}

// Change handler of both fields, for keys and checks alike. A constraint cannot be initially
// deferred without being deferrable, so the field the user has just changed wins and the other one
// is adjusted. Choosing "NOT DEFERRABLE" turns "DEFERRED" into "IMMEDIATE", and choosing
// "DEFERRED" turns "NOT DEFERRABLE" into "DEFERRABLE". The write may raise the same event for the
// other field, but then neither condition holds any more, so it ends there.
void TFrmEditorTable::SetDEFERRABLE_DEFERRED(db::TField* Sender)
{
    db::TDataSet* t = Sender->DataSet();
    if (Sender->FieldName() == QLatin1String("DEFERRABLE")) {
        if (Sender->AsString() == QLatin1String("NOT DEFERRABLE") && Text(t, "DEFERRED") == QLatin1String("DEFERRED"))
            SetText(t, "DEFERRED", QStringLiteral("IMMEDIATE"));
    } else if (Sender->AsString() == QLatin1String("DEFERRED") && Text(t, "DEFERRABLE") == QLatin1String("NOT DEFERRABLE")) {
        SetText(t, "DEFERRABLE", QStringLiteral("DEFERRABLE"));
    }
}

// Looks through the source rows first and then takes one of two ways to load them into MT_Keys.
// The result is true when the change events were held back during the load, and false when the
// rows went through the events. A null or closed source, or one without CONSTRAINT_TYPE, takes the
// second way.
bool TFrmEditorTable::LoadKeyRows(db::TDataSet* Source)
{
    // The events a loaded key row meets (see the new rows' events below) give it no more than
    // the new-row event's fixed defaults unless a row has no type (the event gives it one by
    // the row count) or is initially deferred without saying it is deferrable (the deferral's
    // change event makes it so). Without such rows the change events are held back, which lets
    // the rows be packed.
    static const TMemTableEhHelper::TNewRowDefaults defaults{{QStringLiteral("STATUS"), QStringLiteral("ENABLED")},
                                                             {QStringLiteral("DEFERRABLE"), QStringLiteral("NOT DEFERRABLE")},
                                                             {QStringLiteral("DEFERRED"), QStringLiteral("IMMEDIATE")}};
    const db::TField* type = Source && Source->Active() ? Source->FindField(QStringLiteral("CONSTRAINT_TYPE")) : nullptr;
    bool plain = type != nullptr;
    if (plain) {
        const db::TField* deferrable = Source->FindField(QStringLiteral("DEFERRABLE"));
        const db::TField* deferred = Source->FindField(QStringLiteral("DEFERRED"));
        // Walks the rows by index, without moving the source's cursor, and stops at the first row
        // that needs the events.
        for (int row = 0; plain; ++row) {
            // The source may still be fetching, so more rows are asked for until this index exists
            // or the source is exhausted. Without it, a row in a later batch would escape the
            // check.
            while (row >= Source->ViewRowCount() && !Source->IsFetchedAll())
                if (Source->FetchMore() == 0 && Source->IsFetchedAll()) break;
            if (row >= Source->ViewRowCount()) break;
            // A row without a type needs the new-row event, which picks "P" or "R" by the number
            // of rows already there.
            if (Source->RowValue(row, type).isNull()) plain = false;
            else if (deferred && Source->RowValue(row, deferred).toString().contains(QLatin1String("DEFERRED"), Qt::CaseInsensitive))
                plain = deferrable && Source->RowValue(row, deferrable).toString() == QLatin1String("DEFERRABLE");
        }
    }
    if (!plain) {
        TMemTableEhHelper::LoadFromDS(MT_Keys, Source);
        return false;
    }
    // Keeps each field together with the handler taken from it, so that they can be put back in
    // pairs after the load. The R_TABLE handler is held back as well; it would clear
    // RefColumnsMemory while rows are loading.
    std::vector<std::pair<db::TField*, std::function<void(db::TField*)>>> held;
    for (const char* name : {"DEFERRABLE", "DEFERRED", "R_TABLE"}) {
        db::TField* f = MT_Keys->FieldByName(QLatin1String(name));
        held.emplace_back(f, std::exchange(f->OnChange, nullptr));
    }
    // Restores the handlers on every way out, including an exception from the load. If they stayed
    // off, later edits would no longer keep the two deferral fields in step or forget the key
    // columns of a changed table.
    auto back = qScopeGuard([&held] {
        for (auto& [field, handler] : held) field->OnChange = std::move(handler);
    });
    TMemTableEhHelper::LoadFromDS(MT_Keys, Source, defaults);
    return true;
}

// The lists follow the Apply button: they can be edited while it is enabled and the editor is not
// read-only. ApplyListsEditing takes this answer and spreads it over datasets and actions.
bool TFrmEditorTable::ListsEditable() const
{
    return bApply->isEnabled() && !bReanOnly;
}

// Starts from the constant list and lets the data types window, if it exists, adjust the copy. It
// runs when the editing is built and again after the Setup dialog is confirmed, so it has to
// replace the pick list as a whole rather than add to it.
void TFrmEditorTable::LoadColumnTypes()
{
    QStringList types = kDefaultColumnTypes;
    if (FrmVisibleDataTypesList) FrmVisibleDataTypesList->LoadTableDataTypes(types);
    if (grid::TColumnEh* c = DBGridColumns->FindFieldColumn(QStringLiteral("Type"))) c->SetPickList(types);
}

QToolBar* TFrmEditorTable::AddGridBar(grid::TDBGridEh* Grid, const char* Name)
{
    auto* tb = new QToolBar(Grid->parentWidget());
    tb->setObjectName(QLatin1String(Name));
    // Index 0 puts the bar above the grid. This depends on the grid's parent having a vertical box
    // layout; with another layout the bar is created but not placed in it.
    if (auto* l = qobject_cast<QVBoxLayout*>(Grid->parentWidget()->layout())) l->insertWidget(0, tb);
    return tb;
}

// Creates a named action on the bar and runs the handler when it is triggered. An empty hint falls
// back to the caption as the tool tip.
QAction* TFrmEditorTable::AddBarAction(QToolBar* Bar, const char* Name, const QString& Caption, const QString& Hint,
                                       std::function<void()> Handler)
{
    QAction* a = Bar->addAction(Caption);
    a->setObjectName(QLatin1String(Name));
    a->setToolTip(Hint.isEmpty() ? Caption : Hint);
    // The lambda drops the checked flag that the signal carries. Having the editor as the context
    // object ends the connection when the editor is destroyed.
    connect(a, &QAction::triggered, this, [Handler] { Handler(); });
    return a;
}

// Returns a handler that asks the grid for its dataset at the time of the click. Insert opens the
// row, and its starting values come from the dataset's OnNewRecord event set in BuildEditing.
std::function<void()> TFrmEditorTable::RowAdder(grid::TDBGridEh* Grid)
{
    return [Grid] {
        db::TDataSet* t = Grid->DataSet();
        if (t->ReadOnly()) return;
        t->Insert();
        // Moving the focus lets the user type into the new row at once. On the privileges and
        // subpartitions grids it also sets off the focus filter that fills their pick lists.
        Grid->setFocus();
    };
}

std::function<void()> TFrmEditorTable::RowDeleter(grid::TDBGridEh* Grid)
{
    return [Grid] { TDBGridEhHelper::DeleteSelectedRecords(Grid); };
}

// The Columns page has its bar made here and not in WireListPage. ApplyListsEditing enables these
// two actions without checking that they exist, so this has to run before it.
void TFrmEditorTable::BuildColumnsBar()
{
    TBColumns = AddGridBar(DBGridColumns, "TBColumns");
    tbEditTableAddColumn = AddBarAction(TBColumns, "tbEditTableAddColumn", QStringLiteral("Add"), QStringLiteral("Add Column"), RowAdder(DBGridColumns));
    tbEditTableDelColumn = AddBarAction(TBColumns, "tbEditTableDelColumn", QStringLiteral("Del"), QStringLiteral("Drop Column"), RowDeleter(DBGridColumns));
}

// Gives one list page its tool bar, cell editors and menu, and then applies the states that were
// set before the page existed. The datasets' events are not set here but in BuildEditing, since
// rows can be loaded before their page is made.
void TFrmEditorTable::WireListPage(TListGrid Page)
{
    // The flag is set before the work starts, so a repeated call returns at once and no second bar
    // or menu is added. ApplyListsEditing reads the same flags to know which pages have actions.
    if (std::exchange(FListPageWired[Page], true)) return;
    grid::TDBGridEh* const grid = ListGrid(Page);
    // The grid's columns are given their editors, lists and states below: laid out once at the end.
    grid->Columns().BeginUpdate();
    // Covers an exception on the way, which would otherwise leave the columns in their update
    // state. On the normal path the guard is dismissed and EndUpdate is called by hand near the
    // end.
    auto laidOut = qScopeGuard([grid] { grid->Columns().EndUpdate(); });
    // The tool bar above the grid, its actions; the cells' aids.
    const auto bar = [this](grid::TDBGridEh* g, const char* name) { return AddGridBar(g, name); };
    const auto action = [this](QToolBar* tb, const char* name, const QString& caption, const QString& hint, std::function<void()> handler) {
        return AddBarAction(tb, name, caption, hint, std::move(handler));
    };
    const auto adder = [](grid::TDBGridEh* g) { return RowAdder(g); };
    const auto deleter = [](grid::TDBGridEh* g) { return RowDeleter(g); };
    const auto column = [](grid::TDBGridEh* g, const char* field, const char* caption = nullptr) { return AidColumn(g, field, caption); };
    const auto checks = [](grid::TDBGridEh* g, const char* field, const char* on, const char* off, const char* caption = nullptr) {
        CheckColumn(g, field, on, off, caption);
    };
    const auto ellipsis = [](grid::TDBGridEh* g, const char* field, std::function<void()> handler) {
        return EllipsisColumn(g, field, std::move(handler));
    };
    // Makes the handler behind the button of a COLUMNS cell, for keys and indexes. The kind is
    // passed on to the column dialog.
    const auto picker = [this](grid::TDBGridEh* g, TFrmSelectColumnsType kind) {
        return [this, g, kind] {
            db::TDataSet* t = g->DataSet();
            // A table with no rows passes only while a first row is being inserted, since
            // otherwise there is no row to write the list to.
            if (t->ReadOnly() || (t->IsEmpty() && t->State() != db::dsInsert)) return;
            // An open row is posted first, so the dialog starts from the stored list. This row
            // stays posted even if the dialog is then cancelled; the cancel drops just the new
            // choice of columns.
            if (Editing(t)) t->Post();
            QString list = Text(t, "COLUMNS");
            if (!UFrmSelectColumns::ShowFrmSelectColumns(MT_Columns, list, kind)) return;
            t->Edit();
            SetText(t, "COLUMNS", list);
            t->Post();
        };
    };
    switch (Page) {
    case lgKeys:
        TBKeys = bar(DBGridKeys, "TBKeys");
        tbEditTableAddKey = action(TBKeys, "tbEditTableAddKey", QStringLiteral("Add"), QStringLiteral("Add Key"), adder(DBGridKeys));
        tbEditTableDelKey = action(TBKeys, "tbEditTableDelKey", QStringLiteral("Del"), QStringLiteral("Drop Key"), deleter(DBGridKeys));
        // The two lists are matched by position: the field stores "R" and the cell shows
        // "Foreign". Code that tests the type, such as the cell colouring below, must therefore
        // compare with the letters.
        column(DBGridKeys, "CONSTRAINT_TYPE", "Type")
            ->SetLookupList({QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("U")},
                            {QStringLiteral("Primary"), QStringLiteral("Foreign"), QStringLiteral("Unique")});
        ellipsis(DBGridKeys, "COLUMNS", picker(DBGridKeys, scKeys));
        checks(DBGridKeys, "STATUS", "ENABLED", "DISABLED", "Enabled");
        column(DBGridKeys, "R_TABLE", "Referencing table");
        column(DBGridKeys, "RefColumns", "Referencing columns");
        column(DBGridKeys, "DELETE_RULE", "On delete")
            ->SetLookupList({QStringLiteral("NO ACTION"), QStringLiteral("CASCADE"), QStringLiteral("SET NULL")},
                            {QStringLiteral("No action"), QStringLiteral("Cascade"), QStringLiteral("Set null")});
        checks(DBGridKeys, "DEFERRABLE", "DEFERRABLE", "NOT DEFERRABLE", "Deferrable");
        checks(DBGridKeys, "DEFERRED", "DEFERRED", "IMMEDIATE", "Deferred");
        // The pick lists of the referenced table and its columns are read when the user enters the
        // cell, not when the page is made, so opening the page costs no query.
        DBGridKeys->OnColEnter = [this](grid::TDBGridEh*) { DBGridKeysColEnter(); };
        // Greys the three cells that belong to foreign keys alone in rows of another type. It sets
        // a background colour and nothing else.
        DBGridKeys->OnGetCellParams = [](grid::TDBGridEh* g, grid::TGridCellParamsEh& p) {
            if (!p.Column) return;
            // Raised to upper case because the column is added as "RefColumns", so the comparison
            // below does not depend on its spelling.
            const QString field = p.Column->FieldName().toUpper();
            if (field != QLatin1String("R_TABLE") && field != QLatin1String("REFCOLUMNS") && field != QLatin1String("DELETE_RULE")) return;
            db::TDataSet* t = g->DataSet();
            // The type is read from the row being painted, not from the current row, as the grid
            // asks for the look of many rows in one paint.
            if (t->RowText(p.Row, t->FieldByName(QStringLiteral("CONSTRAINT_TYPE")), false) != QLatin1String("R"))
                p.Background = QApplication::palette().color(QPalette::Button);
        };
        break;
    case lgChecks:
        TBChecks = bar(DBGridChecks, "TBChecks");
        tbEditTableAddCheck = action(TBChecks, "tbEditTableAddCheck", QStringLiteral("Add"), QStringLiteral("Add Check"), adder(DBGridChecks));
        tbEditTableDelCheck = action(TBChecks, "tbEditTableDelCheck", QStringLiteral("Del"), QStringLiteral("Drop Check"), deleter(DBGridChecks));
        column(DBGridChecks, "SEARCH_CONDITION", "Condition");
        ellipsis(DBGridChecks, "SEARCH_CONDITION", [this] { ShowCheckConditionText(); });
        checks(DBGridChecks, "STATUS", "ENABLED", "DISABLED", "Enabled");
        checks(DBGridChecks, "DEFERRABLE", "DEFERRABLE", "NOT DEFERRABLE", "Deferrable");
        checks(DBGridChecks, "DEFERRED", "DEFERRED", "IMMEDIATE", "Deferred");
        break;
    case lgIndexes: {
        TBIndexes = bar(DBGridIndexes, "TBIndexes");
        tbEditTableAddIndex = action(TBIndexes, "tbEditTableAddIndex", QStringLiteral("Add"), QStringLiteral("Add Index"), adder(DBGridIndexes));
        tbEditTableDelIndex = action(TBIndexes, "tbEditTableDelIndex", QStringLiteral("Del"), QStringLiteral("Drop Index"), deleter(DBGridIndexes));
        tbEditTableShowIndexSize = action(TBIndexes, "tbEditTableShowIndexSize", QStringLiteral("Size"), QStringLiteral("Show indexes size"),
                                          [this] { tbEditTableShowIndexSizeClick(); });
        grid::TColumnEh* size = column(DBGridIndexes, "INDEX_SIZE_ALT", "Size");
        size->SetReadOnly(true);
        // Hidden until tbEditTableShowIndexSizeClick has read the sizes and shows the column. It
        // is read-only because its values come from the server and are not typed in.
        size->SetVisible(false);
        size->SetAlignment(Qt::AlignRight);
        column(DBGridIndexes, "Type")
            ->SetLookupList({QStringLiteral("NORMAL"), QStringLiteral("UNIQUE"), QStringLiteral("BITMAP"), QStringLiteral("DOMAIN"),
                             QStringLiteral("LOB"), QStringLiteral("CLUSTER")},
                            {QStringLiteral("Normal"), QStringLiteral("Unique"), QStringLiteral("Bitmap"), QStringLiteral("Domain"),
                             QStringLiteral("Lob"), QStringLiteral("Cluster")});
        ellipsis(DBGridIndexes, "COLUMNS", picker(DBGridIndexes, scIndexes));
        checks(DBGridIndexes, "COMPRESSION", "ENABLED", "DISABLED", "Compress");
        checks(DBGridIndexes, "PARTITIONED", "YES", "NO", "Partitioned");
        grid::TColumnEh* indexStorage = ellipsis(DBGridIndexes, "StorageInfo", [this] { EditStorage(false); });
        indexStorage->Title().SetCaption(QStringLiteral("Storage"));
        // The text is put together by StorageText from the row's other fields, so it is changed
        // through the dialog and not in the cell, where it could drift from those fields.
        indexStorage->SetReadOnly(true);
        break;
    }
    case lgPrivileges:
        TBPrivileges = bar(DBGridPrivileges, "TBPrivileges");
        tbEditTableAddPrivilege = action(TBPrivileges, "tbEditTableAddPrivilege", QStringLiteral("Add"), QString(), adder(DBGridPrivileges));
        tbEditTableDelPrivilege = action(TBPrivileges, "tbEditTableDelPrivilege", QStringLiteral("Del"), QString(), deleter(DBGridPrivileges));
        // AddBarAction has put the caption in place of the empty hint, and this takes that
        // explicit tool tip away again.
        for (QAction* a : {tbEditTableAddPrivilege.Get(), tbEditTableDelPrivilege.Get()}) a->setToolTip(QString());
        // The grantee list needs queries, so they wait until the grid first gets the focus. Rows
        // can be looked at without them.
        DBGridPrivileges->installEventFilter(new TFocusInFilter(this, [this] { DBGridPrivilegesEnter(); }));
        // The seven privilege columns share one list. Its empty first entry lets a cell be set
        // back to no privilege.
        for (const char* f : {"Select", "Insert", "Update", "Delete", "References", "Alter", "Index"})
            column(DBGridPrivileges, f)->SetLookupList({QString(), QStringLiteral("YES"), QStringLiteral("GRANTABLE")},
                                                       {QString(), QStringLiteral("Yes"), QStringLiteral("Grantable")});
        break;
    case lgTriggers:
        TBTriggers = bar(DBGridTriggers, "TBTriggers");
        // Adding opens the window for a new trigger, with the owner and table name as they stand
        // in the header at that moment. No row is inserted into this grid.
        tbEditTableAddTrigger = action(TBTriggers, "tbEditTableAddTrigger", QStringLiteral("Add"), QStringLiteral("Add Trigger"), [this] {
            UObjectsOperations::OpenCreateTriggerWnd(CBOwner->currentText().trimmed(), ETableName->text().trimmed());
        });
        tbEditTableDelTrigger = action(TBTriggers, "tbEditTableDelTrigger", QStringLiteral("Del"), QStringLiteral("Drop Trigger"),
                                       [this] { tbEditTableDelTriggerClick(); });
        tbEditTableOpenTrigger = action(TBTriggers, "tbEditTableOpenTrigger", QStringLiteral("Open"), QStringLiteral("Open Trigger"),
                                        [this] { tbEditTableOpenTriggerClick(); });
        checks(DBGridTriggers, "STATUS", "ENABLED", "DISABLED", "Enabled");
        // What no statement writes is not edited: a trigger's name, owner, type and event (only
        // its state is altered).
        for (const auto& c : DBGridTriggers->Columns())
            if (c->FieldName() != QLatin1String("STATUS")) c->SetReadOnly(true);
        break;
    case lgCount:
        break;
    }
    BuildListMenu(Page);
    // The update is ended here, ahead of the states below, so that showing, hiding and sizing of
    // columns act on a grid that is already laid out. Dismissing the guard first keeps EndUpdate
    // from running twice.
    laidOut.dismiss();
    grid->Columns().EndUpdate();
    // The states the loads gave the page while it was not made.
    if (FListsEditable >= 0) ShowListEditing(Page);
    // A negative value means that no load has set this state yet, as with FListsEditable above.
    if (FListLoading[Page] >= 0) ShowListLoading(Page);
    // The stored sizing step is taken out before it is called, so it runs once for this page.
    if (FListSizing[Page]) std::exchange(FListSizing[Page], nullptr)(grid);
}

// Sets the events of the list datasets and the editing aids of the Columns grid. The dataset part
// covers all lists at once because it has to be in force before rows are loaded or added,
// whichever pages have been made. LoadKeyRows relies on the key handlers assigned here when it
// takes them off and puts them back.
void TFrmEditorTable::BuildEditing()
{
    // ---- new rows
    // The loaders give a loaded row's nulls the same defaults (see LoadColumns).
    MT_Columns->OnNewRecord = [](db::TDataSet* t) { TMemTableEhHelper::SetNewRowDefaults(t, UTableParts::ColumnDefaults()); };
    MT_Keys->OnNewRecord = [](db::TDataSet* t) {
        SetText(t, "STATUS", QStringLiteral("ENABLED"));
        SetText(t, "DEFERRABLE", QStringLiteral("NOT DEFERRABLE"));
        SetText(t, "DEFERRED", QStringLiteral("IMMEDIATE"));
        // The first key of a table is its primary key, the next ones refer to others.
        SetText(t, "CONSTRAINT_TYPE", t->RecordCount() == 0 ? QStringLiteral("P") : QStringLiteral("R"));
    };
    MT_Checks->OnNewRecord = [](db::TDataSet* t) {
        SetText(t, "STATUS", QStringLiteral("ENABLED"));
        SetText(t, "DEFERRABLE", QStringLiteral("NOT DEFERRABLE"));
        SetText(t, "DEFERRED", QStringLiteral("IMMEDIATE"));
    };
    MT_Indexes->OnNewRecord = [this](db::TDataSet* t) {
        // The owner is read when the row is added, so an index added after the owner was changed
        // in the header gets defaults for the new owner.
        TMemTableEhHelper::SetNewRowDefaults(t, UTableParts::IndexDefaults(CBOwner->currentText().trimmed()));
    };
    // Keys and checks share one handler, which finds the dataset and the other field through the
    // sender.
    for (db::TMemTableEh* t : {MT_Keys, MT_Checks})
        for (const char* f : {"DEFERRABLE", "DEFERRED"}) t->FieldByName(QLatin1String(f))->OnChange = [](db::TField* s) { SetDEFERRABLE_DEFERRED(s); };
    // RefColumnsMemory caches the key columns offered for the referenced table. Another table
    // makes them wrong, and once it is empty DBGridKeysColEnter reads the list anew.
    MT_Keys->FieldByName(QStringLiteral("R_TABLE"))->OnChange = [](db::TField* s) {
        s->DataSet()->FieldByName(QStringLiteral("RefColumnsMemory"))->Clear();
    };
    MT_Keys->AfterScroll = [this](db::TDataSet*) { MT_KeysAfterScroll(); };
    MT_Indexes->FieldByName(QStringLiteral("INDEX_SIZE_ALT"))->OnGetText = [](db::TField*, QString& text, bool display) {
        // Only the displayed text is changed. The field goes on holding the plain byte count,
        // which is what reads for other purposes get.
        if (display) text = IndexSizeText(text);
    };

    // ---- the Columns grid's cells' aids (the other lists' come with their pages)
    const auto column = [](grid::TDBGridEh* g, const char* field, const char* caption = nullptr) { return AidColumn(g, field, caption); };
    const auto checks = [](grid::TDBGridEh* g, const char* field, const char* on, const char* off, const char* caption = nullptr) {
        CheckColumn(g, field, on, off, caption);
    };
    const auto ellipsis = [](grid::TDBGridEh* g, const char* field, std::function<void()> handler) {
        return EllipsisColumn(g, field, std::move(handler));
    };
    // Makes the handler that opens a text field in a larger editor. A read-only list can still be
    // viewed this way, but nothing is written back. Otherwise the confirmed text goes into the
    // row, joining an edit that is already open, and the row is posted.
    const auto textEditor = [this](grid::TDBGridEh* g, const char* field) {
        return [this, g, field] {
            db::TDataSet* t = g->DataSet();
            if (t->IsEmpty() && t->State() != db::dsInsert) return;
            QString text = Text(t, field);
            if (!UFrmTextEditor::ShowTextEditor(text, 430, t->ReadOnly())) return;
            if (t->ReadOnly()) return;
            if (!Editing(t)) t->Edit();
            SetText(t, field, text);
            t->Post();
        };
    };
    LoadColumnTypes();
    checks(DBGridColumns, "NULLABLE", "Y", "N", "Nullable");
    checks(DBGridColumns, "DEFAULT_ON_NULL", "YES", "NO", "On Null");
    checks(DBGridColumns, "VIRTUAL_COLUMN", "YES", "NO", "Virtual");
    checks(DBGridColumns, "HIDDEN_COLUMN", "YES", "NO", "Hidden");
    for (const char* f : {"VIRTUAL_COLUMN", "HIDDEN_COLUMN"}) column(DBGridColumns, f)->SetVisible(false);
    column(DBGridColumns, "DATA_DEFAULT", "Default / Expr.");
    ellipsis(DBGridColumns, "DATA_DEFAULT", textEditor(DBGridColumns, "DATA_DEFAULT"));
    ellipsis(DBGridColumns, "COMMENTS", textEditor(DBGridColumns, "COMMENTS"));
    PopupMenuColumnTypesList = new QMenu(this);
    PopupMenuColumnTypesList->setObjectName(QStringLiteral("PopupMenuColumnTypesList"));
    QAction* setup = PopupMenuColumnTypesList->addAction(QStringLiteral("Setup"));
    setup->setObjectName(QStringLiteral("miColumnTypesSetup"));
    connect(setup, &QAction::triggered, this, [] {
        // Cancelling the dialog leaves all the pick lists as they are.
        if (!UFrmVisibleDataTypesList::ShowVisibleDataTypesList()) return;
        // Every open table editor offers the new list.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* e = qobject_cast<TFrmEditorTable*>(w)) e->LoadColumnTypes();
    });
    DBGridColumns->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates, so it is looked up and mapped to the screen
    // through the viewport. The types menu opens over the Type column; any other place, also one
    // without a column, gets the grid's general menu.
    connect(DBGridColumns, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        grid::TColumnEh* c = DBGridColumns->ColumnOfModelColumn(DBGridColumns->indexAt(at).column());
        if (c && c->FieldName() == QLatin1String("Type")) PopupMenuColumnTypesList->popup(DBGridColumns->viewport()->mapToGlobal(at));
        else PopupGridMenu(DBGridColumns, PM_Columns, at);
    });

    connect(EMaxExtent, &QLineEdit::textChanged, this, [this] { EMaxExtentChange(); });
}

void TFrmEditorTable::BuildHeaderButtons()
{
    // Made with the window, not with the other pages: the header shows from the first paint, so
    // the buttons are painted once, in their final state. The partition key pickers come with
    // their page.
    bTableComment->setEnabled(true);
    connect(bTableComment, &QPushButton::clicked, this, [this] { ETableCommentEditButtons0Click(); });

    const auto item = [this](const char* name, const QString& caption, std::function<void()> handler) {
        QAction* a = PM_TableName->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [handler] { handler(); });
        return a;
    };
    // The menu items keep these two functions rather than the texts, so each click works with the
    // owner and name shown at that time, for instance after the table has been renamed or saved
    // under a new name.
    const auto owner = [this] { return CBOwner->currentText().trimmed(); };
    const auto name = [this] { return ETableName->text().trimmed(); };
    tnLinks1 = item("tnLinks1", QStringLiteral("Links"), [owner, name] { UObjectsOperations::ShowLinksObjectsFor(owner() + u'.' + name()); });
    tnQuery1 = item("tnQuery1", QStringLiteral("Query Data"),
                    [owner, name] { UObjectsOperations::QueryObject(igTable, owner(), name(), false, QString(), QString()); });
    tnRename1 = item("tnRename1", QStringLiteral("Rename"), [this] { PM_TableNameRename(); });
    tnCreateSynonym1 = item("tnCreateSynonym1", QStringLiteral("Create synonym"),
                            [owner, name] { UObjectsOperations::CreateNewSynonymForObject(owner(), name()); });
    tnCopyObject1 = item("tnCopyObject1", QStringLiteral("Copy object"),
                         [owner, name] { UObjectsOperations::CopyObject(igTable, owner(), name(), false); });
    tnCopyWithData1 = item("tnCopyWithData1", QStringLiteral("Copy with data"),
                           [owner, name] { UObjectsOperations::CopyObject(igTable, owner(), name(), true); });
    PM_TableName->addSeparator();
    tnDrop1 = item("tnDrop1", QStringLiteral("Drop"), [this] { PM_TableNameDrop(false); });
    tnDropWithPurge1 = item("tnDropWithPurge1", QStringLiteral("Drop with purge"), [this] { PM_TableNameDrop(true); });
    // The routes are checked each time the menu opens, so an item becomes available as soon as its
    // operation has been registered, without rebuilding the menu.
    connect(PM_TableName, &QMenu::aboutToShow, this, [this] {
        using UObjectsOperations::IsRouted;
        using UObjectsOperations::TRoutes;
        tnLinks1->setEnabled(IsRouted(&TRoutes::ShowLinksObjectsFor));
        tnQuery1->setEnabled(IsRouted(&TRoutes::QueryObject));
        tnCreateSynonym1->setEnabled(IsRouted(&TRoutes::CreateNewSynonymForObject));
        tnRename1->setEnabled(IsRouted(&TRoutes::RenameObject));
        tnCopyObject1->setEnabled(IsRouted(&TRoutes::CopyObject));
        tnCopyWithData1->setEnabled(IsRouted(&TRoutes::CopyObject));
        tnDrop1->setEnabled(IsRouted(&TRoutes::DropObject));
        tnDropWithPurge1->setEnabled(IsRouted(&TRoutes::DropObject));
        // Purging comes with the server's recycle bin.
        tnDropWithPurge1->setVisible(IsRouted(&TRoutes::CheckMenuItem)
                                     && UObjectsOperations::Routes().CheckMenuItem(QStringLiteral("DropWithPurge"), igTable));
    });
    bTableName->setEnabled(true);
}

// Takes the current editing state and hands it to everything that depends on it. Datasets exist
// without their pages and are switched directly. Pages may not have been made yet, so their state
// is kept in members, which WireListPage and WirePartitionsPage apply later.
void TFrmEditorTable::ApplyListsEditing()
{
    const bool editable = ListsEditable();
    for (db::TMemTableEh* t : {MT_Columns, MT_Keys, MT_Checks, MT_Indexes, MT_Privileges, MT_Part, MT_Subpart, MT_ExternalLoc})
        t->SetReadOnly(!editable);
    for (QAction* a : {tbEditTableAddColumn, tbEditTableDelColumn}) a->setEnabled(editable);
    // The External, Partitions and list pages take the state when they are made.
    FListsEditable = editable;
    FListsNewTable = bNewObject;
    // Triggers are made, dropped and switched by their own statements, on an existing table only;
    // a new one in a program window.
    FTriggersAddable = !bNewObject && UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::OpenNewUnitWithText);
    // Partitioned indexes go with the partitioning the table has or may have.
    FIndexesPartitionedShown = TSPartitions->TabVisible();
    // Must follow the assignments above, because ShowListEditing reads the members and not fresh
    // values. Pages not wired yet are skipped, as their actions do not exist.
    for (int g = 0; g < lgCount; ++g)
        if (FListPageWired[g]) ShowListEditing(TListGrid(g));
    if (FExternalPage.Made())
        for (QAction* a : {tbEditTableExternalLocationsAdd.Get(), tbEditTableExternalLocationsDel.Get()}) a->setEnabled(editable);
    if (FPartitionsPage.Made())
        for (QAction* a : {tbEditTableAddPartition.Get(), tbEditTableDelPartition.Get(), tbEditTableAddSubpartition.Get(),
                           tbEditTableDelSubpartition.Get()})
            a->setEnabled(editable);
}

// Applies the kept states to the actions of one page. It may be called only for a wired page, and
// only once FListsEditable has been set: its negative "not set" value would count as true in
// setEnabled. Both callers see to this.
void TFrmEditorTable::ShowListEditing(TListGrid Page)
{
    switch (Page) {
    case lgKeys:
        for (QAction* a : {tbEditTableAddKey.Get(), tbEditTableDelKey.Get()}) a->setEnabled(FListsEditable);
        break;
    case lgChecks:
        for (QAction* a : {tbEditTableAddCheck.Get(), tbEditTableDelCheck.Get()}) a->setEnabled(FListsEditable);
        break;
    case lgIndexes:
        for (QAction* a : {tbEditTableAddIndex.Get(), tbEditTableDelIndex.Get()}) a->setEnabled(FListsEditable);
        // Reading sizes changes nothing on the server, so it depends on the table existing there
        // and not on the right to edit.
        tbEditTableShowIndexSize->setEnabled(!FListsNewTable);
        DBGridIndexes->FindFieldColumn(QStringLiteral("PARTITIONED"))->SetVisible(FIndexesPartitionedShown);
        break;
    case lgPrivileges:
        for (QAction* a : {tbEditTableAddPrivilege.Get(), tbEditTableDelPrivilege.Get()}) a->setEnabled(FListsEditable);
        break;
    case lgTriggers:
        // The three trigger actions have different conditions. Adding needs an existing table and
        // the route to a program window, dropping needs an editable existing table, and opening
        // needs just an existing table.
        tbEditTableAddTrigger->setEnabled(FTriggersAddable);
        tbEditTableDelTrigger->setEnabled(FListsEditable && !FListsNewTable);
        tbEditTableOpenTrigger->setEnabled(!FListsNewTable);
        break;
    case lgCount:
        break;
    }
}

void TFrmEditorTable::tbEditTableDelTriggerClick()
{
    if (MT_Triggers->IsEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Trigger is not selected"));
        return;
    }
    TDBGridEhHelper::DeleteSelectedRecords(DBGridTriggers);
}

void TFrmEditorTable::tbEditTableOpenTriggerClick()
{
    if (MT_Triggers->IsEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Trigger is not selected"));
        return;
    }
    // The owner and name come from the trigger's own row, as a trigger may belong to another owner
    // than the table.
    UObjectsOperations::OpenScriptEditor(igTrigger, UFunc::DeleteKavichki(Text(MT_Triggers, "OWNER")),
                                         UFunc::DeleteKavichki(Text(MT_Triggers, "TRIGGER_NAME")), QString(), QString(), false, false, -1,
                                         false);
}

// Reads the sizes of all listed indexes and writes them into the Size column, which it then shows.
// The steps run in this order: collect the names, query them in batches, and only then touch the
// rows, so a failed query leaves the list as it was.
void TFrmEditorTable::tbEditTableShowIndexSizeClick()
{
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("Not logged on"));
        return;
    }
    if (MT_Indexes->IsEmpty()) return;
    // Posts a row that is being edited, so its name takes part and the walk over the rows below
    // starts from a settled dataset.
    if (Editing(MT_Indexes)) MT_Indexes->Post();
    const QString owner = UFunc::DeleteKavichki(CBOwner->currentText().trimmed());
    // The user's own segments are in user_segments, which needs no extra privilege and no owner
    // condition. Another owner's are read from dba_segments.
    const bool own = DM->User.compare(owner, Qt::CaseInsensitive) == 0;
    db::TField* fName = MT_Indexes->FieldByName(QStringLiteral("INDEX_NAME"));
    // Names in dictionary spelling, as literals: a mixed-case index finds its segment too.
    QStringList names;
    for (int r = 0; r < MT_Indexes->ViewRowCount(); ++r) {
        const QString n = UFunc::DeleteKavichki(MT_Indexes->RowText(r, fName, false));
        // Quotes inside a name are doubled, as an SQL literal requires: a name O'X becomes 'O''X'.
        // Rows without a name are left out.
        if (!n.isEmpty()) names << u'\'' + QString(n).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    // Size by index name as the dictionary spells it. The lookup below strips the row's name in
    // the same way, or the two would not meet.
    QHash<QString, QString> sizes;
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    try {
        // Oracle accepts at most 1000 expressions in one "in" list, so 2500 names are read in
        // three queries of 1000, 1000 and 500. With no names the loop does not run and no query is
        // sent.
        for (int from = 0; from < names.size(); from += 1000) {
            q.Close();
            // The bytes are summed by name because a partitioned index has a segment for each
            // partition, and the grid shows one total.
            q.SetSQL(QStringLiteral("select segment_name, sum(bytes) from ") + (own ? QStringLiteral("user_segments") : QStringLiteral("dba_segments"))
                     + QStringLiteral(" where segment_name in(") + names.mid(from, 1000).join(u',') + u')'
                     + (own ? QString() : QStringLiteral(" and owner = '") + QString(owner).replace(u'\'', QStringLiteral("''")) + u'\'')
                     + QStringLiteral(" group by segment_name"));
            q.Open();
            for (; !q.Eof(); q.Next()) sizes.insert(q.Fields()[0]->AsString(), q.Fields()[1]->AsString());
        }
    } catch (const rtl::Exception& e) {
        // Oracle reports ORA-00942 not only for a missing view but also for one the user may not
        // see, so here it is explained as a missing privilege. Other errors are shown as they
        // come.
        UFunc::ShowErrorMsg(e.Message().contains(QLatin1String("ORA-00942"))
                                ? QStringLiteral("You need SELECT privilege on DBA_SEGMENTS view to get this information.")
                                : e.Message());
        return;
    }
    q.Close();
    // The size can be asked for in a read-only list too, so the flag is lifted for the writing and
    // put back afterwards. Controls are disabled meanwhile to keep the grid from following the
    // walk through the rows.
    const bool readOnly = MT_Indexes->ReadOnly();
    const db::TBookmark at = MT_Indexes->GetBookmark();
    MT_Indexes->DisableControls();
    MT_Indexes->SetReadOnly(false);
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next()) {
        const auto it = sizes.constFind(UFunc::DeleteKavichki(fName->AsString()));
        // An index for which no segment was found keeps the text it had.
        if (it == sizes.cend()) continue;
        MT_Indexes->Edit();
        SetText(MT_Indexes, "INDEX_SIZE_ALT", *it);
        MT_Indexes->Post();
    }
    MT_Indexes->SetReadOnly(readOnly);
    // The user's row is restored before the controls are enabled, so the grid does not jump. The
    // bookmark is checked first, as it may no longer point to a row.
    if (MT_Indexes->BookmarkValid(at)) MT_Indexes->GotoBookmark(at);
    MT_Indexes->EnableControls();
    DBGridIndexes->FindFieldColumn(QStringLiteral("INDEX_SIZE_ALT"))->SetVisible(true);
}

// Fills the pick list of the entered cell in the Keys grid. The list of tables is the same for all
// rows and is read once, while the list of key columns depends on the row's referenced table and
// is set up anew for each row. Other columns are left alone, and nothing is read without a
// connection or in a read-only list.
void TFrmEditorTable::DBGridKeysColEnter()
{
    grid::TColumnEh* c = DBGridKeys->SelectedColumn();
    if (!c || !DM || !DM_SPR || !DM->OraSessionMain->Connected() || MT_Keys->ReadOnly()) return;
    const QString field = c->FieldName();
    if (field == QLatin1String("R_TABLE")) {
        // A filled list means the tables have been read. After an error the list is still empty,
        // so entering the cell again repeats the attempt.
        if (!c->PickList().isEmpty()) return;
        const bool editing = Editing(MT_Keys);
        if (editing) MT_Keys->Post();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        dac::TOraQuery* q = DM_SPR->QTablesForFK;
        QStringList lines;
        try {
            // The query belongs to the shared data module and is left open, so a later reader
            // finds the rows already there.
            if (!q->Active()) q->Open();
            q->FetchAll();
            db::TField* fOwner = q->Fields()[0];
            db::TField* fTable = q->Fields()[1];
            const int count = q->ViewRowCount();
            lines.reserve(count);
            for (int r = 0; r < count; ++r) {
                // A table of the logged-on user is listed by its name alone, another user's as
                // owner and name with a dot between. The code below for RefColumns takes this same
                // form apart again.
                const QString owner = q->RowText(r, fOwner, false), table = UFunc::AnsiLowerCaseForObjName(q->RowText(r, fTable, false));
                lines << (owner == DM->User ? table : UFunc::AnsiLowerCaseForObjName(owner) + u'.' + table);
            }
        } catch (const rtl::Exception& e) {
            // Shown here: the grid's cell change cannot carry it further.
            QApplication::restoreOverrideCursor();
            UFunc::ShowErrorMsg(e.Message());
            return;
        }
        QApplication::restoreOverrideCursor();
        c->SetPickList(lines);
        // Reopens the row that was posted above, so the user goes on editing where they were.
        if (editing) MT_Keys->Edit();
        return;
    }
    if (field != QLatin1String("RefColumns")) return;
    // The list on the column still belongs to the row visited before, so it goes first, also for a
    // row that has no referenced table.
    c->SetPickList({});
    const QString memory = Text(MT_Keys, "RefColumnsMemory");
    // The row remembers its choices, one per line, so coming back to it needs no query. A change
    // of R_TABLE empties this memory.
    if (!memory.isEmpty()) {
        c->SetPickList(memory.split(u'\n'));
        return;
    }
    const QString table = Text(MT_Keys, "R_TABLE").trimmed();
    if (table.isEmpty()) return;
    // Parts split at dots outside quotes: "My.Tab" is one name.
    QStringList parts;
    {
        QString part;
        bool quoted = false;
        for (QChar ch : table) {
            // The quote switches the state and is then added to the part like any other character.
            // So hr."My.Tab" is split into hr and "My.Tab" with its quotes still on.
            if (ch == u'"') quoted = !quoted;
            if (ch == u'.' && !quoted) {
                parts << part;
                part.clear();
            } else {
                part += ch;
            }
        }
        // The last part has no dot after it and is added here. It also means that parts has at
        // least one entry, which parts.last() below needs.
        parts << part;
    }
    // A name without an owner is taken as the logged-on user's table, matching the way the table
    // list leaves that owner out.
    QString owner = DM->User, name = parts.last();
    // The first part is the owner and the rest is joined again: "A.B".c.d gives the owner "A.B"
    // and the name c.d.
    if (parts.size() > 1) {
        owner = parts[0];
        name = parts.mid(1).join(u'.');
    }
    owner = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(owner.trimmed()));
    name = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(name.trimmed()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dac::TOraQuery* q = DM_SPR->QColumnsForTable;
    QStringList lines;
    try {
        // The shared query may still be open for another table, so it is closed before its
        // parameters are set.
        q->Close();
        q->ParamByName(QStringLiteral("o"))->SetAsString(owner);
        q->ParamByName(QStringLiteral("n"))->SetAsString(name);
        q->Open();
        q->FetchAll();
        QString current;
        QStringList columns;
        db::TField* fKey = q->FieldByName(QStringLiteral("CONSTRAINT_NAME"));
        db::TField* fColumn = q->FieldByName(QStringLiteral("COLUMN_NAME"));
        for (int r = 0; r < q->ViewRowCount(); ++r) {
            const QString key = q->RowText(r, fKey, false);
            // Joins the columns of each key into one line, closing a line whenever the constraint
            // name changes. Rows K1/A, K1/B, K2/C give one line with A and B and another with C.
            // This counts on the query returning the rows of a constraint next to each other.
            if (key != current && !columns.isEmpty()) {
                lines << columns.join(QStringLiteral(", "));
                columns.clear();
            }
            current = key;
            columns << UFunc::GetEngName(q->RowText(r, fColumn, false));
        }
        // No change of name follows the last key, so its columns are added after the loop. A table
        // without keys gives no line.
        if (!columns.isEmpty()) lines << columns.join(QStringLiteral(", "));
    } catch (const rtl::Exception& e) {
        QApplication::restoreOverrideCursor();
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    QApplication::restoreOverrideCursor();
    c->SetPickList(lines);
    // The row has to be open to take the memory, and it is left open for the user to pick a value.
    // When no keys were found the memory stays empty, so the next entry asks the server again.
    if (!Editing(MT_Keys)) MT_Keys->Edit();
    SetText(MT_Keys, "RefColumnsMemory", lines.join(u'\n'));
}

// Moving to another row with RefColumns selected does not change the column, so the column event
// alone would leave the previous row's choices in the list. This refreshes them. The first test
// keeps scrolling in SQL mode or behind another page from sending queries.
void TFrmEditorTable::MT_KeysAfterScroll()
{
    if (bSQLMode || PCEditTable->ActivePage() != TSKeys) return;
    grid::TColumnEh* c = DBGridKeys->SelectedColumn();
    if (!c || c->FieldName().compare(QLatin1String("RefColumns"), Qt::CaseInsensitive) != 0) return;
    // Cleared here as well, because DBGridKeysColEnter can return before its own clearing, for
    // instance without a connection.
    c->SetPickList({});
    DBGridKeysColEnter();
}

// Fills the grantee pick list with users and roles. The two sources are opened when they are not
// active yet, but the list is rebuilt on every focus, so it picks up what other parts of the
// program have loaded since.
void TFrmEditorTable::DBGridPrivilegesEnter()
{
    if (bReanOnly || !DM || !DM_SPR || !DM->OraSessionMain->Connected()) return;
    try {
        if (!DM_SPR->QRolesList->Active()) DM_SPR->LoadRolesList();
        if (!DM_SPR->QUsers->Active()) DM_SPR->QUsers->Open();
    } catch (const rtl::Exception& e) {
        // Shown here: the focus change cannot carry it further; the list stays as it was.
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    QStringList names;
    for (const QString& u : DM_SPR->UsersList) names << UFunc::AnsiLowerCaseForObjName(u);
    dac::TOraQuery* roles = DM_SPR->QRolesList;
    // Checked again, as the call that loads the roles may leave the query closed; the list then
    // holds the users alone.
    if (roles->Active()) {
        roles->FetchAll();
        for (int r = 0; r < roles->ViewRowCount(); ++r) names << UFunc::AnsiLowerCaseForObjName(roles->RowText(r, roles->Fields()[0], false));
    }
    // Sorted after both sources are in, so users and roles form one alphabetical list.
    names.sort();
    DBGridPrivileges->FindFieldColumn(QStringLiteral("GRANTEE"))->SetPickList(names);
}

// Completes the Partitions page after it is made: bars first, then cell aids and buttons, then the
// menus, which take over the bars' actions. The states kept in members come last, since they act
// on the actions and columns made before them.
void TFrmEditorTable::WirePartitionsPage()
{
    // What the other pages' second part gives the page (MakeOtherPages, BuildEditing, BuildGridMenus).
    for (const auto& [g, f] : {std::pair{DBGridPartitions.Get(), "Storage"}, std::pair{DBGridPartitions.Get(), "NUM_ROWS"},
                               std::pair{DBGridSubpartitions.Get(), "NUM_ROWS"}})
        if (grid::TColumnEh* c = g->FindFieldColumn(QLatin1String(f))) c->SetReadOnly(true);
    TBPartitions = AddGridBar(DBGridPartitions, "TBPartitions");
    tbEditTableAddPartition = AddBarAction(TBPartitions, "tbEditTableAddPartition", QStringLiteral("Add"), QString(), RowAdder(DBGridPartitions));
    tbEditTableDelPartition = AddBarAction(TBPartitions, "tbEditTableDelPartition", QStringLiteral("Del"), QString(), RowDeleter(DBGridPartitions));
    tbEditTableMergePartition = AddBarAction(TBPartitions, "tbEditTableMergePartition", QStringLiteral("Merge"), QString(), [] {});
    tbEditTableMergePartition->setVisible(false);
    TBSubpartitions = AddGridBar(DBGridSubpartitions, "TBSubpartitions");
    tbEditTableAddSubpartition =
        AddBarAction(TBSubpartitions, "tbEditTableAddSubpartition", QStringLiteral("Add"), QString(), RowAdder(DBGridSubpartitions));
    tbEditTableDelSubpartition =
        AddBarAction(TBSubpartitions, "tbEditTableDelSubpartition", QStringLiteral("Del"), QString(), RowDeleter(DBGridSubpartitions));
    tbEditTableMergeSubpartition = AddBarAction(TBSubpartitions, "tbEditTableMergeSubpartition", QStringLiteral("Merge"), QString(), [] {});
    tbEditTableMergeSubpartition->setVisible(false);
    grid::TColumnEh* storage = DBGridPartitions->FieldColumns(QStringLiteral("Storage"));
    storage->SetButtonStyle(grid::cbsEllipsis);
    storage->OnEditButtonClick = [this](grid::TColumnEh*) { EditStorage(true); };
    storage->SetReadOnly(true);
    if (grid::TColumnEh* rows = DBGridPartitions->FindFieldColumn(QStringLiteral("NUM_ROWS"))) {
        rows->Title().SetCaption(QStringLiteral("Stat num rows"));
        rows->SetReadOnly(true);
        rows->SetAlignment(Qt::AlignRight);
    }
    // Partition names can change between visits to the subpartitions, so their pick list is
    // rebuilt each time the grid gets the focus.
    DBGridSubpartitions->installEventFilter(new TFocusInFilter(this, [this] { DBGridSubpartitionsEnter(); }));
    // The dialog works on a copy of the text, and the edit is changed only when the choice is
    // confirmed.
    connect(bPartitionsColumns, &QPushButton::clicked, this, [this] {
        QString list = EPartitionsColumns->text();
        if (UFrmSelectColumns::ShowFrmSelectColumns(MT_Columns, list, scPartitions)) EPartitionsColumns->setText(list);
    });
    connect(bSubpartitionsColumns, &QPushButton::clicked, this, [this] {
        QString list = ESubpartitionsColumns->text();
        if (UFrmSelectColumns::ShowFrmSelectColumns(MT_Columns, list, scSubpartitions)) ESubpartitionsColumns->setText(list);
    });
    PM_Part = NewGridMenu("PM_Part");
    AddMenuButton(PM_Part, "mtableEditorNewPartition", QStringLiteral("New Partition"), tbEditTableAddPartition);
    AddMenuButton(PM_Part, "mtableEditorDropPartition", QStringLiteral("Drop Partition"), tbEditTableDelPartition);
    AddPrintExport(PM_Part);
    PM_Subpart = NewGridMenu("PM_Subpart");
    AddMenuButton(PM_Subpart, "mtableEditorNewSubpartition", QStringLiteral("New Subpartition"), tbEditTableAddSubpartition);
    AddMenuButton(PM_Subpart, "mtableEditorDropSubpartition", QStringLiteral("Drop Subpartition"), tbEditTableDelSubpartition);
    AddPrintExport(PM_Subpart);
    AddGridMenu(DBGridPartitions, PM_Part);
    AddGridMenu(DBGridSubpartitions, PM_Subpart);
    // The states the loads set while the page was not made.
    if (FReadOnlyNewTable >= 0) CBPartitionInterval->setEnabled(FReadOnlyNewTable);
    if (FListsEditable >= 0)
        for (QAction* a : {tbEditTableAddPartition.Get(), tbEditTableDelPartition.Get(), tbEditTableAddSubpartition.Get(),
                           tbEditTableDelSubpartition.Get()})
            a->setEnabled(FListsEditable);
    if (FPartitioningEditable >= 0) ShowPartitioningEditable();
    // A separate flag tells an empty tablespace list that was set from one that was not set at
    // all.
    if (FSubpartitionTablespacesSet)
        if (grid::TColumnEh* c = DBGridSubpartitions->FindFieldColumn(QStringLiteral("TABLESPACE_NAME"))) c->SetPickList(FSubpartitionTablespaces);
    if (FPartitionRowsHidden)
        for (grid::TDBGridEh* g : {DBGridPartitions.Get(), DBGridSubpartitions.Get()})
            if (grid::TColumnEh* c = g->FindFieldColumn(QStringLiteral("NUM_ROWS"))) c->SetVisible(false);
    if (FPartitionGridsLoading)
        for (grid::TDBGridEh* g : {DBGridPartitions.Get(), DBGridSubpartitions.Get()}) TDBGridEhHelper::StartLoadingEx(g, QString());
    if (FPartitionGridsSized) SizePartitionGrids();
}

// Offers the current partitions as parents for a subpartition. A partition still being edited is
// posted first, so its new name is among them. The rows are read by index, which leaves the
// current partition where it is.
void TFrmEditorTable::DBGridSubpartitionsEnter()
{
    if (Editing(MT_Part)) MT_Part->Post();
    QStringList names;
    db::TField* f = MT_Part->FieldByName(QStringLiteral("PARTITION_NAME"));
    for (int r = 0; r < MT_Part->ViewRowCount(); ++r) names << MT_Part->RowText(r, f, false);
    DBGridSubpartitions->FindFieldColumn(QStringLiteral("PARTITION_NAME"))->SetPickList(names);
}

void TFrmEditorTable::ShowCheckConditionText()
{
    // The column list is handed to the SQL editor below, so a column that is still being typed is
    // posted first to be part of it.
    if (Editing(MT_Columns)) MT_Columns->Post();
    if (MT_Checks->IsEmpty() && MT_Checks->State() != db::dsInsert) return;
    QString text = Text(MT_Checks, "SEARCH_CONDITION");
    const bool readOnly = MT_Checks->ReadOnly();
    // A read-only condition can be opened for reading, but the method ends after the dialog
    // without writing.
    if (!UFrmSQLTextEditor::ShowSQLTextEditor(text, readOnly, steChecks, MT_Columns, QString()) || readOnly) return;
    if (!Editing(MT_Checks)) MT_Checks->Edit();
    SetText(MT_Checks, "SEARCH_CONDITION", text);
    MT_Checks->Post();
}

// Edits the storage settings of the current partition or index. The row's fields are copied into
// the dialog and, once confirmed, written back, and the summary text is rebuilt from them. Until
// the dialog is confirmed the row is not put into edit mode, so a cancel leaves it untouched.
void TFrmEditorTable::EditStorage(bool Partition)
{
    db::TMemTableEh* t = Partition ? MT_Part : MT_Indexes;
    if (t->ReadOnly() || (t->IsEmpty() && t->State() != db::dsInsert)) return;
    TFrmStorageParameters dlg;
    for (int i = 0; i < CBTablespace->count(); ++i) dlg.CBTablespace->addItem(CBTablespace->itemText(i));
    const QString tablespace = Text(t, "TABLESPACE_NAME");
    // The row may name a tablespace that the editor's own list lacks. It is added, because a combo
    // box that is not editable ignores setCurrentText for a text it does not contain.
    if (!tablespace.isEmpty() && dlg.CBTablespace->findText(tablespace) < 0) dlg.CBTablespace->addItem(tablespace);
    dlg.CBTablespace->setCurrentText(tablespace);
    dlg.EPctFree->setText(Text(t, "PCT_FREE"));
    dlg.EInitialTrans->setText(Text(t, "INI_TRANS"));
    dlg.EMaxTrans->setText(Text(t, "MAX_TRANS"));
    dlg.EPctIncrease->setText(Text(t, "PCT_INCREASE"));
    const char* min = Partition ? "MIN_EXTENT" : "MIN_EXTENTS";
    const char* max = Partition ? "MAX_EXTENT" : "MAX_EXTENTS";
    dlg.EMinExtent->setText(Text(t, min));
    // The used percentage applies to partitions here. The box is opened for typing and takes the
    // palette of a normal box, so that it also looks editable.
    if (Partition) {
        dlg.EPctUsed->setText(Text(t, "PCT_USED"));
        dlg.EPctUsed->setReadOnly(false);
        dlg.EPctUsed->setPalette(dlg.EPctFree->palette());
    }
    TFrmStorageParameters::ShowSize(t->FieldByName(QStringLiteral("INITIAL_EXTENT"))->AsLargeInt(), dlg.EInitialExtent, dlg.CBInitialExtentSize);
    TFrmStorageParameters::ShowSize(t->FieldByName(QStringLiteral("NEXT_EXTENT"))->AsLargeInt(), dlg.ENextExtent, dlg.CBNextExtentSize);
    dlg.ShowMaxExtent(Text(t, max));
    if (vcl::UI().ExecDialog(&dlg) != vcl::mrOk) return;
    if (!Editing(t)) t->Edit();
    // An emptied box clears the field to null instead of storing empty text, so StorageText leaves
    // the setting out of the clause.
    const auto number = [t](const char* field, const QString& text) {
        if (text.trimmed().isEmpty()) t->FieldByName(QLatin1String(field))->Clear();
        else t->FieldByName(QLatin1String(field))->SetAsString(text.trimmed());
    };
    SetText(t, "TABLESPACE_NAME", dlg.CBTablespace->currentText().trimmed());
    number("PCT_FREE", dlg.EPctFree->text());
    if (Partition) number("PCT_USED", dlg.EPctUsed->text());
    number("INI_TRANS", dlg.EInitialTrans->text());
    number("MAX_TRANS", dlg.EMaxTrans->text());
    for (const auto& [field, edit, unit] : {std::tuple{"INITIAL_EXTENT", dlg.EInitialExtent, dlg.CBInitialExtentSize},
                                            std::tuple{"NEXT_EXTENT", dlg.ENextExtent, dlg.CBNextExtentSize}}) {
        qint64 bytes = 0;
        bool empty = false;
        // Reads the number and its unit back into bytes. The separate empty flag tells a blank box
        // from a typed zero; a blank one clears the field.
        TFrmStorageParameters::ReadSize(edit, unit, bytes, empty);
        if (empty) t->FieldByName(QLatin1String(field))->Clear();
        else t->FieldByName(QLatin1String(field))->SetAsLargeInt(bytes);
    }
    number("PCT_INCREASE", dlg.EPctIncrease->text());
    number(min, dlg.EMinExtent->text());
    number(max, dlg.MaxExtentText());
    // Has to come after all the fields are written, as StorageText reads them from this row, and
    // before Post, so that the text and its values are stored together.
    SetText(t, Partition ? "Storage" : "StorageInfo", StorageText(t, Partition));
    t->Post();
}

// Asks, checks and drops in that order: without a name or a route nothing is asked, and a refusal
// at either of the next two steps ends it. The object list is refreshed only when the drop reports
// success.
void TFrmEditorTable::PM_TableNameDrop(bool Purge)
{
    const QString owner = CBOwner->currentText().trimmed(), name = ETableName->text().trimmed();
    if (name.isEmpty() || !UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::DropObject)) return;
    const QString full = UObjectsOperations::GetFullVariantObjName(owner, name, QString());
    if (!UFunc::UserQ(QStringLiteral("Drop table ") + full + (Purge ? QStringLiteral(" with purge?") : QStringLiteral("?")))) return;
    if (!UMainWindow::DropPermitted()) return;
    if (UObjectsOperations::Routes().DropObject(igTable, owner, name, QString(), Purge)) UObjectsOperations::RefreshObjectType(igTable);
}

void TFrmEditorTable::EMaxExtentChange()
{
    // Typing a limit switches "unlimited" off. The test for empty text matters: clearing the box
    // must not undo a check mark, for example one set just before the box was emptied.
    if (!EMaxExtent->text().isEmpty()) CBMaxExtentUnlimited->setChecked(false);
}

void TFrmEditorTable::EditExternalRejectLimitChange()
{
    // The same rule as for the maximum extents: a typed reject limit takes the place of
    // "unlimited", and an emptied box leaves the check mark alone.
    if (!EExternalRejectLimit->text().isEmpty()) CBExternalRejectLimitUnlimited->setChecked(false);
}

void TFrmEditorTable::ETableCommentEditButtons0Click()
{
    QString text = ETableComment->text();
    // A read-only comment can still be opened in the larger window for reading; its text is put
    // back only when the box can be edited and the window was confirmed.
    if (UFrmTextEditor::ShowTextEditor(text, 430, ETableComment->isReadOnly()) && !ETableComment->isReadOnly()) ETableComment->setText(text);
}
