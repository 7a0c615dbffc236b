// The result page's editing: the Insert, Delete, Post, Cancel and Copy Row commands with
// their guards, Post and Cancel following the memory table's state, the cell update check,
// and the write-back of each posted or deleted record to the row it was read from.
//
// The page builds no statement of its own: the data driver puts the provider query on the
// record's provider row and edits, appends or deletes there, and the query writes the row
// (by ROWID, else by the key fields given here) inside its savepoint, locking it first. Rows
// that name no single row of one table (InitVisibleFields) refuse every change at its start.

#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QAction>
#include <QToolBar>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"

using db::TField;

namespace {
const QString kSelectRowId = QStringLiteral("Please select ROWID for edit record.");
const QString kSessionBusy =
    QStringLiteral("The window is executing a statement: the rows can be changed once it has ended.");
} // namespace

void TFrmQuerySelectResult::SetupEditing()
{
    ACustomSmartQuery->SetAutoCommit(false);
    ACustomSmartQuery->SetLockMode(dac::lmLockImmediate);
    ACustomSmartQuery->Options().RawAsString = true;
    ACustomSmartQuery->Options().RequiredFields = false;
    ACustomSmartQuery->Options().TrimFixedChar = false;
    ACustomSmartQuery->Options().DeferredLobRead = true;

    DataSetDriverEh1->OnUpdateRecord = [this](db::TDataSetDriverEh*, db::TMemTableEh* table, db::TDriverUpdateEh& u) {
        MyDefaultUpdateRecord(table, u);
    };
    DataSetDriverEh1->OnAssignProviderField = [](db::TDataSetDriverEh*, const TField* mem, TField* provider) {
        const QVariant v = mem->Value();
        if (provider->DataType() == db::ftOraXML && v.typeId() == QMetaType::QVariantList)
            provider->SetAsString(VarArrayToStr(v));
        else
            provider->SetValue(v);
    };

    // A refused edit, post or delete is shown once; the record keeps what the user typed.
    const auto refused = [](db::TDataSet*, const rtl::Exception& e, db::TDataAction& action) {
        UFunc::ShowErrorMsg(e.Message());
        action = db::daAbort;
    };
    SmartQuery->OnEditError = refused;
    SmartQuery->OnPostError = refused;
    SmartQuery->OnDeleteError = refused;
    const auto changed = [this](db::TDataSet*) {
        if (FrmSQLWindow) FrmSQLWindow->SetCanCommitRollback(true);
    };
    SmartQuery->AfterPost = changed;
    SmartQuery->AfterDelete = changed;
    // Refused where it starts: a key typed into a cell, a paste, Insert, Delete, Copy Row.
    const auto refuseChange = [this](db::TDataSet*) {
        if (!RowsEditable()) rtl::Abort();
    };
    SmartQuery->BeforeEdit = refuseChange;
    SmartQuery->BeforeInsert = refuseChange;
    SmartQuery->BeforeDelete = refuseChange;
    DBGridSelectResult->OnEditStarting = [this] { return RowsEditable(); };
    DBVertGridSelectResult->OnEditStarting = [this] { return RowsEditable(); };
    connect(SmartQuery, &db::TDataSet::StateChanged, this, [this] { FollowEditState(); });
    connect(SmartQuery, &db::TDataSet::ActiveChanged, this, [this] { FollowEditState(); });

    DBGridSelectResult->SetReadOnly(false);
    DBVertGridSelectResult->SetReadOnly(false);
    for (QAction* a : {tbInsert, tbDelete, tbCopyRow, tbSelectDropdownLists}) a->setEnabled(true);
    FollowEditState();
    connect(tbInsert, &QAction::triggered, this, [this] { tbInsertClick(); });
    connect(tbDelete, &QAction::triggered, this, [this] { tbDeleteClick(); });
    connect(tbPost, &QAction::triggered, this, [this] { tbPostClick(); });
    connect(tbCancel, &QAction::triggered, this, [this] { tbCancelClick(); });
    connect(tbCopyRow, &QAction::triggered, this, [this] { tbCopyRowClick(); });
    connect(tbSelectDropdownLists, &QAction::triggered, this, [this] { tbSelectDropdownListsClick(); });
    OnColumnEditButtonClick = [this](grid::TColumnEh* column) { DBGridEh1Columns0EditButtonClick(column->Grid()); };
    OnRowEditButtonClick = [this](grid::TFieldRowEh* row) { DBGridEh1Columns0EditButtonClick(row->Grid()); };
    SetupCellEditors();
}

