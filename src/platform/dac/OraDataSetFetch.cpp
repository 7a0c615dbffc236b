// The fetch of a TOraDataSet: the driver hands each row's values to a sink that packs them into
// the dataset's storage (the typed forms straight, any other value through ConvertColumnValue).

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/TextEncoding.h"

#include <QScopeGuard>

#include <exception>

namespace dac {

using namespace db;

class TOraDataSet::TFetchSink final : public IOraRowSink {
public:
    explicit TFetchSink(TOraDataSet& ds) : FDs(ds)
    {
        // Columns whose typed values ConvertColumnValue would change take the QVariant way.
        for (const TOraColumn& c : ds.FColumns)
            FPlain.push_back(!(c.TypeCode == OraType::CHAR && ds.FOptions.TrimFixedChar));
    }

    int Rows() const { return FRows; }
    // Drops a row the driver left unfinished (it threw).
    void Drop()
    {
        if (FInRow) FDs.AbandonFetchedRow();
        FInRow = false;
    }
    // Rethrows what a row's conversion threw.
    void Finish()
    {
        Drop();
        if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
    }

    void Null() override
    {
        if (Cell()) FDs.FetchedNull();
        Next();
    }
    void Number(qint64 mantissa, int scale) override
    {
        if (Cell()) Guard([&] { FDs.FetchedDecimal(mantissa, scale); });
        Next();
    }
    void Text(const char* utf8, qsizetype size) override
    {
        if (Cell()) {
            if (FColumn == FDs.FRowIdColumn) FRowId = QString::fromUtf8(utf8, size);
            if (size_t(FColumn) < FPlain.size() && FPlain[size_t(FColumn)]) Guard([&] { FDs.FetchedText(utf8, size); });
            else Convert(rtl::Utf8Value(utf8, size));
        }
        Next();
    }
    void Date(qint32 julianDay, int secondOfDay) override
    {
        if (Cell()) Guard([&] { FDs.FetchedDate(julianDay, secondOfDay); });
        Next();
    }
    void Value(const QVariant& value) override
    {
        if (Cell()) {
            if (FColumn == FDs.FRowIdColumn) FRowId = value;
            Convert(value);
        }
        Next();
    }
    void EndRow() override
    {
        if (Cell()) {
            Guard([&] {
                FInRow = false;
                TRecordData* rec = FDs.EndFetchedRow();
                if (FRowId.isValid()) rec->Extra = FRowId.toString();
            });
            ++FRows;
        }
        FInRow = false;
        FColumn = 0;
        if (FRowId.isValid()) FRowId = QVariant();
    }

private:
    // Whether the cell is to be stored: not after a failed conversion, which ends the page.
    bool Cell()
    {
        if (FError) return false;
        if (!FInRow) {
            FDs.BeginFetchedRow();
            FInRow = true;
        }
        return true;
    }
    void Next() { ++FColumn; }
    void Convert(const QVariant& value)
    {
        QVariant v = value;
        Guard([&] { FDs.FetchedValue(FDs.ConvertColumnValue(v, size_t(FColumn))); });
    }
    template <typename Fn>
    void Guard(Fn fn)
    {
        try {
            fn();
        } catch (...) {
            FError = std::current_exception();
            if (FInRow) FDs.AbandonFetchedRow();
            FInRow = false;
        }
    }

    TOraDataSet& FDs;
    std::vector<bool> FPlain;
    int FColumn = 0;
    int FRows = 0;
    bool FInRow = false;
    QVariant FRowId;
    std::exception_ptr FError;
};

int TOraDataSet::FetchRecords(int maxCount)
{
    if (!FReader || !FSession) {
        SetCursorExhausted(true);
        return 0;
    }
    TOraSession::TRun run(FSession, this);
    FExecuting = true;
    auto done = qScopeGuard([this] { FExecuting = false; });
    const int page = FetchRows() > 0 ? FetchRows() : 1;
    int added = 0;
    while (FFetchAll || added < maxCount) {
        const int want = FFetchAll ? page : std::min(page, maxCount - added);
        TFetchSink sink(*this);
        int n = 0;
        try {
            n = FSession->FetchInto(FReader, want, sink, FGeneration, this);
        } catch (const EDatabaseError&) {
            // The cursor belongs to an earlier connection: the rows read so far stay.
            sink.Drop();
            ReleaseStatement();
            SetCursorExhausted(true);
            throw;
        } catch (...) {
            sink.Drop();
            throw;
        }
        // A value that did not convert fails the page after the rows before it.
        sink.Finish();
        added += n;
        FFetched += n;
        if (FReader->Eof() || n == 0) {
            SetCursorExhausted(true);
            // Free the server cursor as soon as it is read to the end.
            ReleaseStatement();
            break;
        }
    }
    return added;
}

} // namespace dac
