#include "tools/UImportAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QScopeGuard>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <vector>

#include <mdbtools.h>

#include "platform/rtl/SysUtils.h"

namespace UImportAccess {

namespace {

struct TMdbLib {
    decltype(&mdb_open) Open = nullptr;
    decltype(&mdb_close) Close = nullptr;
    decltype(&mdb_read_catalog) ReadCatalog = nullptr;
    decltype(&mdb_is_system_table) IsSystemTable = nullptr;
    decltype(&mdb_read_table) ReadTable = nullptr;
    decltype(&mdb_read_columns) ReadColumns = nullptr;
    decltype(&mdb_free_tabledef) FreeTable = nullptr;
    decltype(&mdb_bind_column) BindColumn = nullptr;
    decltype(&mdb_rewind_table) Rewind = nullptr;
    decltype(&mdb_fetch_row) FetchRow = nullptr;
    decltype(&mdb_ole_read_full) OleReadFull = nullptr;
    decltype(&mdb_set_bind_size) SetBindSize = nullptr;
    decltype(&mdb_set_date_fmt) SetDateFormat = nullptr;
    decltype(&mdb_set_shortdate_fmt) SetShortDateFormat = nullptr;
    QString Error;
};

const TMdbLib& Mdb()
{
    static const TMdbLib lib = [] {
        TMdbLib l;
        static QLibrary so(QStringLiteral("mdb"), 3);
        if (!so.load()) {
            l.Error = QStringLiteral("Reading Access databases needs mdbtools' library libmdb (package libmdb3): %1").arg(so.errorString());
            return l;
        }
        bool all = true;
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(so.resolve(name));
            if (!fn) all = false;
        };
        get(l.Open, "mdb_open");
        get(l.Close, "mdb_close");
        get(l.ReadCatalog, "mdb_read_catalog");
        get(l.IsSystemTable, "mdb_is_system_table");
        get(l.ReadTable, "mdb_read_table");
        get(l.ReadColumns, "mdb_read_columns");
        get(l.FreeTable, "mdb_free_tabledef");
        get(l.BindColumn, "mdb_bind_column");
        get(l.Rewind, "mdb_rewind_table");
        get(l.FetchRow, "mdb_fetch_row");
        get(l.OleReadFull, "mdb_ole_read_full");
        get(l.SetBindSize, "mdb_set_bind_size");
        get(l.SetDateFormat, "mdb_set_date_fmt");
        get(l.SetShortDateFormat, "mdb_set_shortdate_fmt");
        if (!all) l.Error = QStringLiteral("The library libmdb (%1) lacks the functions the import reads with.").arg(so.fileName());
        return l;
    }();
    if (!lib.Error.isEmpty()) throw rtl::Exception(lib.Error);
    return lib;
}

// A value of up to this many bytes is read whole (a longer memo is cut there, as mdbtools'
// own export cuts it).
constexpr size_t kBindSize = 200000;

// The open database; closed when it goes.
struct TDatabase {
    const TMdbLib& Lib;
    MdbHandle* Handle = nullptr;

    TDatabase(const TMdbLib& lib, const QString& FileName) : Lib(lib)
    {
        // The library says nothing of why a file fails to open but on the standard error:
        // a missing file is told apart, anything else is no Access file it can read.
        if (!QFileInfo(FileName).isFile())
            throw rtl::Exception(QStringLiteral("The file \"%1\" does not exist.").arg(FileName));
        Handle = Lib.Open(QFile::encodeName(FileName).constData(), MDB_NOFLAGS);
        if (!Handle)
            throw rtl::Exception(QStringLiteral("mdbtools could not open \"%1\": it is no Access database it can read "
                                                "(damaged, cut or encrypted).").arg(FileName));
        Lib.SetDateFormat(Handle, "%Y-%m-%d %H:%M:%S");
        Lib.SetShortDateFormat(Handle, "%Y-%m-%d");
        Lib.SetBindSize(Handle, kBindSize);
    }
    ~TDatabase() { Lib.Close(Handle); }
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // The catalog's tables (system ones among them); raises when it cannot be read.
    std::vector<MdbCatalogEntry*> Tables(const QString& FileName) const
    {
        GPtrArray* catalog = Lib.ReadCatalog(Handle, MDB_TABLE);
        if (!catalog)
            throw rtl::Exception(QStringLiteral("mdbtools could not read the catalog of \"%1\": the file is damaged, cut or encrypted.").arg(FileName));
        std::vector<MdbCatalogEntry*> out;
        for (guint i = 0; i < catalog->len; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(catalog->pdata[i]);
            if (e->object_type == MDB_TABLE) out.push_back(e);
        }
        return out;
    }
};

bool IsUserTable(const TMdbLib& lib, MdbCatalogEntry* e)
{
    return !lib.IsSystemTable(e) && !QByteArrayView(static_cast<const char*>(e->object_name)).startsWith("MSys");
}

// Numbers are formatted by the C library: in the "C" locale for this thread while the rows are
// read, so a decimal comma of the user's locale never comes in.
struct TCNumbers {
    locale_t C = newlocale(LC_ALL_MASK, "C", locale_t(0));
    locale_t Saved = C ? uselocale(C) : locale_t(0);
    ~TCNumbers()
    {
        if (!C) return;
        uselocale(Saved);
        freelocale(C);
    }
};

} // namespace