bool TFrmQuerySelectResult::RowsEditable()
{
    // The rows' identity and the row's lock are asked of the session a run of the window holds.
    if (FSessionBusy) {
        if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(kSessionBusy);
        return false;
    }
    KnowRowIdentity();
    if (FNotEditableReason.isEmpty()) return true;
    if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(FNotEditableReason);
    return false;
}

void TFrmQuerySelectResult::FollowEditState()
{
    // The dataset's signals of a run come from its worker, queued: the dataset is the run's until
    // EndRun, which follows its state then.
    if (RunOwnsPage()) return;
    const db::TDataSetState st = SmartQuery->State();
    const bool editing = st == db::dsEdit || st == db::dsInsert;
    tbPost->setEnabled(editing);
    tbCancel->setEnabled(editing);
}

void TFrmQuerySelectResult::AttachColumnEditing()
{
    // The update check: the typed text goes into the field as text (a value that does not
    // convert is refused in the cell); the record stays in edit until it is posted.
    const auto setText = [this](TField* f, const QString& text, bool& handled) {
        if (!f || f->DataSet() != SmartQuery) return;
        handled = true;
        const int row = SmartQuery->CurrentRow();
        if (row >= 0 && SmartQuery->State() != db::dsInsert && text == SmartQuery->RowText(row, f, false)) return;
        try {
            if (SmartQuery->State() == db::dsBrowse) SmartQuery->Edit();
            f->SetAsString(text);
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const std::exception& e) {
            UFunc::ShowErrorMsg(QString::fromUtf8(e.what()));
            rtl::Abort();
        }
    };
    for (const auto& column : DBGridSelectResult->Columns())
        column->OnUpdateData = [setText](grid::TColumnEh* c, const QString& text, bool& handled) {
            setText(c->Field(), text, handled);
        };
    // The one-record grid's rows the same way.
    for (const auto& row : DBVertGridSelectResult->Rows())
        row->OnUpdateData = [setText](grid::TFieldRowEh* r, const QString& text, bool& handled) {
            setText(r->Field(), text, handled);
        };
}

bool TFrmQuerySelectResult::EditGuards(bool needRows)
{
    if (!DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return false;
    }
    if (FRunOwned || !SmartQuery->Active()) return false;
    if (needRows && SmartQuery->IsEmpty()) return false;
    if (!pOraQuery->Active() && !pOraQuery->SQL().trimmed().isEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Please refresh query."));
        return false;
    }
    return true;
}

namespace {
// Runs a command whose refusals were shown already.
template <class F>
void Quietly(F&& f)
{
    try {
        f();
    } catch (const rtl::EAbort&) {
    }
}
} // namespace

void TFrmQuerySelectResult::tbInsertClick()
{
    if (!EditGuards(false)) return;
    Quietly([this] { SmartQuery->Insert(); });
}

void TFrmQuerySelectResult::tbPostClick()
{
    // Nothing to post: nothing waits for the session either.
    if (SmartQuery->State() != db::dsEdit && SmartQuery->State() != db::dsInsert) return;
    if (WaitForSession(QStringLiteral("Post"), [this] { tbPostClick(); })) return;
    if (!EditGuards(false)) return;
    Quietly([this] { SmartQuery->Post(); });
}

void TFrmQuerySelectResult::tbCancelClick()
{
    if (!EditGuards(false)) return;
    SmartQuery->Cancel();
}

void TFrmQuerySelectResult::tbDeleteClick()
{
    if (WaitForSession(QStringLiteral("Delete"), [this] { tbDeleteClick(); })) return;
    if (!EditGuards(true)) return;
    grid::TBMListEh& selected = DBGridSelectResult->SelectedRows();
    if (tbTranspose->isChecked() || selected.Count() < 2) {
        Quietly([this] { SmartQuery->Delete(); });
        return;
    }
    // From the last selected row to the first, the grid told once at the end; a refused
    // delete stops there, the rows not deleted yet staying selected.
    Quietly([&] { selected.Delete(); });
}

