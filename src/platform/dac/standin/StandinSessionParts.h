#pragma once
// Pieces shared by the stand-in session's source files (not for other units):
// the lost-connection messages, SQLite value reading, and the row source that
// steps a SQLite statement as the client fetches.

#include "platform/dac/standin/StandinSession.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"
#include "platform/rtl/TextEncoding.h"

#include <QScopeGuard>

namespace dac::standin {

[[noreturn]] inline void Ora(const QString& message) { throw rtl::EOraError(message); }

QString LostMessage(int code);

inline QString Utf8(const unsigned char* s, int n) { return rtl::Utf8Value(reinterpret_cast<const char*>(s), n); }

// A SQLite value in its natural Qt form.
QVariant NaturalValue(sqlite3_stmt* st, int i);
QVariant NaturalValue(sqlite3_value* v);

// Queries read from SQLite.
class TSqliteRowSource : public TRowSource {
public:
    TSqliteRowSource(std::weak_ptr<TStandinSession> session, sqlite3_stmt* st) : Session(std::move(session)), St(st) {}
    ~TSqliteRowSource() override { Finish(); }

    // Steps to the first row, so that describe can see values and errors surface at execute.
    void Start()
    {
        Step();
    }

    int Fetch(int maxRows, std::vector<TOraRow>& rows) override
    {
        int n = 0;
        while (n < maxRows) {
            if (!Buffer.empty() || Drained) {
                if (BufNext >= Buffer.size()) break;
                rows.push_back(Buffer[BufNext++]);
                ++n;
                continue;
            }
            if (!HaveRow) break;
            rows.push_back(Current());
            ++n;
            Step();
        }
        Fetched += n;
        return n;
    }

    int FetchInto(int maxRows, IOraRowSink& sink) override;
    // A text cell is written into the text the cell holds where no one else holds it.
    int FetchOver(const std::function<QVariant&(size_t)>& cell) override;

    bool Eof() const override
    {
        if (Drained) return BufNext >= Buffer.size();
        return !HaveRow;
    }

    void Drain() override
    {
        if (Drained) return;
        while (HaveRow) {
            Buffer.push_back(Current());
            Step();
        }
        Drained = true;
        Finish();
    }

    void Close() override
    {
        Finish();
        HaveRow = false;
        Drained = true;
        Buffer.clear();
        BufNext = 0;
    }

    std::weak_ptr<TStandinSession> Session;
    sqlite3_stmt* St = nullptr;
    bool HaveRow = false;
    bool Drained = false;
    std::vector<TOraRow> Buffer;
    size_t BufNext = 0;

private:
    // How a column's values are handed in typed form (FetchInto).
    enum class TCellForm : unsigned char { Number, Text, Date, Value };
    std::vector<TCellForm> Forms;
    void HandCell(int i, IOraRowSink& sink);

    TOraRow Current()
    {
        // The connection's lock taken once for the row rather than by each cell's calls: the
        // cells are read as the row's values, which it protects.
        sqlite3_mutex* lock = sqlite3_db_mutex(sqlite3_db_handle(St));
        sqlite3_mutex_enter(lock);
        const auto unlock = qScopeGuard([lock] { sqlite3_mutex_leave(lock); });
        TOraRow row;
        row.reserve(Columns.size());
        for (int i = 0; i < static_cast<int>(Columns.size()); ++i) row.push_back(CellValue(i, sqlite3_column_value(St, i)));
        return row;
    }
    // Cell i (its value v) as ValueForColumn gives it, read straight from SQLite's buffer where
    // its form allows.
    QVariant CellValue(int i, sqlite3_value* v) const;
    // The same written over target.
    void CellOver(int i, QVariant& target) const;

    void Step()
    {
        if (!St) { HaveRow = false; return; }
        auto s = Session.lock();
        StepIn(s.get());
    }

    // Step for a caller that holds the session (a batch of rows takes it once).
    void StepIn(TStandinSession* s)
    {
        if (!St) { HaveRow = false; return; }
        if (!s || s->IsDead()) Ora(LostMessage(3114));
        const int rc = sqlite3_step(St);
        if (rc == SQLITE_ROW) { HaveRow = true; return; }
        HaveRow = false;
        if (rc == SQLITE_DONE) { Finish(); return; }
        sqlite3_stmt* failed = St;
        St = nullptr;
        try {
            s->RaiseSqlite(rc, QString::fromUtf8(sqlite3_sql(failed)), TStmtKind::Select);
        } catch (...) {
            sqlite3_finalize(failed);
            throw;
        }
    }

    void Finish()
    {
        if (St) sqlite3_finalize(St);
        St = nullptr;
    }
};

} // namespace dac::standin
