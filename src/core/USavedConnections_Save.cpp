// Saving the connections while another running copy of the program may save
// them too: this copy's changes are written onto the file as it is now.

#include "core/USavedConnections.h"

#include <QFileInfo>

#include "core/UFunc_DataHelpers.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"

using namespace db;

namespace {

const QString kID = QStringLiteral("ID");

int MaxID(TMemTableEh* t)
{
    int id = 0;
    const TField* f = t->FieldByName(kID);
    for (int row = 0; row < t->ViewRowCount(); ++row) id = std::max(id, t->RowValue(row, f).toInt());
    return id;
}

} // namespace

TSavedConnections::TRows TSavedConnections::RowsByID()
{
    TRows rows;
    if (!MT_Connections->Active()) return rows;
    ForAllRows([&] {
        TMemTableEh* t = MT_Connections;
        t->FetchAll();
        const TField* id = t->FieldByName(kID);
        for (int row = 0; row < t->ViewRowCount(); ++row) {
            QVariantList values;
            for (const TField* f : t->Fields())
                if (f->FieldKind() == fkData) values << t->RowValue(row, f);
            rows.insert(t->RowValue(row, id).toInt(), values);
        }
    });
    return rows;
}

void TSavedConnections::RenumberRow(int From, int To)
{
    ForAllRows([&] {
        if (!MT_Connections->Locate(kID, From)) return;
        MT_Connections->Edit();
        MT_Connections->FieldByName(kID)->SetValue(To);
        MT_Connections->Post();
    });
    if (CurrentDBConnectionID == From) CurrentDBConnectionID = To;
}

void TSavedConnections::ApplyChanges(TSavedConnections& Disk, const TRows& Mine)
{
    TMemTableEh* d = Disk.MT_Connections;
    d->FetchAll();
    auto put = [&](const QVariantList& values, bool append) {
        if (append) d->Append();
        else d->Edit();
        int k = 0;
        for (TField* f : d->Fields())
            if (f->FieldKind() == fkData) f->SetValue(values.value(k++));
        d->Post();
    };
    // Rows this copy deleted go, whoever changed them since.
    for (auto it = FSavedRows.cbegin(); it != FSavedRows.cend(); ++it)
        if (!Mine.contains(it.key()) && d->Locate(kID, it.key())) d->Delete();
    // In the table's order, so that added rows come in the order they were added.
    QList<int> order;
    ForAllRows([&] {
        TMemTableEh* t = MT_Connections;
        const TField* id = t->FieldByName(kID);
        for (int row = 0; row < t->ViewRowCount(); ++row) order << t->RowValue(row, id).toInt();
    });
    int nextID = std::max(MaxID(d), MaxID(MT_Connections)) + 1;
    for (int id : order) {
        const QVariantList& values = Mine[id];
        const auto saved = FSavedRows.constFind(id);
        if (saved == FSavedRows.cend()) {
            // A new row: another copy may have given its ID to a row of its own.
            if (d->Locate(kID, id)) {
                RenumberRow(id, nextID);
                id = nextID++;
            }
            QVariantList renumbered = values;
            renumbered[0] = id;   // ID is the first field
            put(renumbered, true);
        } else if (*saved != values) {
            // Changed here: this copy's values win, also over a deletion elsewhere.
            put(values, !d->Locate(kID, id));
        }
    }
}

void TSavedConnections::SaveMT()
{
    if (!MT_Connections->Active()) return;
    MT_Connections->CheckBrowseMode();
    const QString file = GetXMLFileName();
    QString damagedCopy;
    {
        rtl::TFileSaveLock lock(file);
        // The file as it is now, in a table of the same make (fields, calculated
        // values, order of the rows).
        TSavedConnections disk;
        TMemTableEh* d = disk.MT_Connections;
        d->CreateDataSet();
        d->SetIndexFieldNames(MT_Connections->IndexFieldNames());
        const bool exists = QFileInfo::exists(file);
        try {
            TMemTableEhHelper::LoadFromXMLFile(d, file);
        } catch (const rtl::EDamagedFileError&) {
            damagedCopy = rtl::KeepDamagedCopy(
                file, QStringLiteral("it could not be read when it was saved; it was written anew"));
        }

        TMemTableEhHelper::TXMLFileOptions options;
        options.TypeNames.insert(QStringLiteral("LastConnection"), QStringLiteral("Date"));
        options.OwnerOnly = true;
        if (!damagedCopy.isEmpty()) {
            TMemTableEhHelper::SaveToXMLFile(MT_Connections, file, options);
        } else {
            // Without the file (or after a switch of the settings folder) every
            // row is this copy's to write.
            if (!exists || FSavedFile != file) FSavedRows.clear();
            ApplyChanges(disk, RowsByID());
            TMemTableEhHelper::SaveToXMLFile(d, file, options);
        }
        FSavedRows = RowsByID();
        FSavedFile = file;
    }
}
