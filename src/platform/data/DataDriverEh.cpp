#include "platform/data/DataDriverEh.h"

#include "platform/data/MemTableEh.h"

#include <QVarLengthArray>

namespace db {

namespace {
TMemTableFieldBuilder& Builder()
{
    static TMemTableFieldBuilder builder = DefaultMemTableFieldBuilder;
    return builder;
}
} // namespace

const TMemTableFieldBuilder& MemTableFieldBuilder() { return Builder(); }

void SetMemTableFieldBuilder(TMemTableFieldBuilder builder)
{
    Builder() = builder ? std::move(builder) : TMemTableFieldBuilder(DefaultMemTableFieldBuilder);
}

void DefaultMemTableFieldBuilder(TFieldDefs& defs, const TField* providerField)
{
    TFieldType type = providerField->DataType();
    switch (type) {
    case ftBlob: case ftMemo: case ftCursor: case ftADT: case ftDataSet: case ftOraBlob: case ftOraClob:
    case ftOraBFile: case ftOraXML: case ftOraLong: case ftOraLongRaw:
        type = ftBlob;
        break;
    default:
        break;
    }
    TFieldDef& d = defs.Add(providerField->FieldName(), type, type == ftBlob ? 0 : providerField->Size());
    d.Precision = providerField->Precision();
    d.Scale = providerField->Scale();
}

TDataSetDriverEh::TDataSetDriverEh(QObject* owner) : QObject(owner) {}

TDataSetDriverEh::~TDataSetDriverEh() = default;

void TDataSetDriverEh::SetProviderDataSet(TDataSet* provider)
{
    FProvider = provider;
    FRowRuns.clear();
    FWrittenRows.clear();
    FRowsRead = 0;
    FLastRead = TBookmark();
    FEOF = true;
}

bool TDataSetDriverEh::ProviderEOF() const
{
    // A provider closed by its owner has nothing more to give.
    if (FEOF || !FProvider || !FProvider->Active()) return true;
    return false;
}

void TDataSetDriverEh::OpenForTable(TMemTableEh* table)
{
    if (!FProvider) throw EDatabaseError(QStringLiteral("The data driver has no provider dataset"));
    if (!FProvider->Active()) FProvider->Open();
    FRowsRead = 0;
    FLastRead = TBookmark();
    FEOF = false;
    FRowRuns.clear();
    FWrittenRows.clear();
    TFieldDefs& defs = table->FieldDefs();
    defs.Clear();
    const TMemTableFieldBuilder& build = MemTableFieldBuilder();
    FSourceFields.clear();
    FTableFields.clear();
    for (TField* f : FProvider->Fields()) {
        if (f->FieldKind() != fkData) continue;
        const int before = defs.Count();
        build(defs, f);
        for (int i = before; i < defs.Count(); ++i) FSourceFields.push_back(f->Index());
    }
    if (FProvider->IsFetchedAll() && FProvider->ViewRowCount() == 0) FEOF = true;
}

void TDataSetDriverEh::Restart()
{
    FRowsRead = 0;
    FLastRead = TBookmark();
    FNextRow = 0;
    FEOF = !FProvider || !FProvider->Active() || (FProvider->IsFetchedAll() && FProvider->ViewRowCount() == 0);
}

int TDataSetDriverEh::NextProviderRow()
{
    if (FRowsRead == 0 || !FLastRead.IsValid()) return 0;
    // Where the last read left off, unless the provider's rows moved since.
    if (FNextRow > 0 && FNextRow <= FProvider->ViewRowCount() && FProvider->RowBookmark(FNextRow - 1) == FLastRead)
        return FNextRow;
    const int row = FProvider->RowOfBookmark(FLastRead);
    if (row < 0) {
        // The provider ran again (a new condition): its rows start anew.
        FRowsRead = 0;
        FLastRead = TBookmark();
        return 0;
    }
    return row + 1;
}

bool TDataSetDriverEh::ReadRecord(TMemTableEh* table)
{
    FAppended = false;
    if (OnReadRecord) OnReadRecord(this, table);
    else DefaultReadRecord(table);
    return FAppended;
}

bool TDataSetDriverEh::DefaultReadRecord(TMemTableEh* table)
{
    TDataSet* p = FProvider;
    if (!p || !p->Active()) {
        FEOF = true;
        return false;
    }
    int row = NextProviderRow();
    while (row >= p->ViewRowCount()) {
        if (p->IsFetchedAll()) {
            FEOF = true;
            return false;
        }
        p->FetchMore();   // the provider's next page: one round trip
    }
    const TFieldDefs& defs = table->FieldDefs();
    const int n = std::min(defs.Count(), int(FSourceFields.size()));
    const TFields& sourceFields = p->Fields();
    if (int(FTableFields.size()) != n) {
        FTableFields.clear();
        for (int i = 0; i < n; ++i) FTableFields.push_back(table->FindField(defs[i].Name));
    }
    // Without a hook no value is given: a wide row's check makes no value per field (a refresh
    // of thousands of rows runs it on the thread that shows them).
    const bool hook = bool(OnAssignFieldValue);
    QVarLengthArray<QVariant, 32> given(hook ? n : 0);
    QVarLengthArray<bool, 32> processed(hook ? n : 0);
    // A row the table holds unchanged (the same fields and types, no value given by the hook)
    // is shared with the provider instead of copied.
    bool same = n == sourceFields.Count();
    for (int i = 0; i < n; ++i) {
        // By position: a provider that ran again has new field objects.
        const int at = FSourceFields[size_t(i)];
        if (at >= sourceFields.Count()) throw EDatabaseError(QStringLiteral("The provider dataset has other fields now"));
        const TField* source = sourceFields[at];
        const TField* target = FTableFields[size_t(i)];
        bool byHook = false;
        if (hook) {
            processed[i] = false;
            OnAssignFieldValue(this, target, source, given[i], processed[i]);
            byHook = processed[i];
        }
        same = same && !byHook && at == i && target && target->Index() == i
               && target->DataType() == source->DataType() && target->Size() == source->Size();
    }
    TRecordData* added = same ? table->AppendDriverSharedRow(*p, row) : nullptr;
    if (!added) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.push_back(hook && processed[i] ? std::move(given[i]) : p->RowValue(row, sourceFields[FSourceFields[size_t(i)]]));
        added = table->AppendDriverRow(values);
    }
    FLastRead = p->RowBookmark(row);
    if (added) NoteProviderRow(added->Id, FLastRead.Id);
    FNextRow = row + 1;
    ++FRowsRead;
    FAppended = true;
    if (row + 1 >= p->ViewRowCount() && p->IsFetchedAll()) FEOF = true;
    return true;
}

} // namespace db
