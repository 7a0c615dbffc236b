#include "core/UFunc_DataHelpers.h"

#include <QWidget>
#include <algorithm>
#include <vector>

#include "core/UFunc_DataEvents.h"
#include "core/UFunc_Messages.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Classes.h"

using namespace db;
using UFunc::internal::TDetachedEvents;

namespace {

// Forms, data modules and frames are the containers the close helpers go into.
bool IsContainer(QObject* o)
{
    if (qobject_cast<vcl::TDataModule*>(o) || qobject_cast<vcl::TFrame*>(o)) return true;
    auto* w = qobject_cast<QWidget*>(o);
    return w && w->isWindow();
}

// The Safe variants: a failure of the program's exception family goes to the
// error window (which ends in the silent abort); the silent abort itself and
// anything else pass on unchanged.
template <typename F>
void RunSafe(F&& f)
{
    try {
        f();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
}

} // namespace

// ---------------------------------------------------------------------------

namespace TComponentHelper {

void CloseDataSets(QObject* component)
{
    for (QObject* child : component->children()) {
        if (auto* ds = qobject_cast<TDataSet*>(child)) ds->Close();
        else if (IsContainer(child)) CloseDataSets(child);
    }
}

void CloseDataSetsSafe(QObject* component)
{
    for (QObject* child : component->children()) {
        if (auto* ds = qobject_cast<TDataSet*>(child)) {
            if (!ds->Active()) continue;
            try {
                ds->Close();
            } catch (...) {
                UFunc::pNull();
            }
        } else if (IsContainer(child)) {
            CloseDataSets(child);
        }
    }
}

} // namespace TComponentHelper

namespace TDataSetHelper {

void CloseSafe(TDataSet* dataSet)
{
    RunSafe([dataSet] { dataSet->Close(); });
}

} // namespace TDataSetHelper

namespace TMemTableEhHelper {

void OpenSafe(TMemTableEh* table)
{
    RunSafe([table] { table->Open(); });
}

void OpenIfClose(TMemTableEh* table)
{
    if (!table->Active()) table->Open();
}

void PostIfEdit(TMemTableEh* table)
{
    if (table->State() == dsEdit || table->State() == dsInsert) table->Post();
}

void CancelIfEdit(TMemTableEh* table)
{
    if (table->State() == dsEdit || table->State() == dsInsert) table->Cancel();
}

int ActiveRecNo(TMemTableEh* table)
{
    return table->Active() ? table->RecNo() : -1;
}

void CloseAndCreateDataSet(TMemTableEh* table)
{
    table->Close();
    table->CreateDataSet();
}

namespace {

// The rows of source packed straight into the empty table's storage, where that gives what
// appending each through the fields and posting it gives (no event, no read-only field, no
// sort or filter): a row of fifty fields is stored once instead of once for every field set.
// The table ends on its last row, as appending leaves it. False when the table cannot be
// packed into.
bool LoadPacked(TMemTableEh* table, TDataSet* source, const TNewRowDefaults* defaults)
{
    if (source == table || !table->CanLoadPacked() || !table->SortOrder().isEmpty() || table->Filtered()) return false;
    // The source's field of each of the table's data fields (in their order), by name, and what
    // a null of it is stored as.
    std::vector<const TField*> from;
    std::vector<QVariant> nullAs;
    for (const TField* f : table->Fields()) {
        if (f->FieldKind() != fkData) continue;
        from.push_back(source->FindField(f->FieldName()));
        QVariant d;
        if (defaults)
            for (const auto& [name, value] : *defaults)
                if (name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) d = value;
        nullAs.push_back(d);
    }
    // A table of the same fields in the same places (a snapshot of a list, a list of rows made on
    // a worker) takes the source's rows where they lie, or copies of their blocks, instead of
    // packing each value again.
    bool share = source->Fields().Count() == int(from.size());
    for (size_t i = 0; share && i < from.size(); ++i) share = from[i] == source->Fields()[int(i)];
    // Only the fields with a default are read to find whether a row takes one, from their stored
    // cells: a null is a null cell; a boxed value (a deferred one among them) is read as RowValue
    // reads it. No text is made for the question.
    std::vector<size_t> defaulted;
    int cellCount = 0;
    for (size_t i = 0; i < from.size(); ++i)
        if (!nullAs[i].isNull()) {
            defaulted.push_back(i);
            if (from[i]) cellCount = std::max(cellCount, from[i]->Index() + 1);
        }
    std::vector<TCellView> cells(static_cast<size_t>(cellCount));
    const auto takesDefault = [&](int row) {
        if (defaulted.empty()) return false;
        source->RowCells(row, cells.data(), cellCount);
        for (const size_t i : defaulted) {
            const TField* f = from[i];
            if (!f || f->Index() < 0) return true;   // RowValue's null
            const TCellView& c = cells[size_t(f->Index())];
            if (c.Form == TCellView::Null) return true;
            if (c.Form == TCellView::Other && source->RowValue(row, f).isNull()) return true;
        }
        return false;
    };
    int added = 0;
    table->ReplaceRecords([&] {
        // Rows are read where they stand, as LoadFromDataSet reads them.
        for (int row = 0;; ++row) {
            while (row >= source->ViewRowCount() && !source->IsFetchedAll())
                if (source->FetchMore() == 0 && source->IsFetchedAll()) break;
            if (row >= source->ViewRowCount()) break;
            if (source->State() == dsInsert && row == source->CurrentRow()) continue;   // not a stored record
            if (share && !takesDefault(row) && table->LoadPackedShared(*source, row)) {
                ++added;
                continue;
            }
            table->LoadPackedRow([&] {
                for (size_t i = 0; i < from.size(); ++i) {
                    const QVariant v = from[i] ? source->RowValue(row, from[i]) : QVariant();
                    if (!v.isNull()) table->LoadPackedValue(v);
                    else if (!nullAs[i].isNull()) table->LoadPackedValue(nullAs[i]);
                    else table->LoadPackedNull();
                }
            });
            ++added;
        }
    });
    if (added > 0) table->SetRecNo(added);
    return true;
}

void Load(TMemTableEh* table, TDataSet* dataSet, const TNewRowDefaults* defaults)
{
    CloseAndCreateDataSet(table);
    if (!dataSet || !dataSet->Active()) return;
    const int recNo = dataSet->RecNo();
    {
        TDetachedEvents events;
        events.Detach(table->BeforeScroll);
        events.Detach(table->AfterScroll);
        events.Detach(dataSet->BeforeScroll);
        events.Detach(dataSet->AfterScroll);
        bool packed;
        {
            // Held back only while packing: the rows appended through the fields get the event.
            TDetachedEvents newRow;
            if (defaults) newRow.Detach(table->OnNewRecord);
            packed = LoadPacked(table, dataSet, defaults);
        }
        if (!packed) table->LoadFromDataSet(dataSet, -1, lmAppend);
        if (recNo > 0 && dataSet->RecNo() != recNo) dataSet->SetRecNo(recNo);
    }
}

} // namespace

void SetNewRowDefaults(TDataSet* table, const TNewRowDefaults& defaults)
{
    for (const auto& [name, value] : defaults) table->FieldByName(name)->SetValue(value);
}

void LoadFromDS(TMemTableEh* table, TDataSet* dataSet)
{
    Load(table, dataSet, nullptr);
}

void LoadFromDS(TMemTableEh* table, TDataSet* dataSet, const TNewRowDefaults& defaults)
{
    Load(table, dataSet, &defaults);
}

} // namespace TMemTableEhHelper
