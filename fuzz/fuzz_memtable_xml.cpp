// The memory-table file reader: any bytes load or are refused with an error of
// the program's family; a file that loads saves, and that save loads and saves
// to the same bytes.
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
    t.CreateDataSet();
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
    try {
        TMemTableEhHelper::LoadFromXMLFile(&t, file);
    } catch (const rtl::Exception&) {
        return 0;
    }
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
