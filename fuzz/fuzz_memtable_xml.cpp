// The memory-table file reader: any bytes load or are refused with an error of
// the program's family; a file that loads saves, and that save loads and saves
// to the same bytes. A table with a record event (each record appended and
// posted) loads the same records, or refuses the file the same way, as one
// without (records packed straight into its storage).
#include "FuzzSupport.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/data/MemTableEh.h"

namespace {

void MakeTable(db::TMemTableEh& t)
{
    t.FieldDefs().Add("ID", db::ftAutoInc);
    t.FieldDefs().Add("NAME", db::ftString, 30);
    t.FieldDefs().Add("FLAG", db::ftBoolean);
    t.FieldDefs().Add("RATE", db::ftFloat);
    t.FieldDefs().Add("N", db::ftFMTBcd);
    t.FieldDefs().Add("TS", db::ftTimeStamp);
    t.FieldDefs().Add("BIN", db::ftBlob);
    t.FieldDefs().Add("DT", db::ftDateTime);
    t.FieldDefs().Add("I", db::ftInteger);
    t.FieldDefs().Add("L", db::ftLargeint);
    t.CreateDataSet();
}

// Loads the file; what the load gave is the error, or every value with its type.
bool Load(db::TMemTableEh& t, const QString& file, QString& out)
{
    try {
        TMemTableEhHelper::LoadFromXMLFile(&t, file);
    } catch (const rtl::Exception& e) {
        out = e.Message();
        return false;
    }
    for (int row = 0; row < t.ViewRowCount(); ++row)
        for (db::TField* f : t.Fields()) {
            const QVariant v = t.RowValue(row, f);
            out += QString::number(v.typeId()) + u':' + v.toString() + QString::fromLatin1(v.toByteArray().toHex()) + u'|';
        }
    out += QString::number(t.AutoIncValue());
    return true;
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) abort();
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = fuzz::InputFile(data, size, "in.xml");
    db::TMemTableEh t;
    MakeTable(t);
    db::TMemTableEh evented;
    MakeTable(evented);
    evented.AfterPost = [](db::TDataSet*) {};
    QString outcome, eventedOutcome;
    const bool loaded = Load(t, file, outcome);
    FUZZ_CHECK(loaded == Load(evented, file, eventedOutcome) && outcome == eventedOutcome);
    if (!loaded) return 0;
    const QString first = file + QStringLiteral(".1");
    const QString second = file + QStringLiteral(".2");
    TMemTableEhHelper::SaveToXMLFile(&t, first);
    db::TMemTableEh back;
    MakeTable(back);
    TMemTableEhHelper::LoadFromXMLFile(&back, first);
    TMemTableEhHelper::SaveToXMLFile(&back, second);
    FUZZ_CHECK(ReadAll(first) == ReadAll(second));
    return 0;
}