QStringList Tables(const QString& FileName)
{
    const TMdbLib& lib = Mdb();
    const TDatabase db(lib, FileName);
    QStringList tables;
    for (MdbCatalogEntry* e : db.Tables(FileName))
        if (IsUserTable(lib, e)) tables << QString::fromUtf8(e->object_name);
    return tables;
}

UImportText::TTextTable Table(const QString& FileName, const QString& TableName)
{
    const TMdbLib& lib = Mdb();
    const TDatabase db(lib, FileName);
    MdbCatalogEntry* entry = nullptr;
    for (MdbCatalogEntry* e : db.Tables(FileName))
        if (IsUserTable(lib, e) && QString::fromUtf8(e->object_name) == TableName) entry = e;
    if (!entry) throw rtl::Exception(QStringLiteral("The database \"%1\" has no table %2.").arg(FileName, TableName));
    MdbTableDef* table = lib.ReadTable(entry);
    if (!table) throw rtl::Exception(QStringLiteral("mdbtools could not read the table %1 of \"%2\".").arg(TableName, FileName));
    const auto freeTable = qScopeGuard([&] { lib.FreeTable(table); });
    if (!lib.ReadColumns(table))
        throw rtl::Exception(QStringLiteral("mdbtools could not read the columns of the table %1 of \"%2\".").arg(TableName, FileName));

    UImportText::TTextTable out;
    const int n = int(table->num_cols);
    std::vector<std::unique_ptr<char[]>> values(static_cast<size_t>(n));
    std::vector<int> lengths(static_cast<size_t>(n), 0);
    std::vector<MdbColumn*> columns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        columns[size_t(i)] = static_cast<MdbColumn*>(table->columns->pdata[i]);
        out.Fields << QString::fromUtf8(columns[size_t(i)]->name);
        values[size_t(i)] = std::make_unique<char[]>(kBindSize);
        if (lib.BindColumn(table, i + 1, values[size_t(i)].get(), &lengths[size_t(i)]) == -1)
            throw rtl::Exception(QStringLiteral("mdbtools could not read the column %1 of the table %2.").arg(out.Fields.last(), TableName));
    }
    out.Rows.SetColumns(n);
    const TCNumbers numbers;
    lib.Rewind(table);
    while (lib.FetchRow(table)) {
        for (int i = 0; i < n; ++i) {
            const int len = lengths[size_t(i)];
            MdbColumn* col = columns[size_t(i)];
            if (len <= 0) {
                out.Rows.AddValue(QByteArrayView());
            } else if (col->col_type == MDB_OLE) {
                size_t size = 0;
                void* data = lib.OleReadFull(db.Handle, col, &size);
                out.Rows.AddValue(QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size)).toHex().toUpper());
                std::free(data);
            } else if (col->col_type == MDB_BINARY) {
                out.Rows.AddValue(QByteArray::fromRawData(values[size_t(i)].get(), len).toHex().toUpper());
            } else {
                out.Rows.AddValue(QByteArrayView(values[size_t(i)].get(), len));
            }
        }
    }
    return out;
}

} // namespace UImportAccess