void TFrmQuerySelectResult::tbCopyRowClick()
{
    if (!EditGuards(true) || !DBGridSelectResult->isVisibleTo(this)) return;
    grid::TDBGridEh* g = DBGridSelectResult;
    // By the grid's selection kind: the current row's visible columns (one row at most), a
    // rectangle's columns, nothing for whole columns or the whole grid.
    const grid::TDBGridEhSelection& sel = g->Selection();
    std::vector<grid::TColumnEh*> taken;
    switch (sel.SelectionType()) {
    case grid::gstNon:
    case grid::gstRecordBookmarks:
        if (sel.SelectionType() == grid::gstRecordBookmarks && sel.Rows().Count() > 1) {
            UFunc::ShowErrorMsg(QStringLiteral("Please select only 1 row"));
            return;
        }
        for (const auto& column : g->Columns())
            if (column->Visible()) taken.push_back(column.get());
        break;
    case grid::gstRectangle:
        for (int i = sel.RectLeftCol(); i >= 0 && i <= sel.RectRightCol() && i < g->Columns().Count(); ++i)
            taken.push_back(g->Columns()[i]);
        break;
    default:
        break;
    }
    QStringList names;
    QVariantList values;
    for (grid::TColumnEh* column : taken) {
        if (!column->Field()) continue;
        names << column->FieldName();
        values << column->Field()->Value();
    }
    g->Selection().Clear();
    Quietly([&] {
        SmartQuery->Insert();
        for (int i = 0; i < names.size(); ++i) {
            if (!g->FindFieldColumn(names[i]) || values[i].isNull() || names[i] == QLatin1String("ROWID")) continue;
            TField* f = SmartQuery->FindField(names[i]);
            if (f && f->CanModify()) f->SetValue(values[i]);
        }
    });
}

QString TFrmQuerySelectResult::VarArrayToStr(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList) return value.toString();
    const QVariantList items = value.toList();
    const auto element = [](const QVariant& v) {
        if (v.typeId() == QMetaType::QVariantList) return VarArrayToStr(v);
        return QString(QChar(char16_t(v.toString().toInt())));
    };
    // Two dimensions: rows of elements; every row after the first loses its last character.
    const bool twoDimensions = !items.isEmpty() && items.first().typeId() == QMetaType::QVariantList;
    QString out;
    for (int i = 0; i < items.size(); ++i) {
        if (!twoDimensions) {
            out += element(items[i]);
            continue;
        }
        QString row;
        for (const QVariant& v : items[i].toList()) row += element(v);
        if (i > 0) row.chop(1);
        out += row;
    }
    return out;
}

void TFrmQuerySelectResult::MyDefaultUpdateRecord(db::TMemTableEh* table, db::TDriverUpdateEh& update)
{
    db::TDataSetDriverEh* driver = DataSetDriverEh1;
    db::TDataSet* p = driver->ProviderDataSet();
    if (!driver->ResolveToDataSet || !p) return;
    // The write needs the session a run of the window holds: refused, the record keeps what the
    // user typed until it can be posted.
    if (FSessionBusy) throw rtl::Exception(kSessionBusy);
    db::TBookmark remembered = p->Active() && p->CurrentRow() >= 0 ? p->Bookmark() : db::TBookmark();
    const auto goBack = [&] {
        if (remembered.IsValid() && p->Active() && p->BookmarkValid(remembered)) p->GotoBookmark(remembered);
    };
    // Nothing can be written: the warning, and the record stays as the user left it.
    const auto refuse = [&] {
        UFunc::ShowWarningMsg(kSelectRowId, QStringLiteral("Warning"));
        goBack();
        rtl::Abort();
    };
    // Only the table's ROWID or all columns of one of its keys name the row; nothing else.
    KnowRowIdentity();
    const QString keys = driver->KeyFields;
    if (keys.isEmpty() && update.Status != db::usInserted) refuse();
    if (auto* query = qobject_cast<dac::TOraDataSet*>(p)) query->SetKeyFields(bExistKeyFields ? keys : QString());
    if (update.Status != db::usInserted) {
        if (!p->Active() || !update.ProviderRow.IsValid() || !p->BookmarkValid(update.ProviderRow)) refuse();
        if (update.Status == db::usDeleted && update.ProviderRow == remembered) remembered = db::TBookmark();
    }
    try {
        driver->DefaultUpdateRecord(table, update);
    } catch (...) {
        goBack();
        throw;
    }
    goBack();
    // Written, but the row's new key no longer names one row: the grid shows what was posted.
    if (auto* query = qobject_cast<dac::TOraDataSet*>(p); query && !query->ReReadNote().isEmpty() && FrmSQLWindow)
        FrmSQLWindow->SetStatusBarStatus(query->ReReadNote());
}
