#pragma once
// What the browser's loaders share: reading a loader's rows where they lie, the pictures of a
// kind's states, the scratch query and the named texts with their macros put in.

#include <QString>
#include <array>
#include <cstring>
#include <vector>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UObjectTypes.h"
#include "platform/dac/OraAccess.h"

namespace UFrmObjectsRows {

inline bool MainConnected() { return DM && DM->OraSessionMain && DM->OraSessionMain->Connected(); }

inline QString Quoted(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// A loader's rows read where they lie (TDataSet::RowCells): a cell a loader only compares makes
// no QVariant and no text, and the rows of one owner share one owner text, so that a row costs
// its node and the text of its name.
class TRows {
public:
    TRows(dac::TOraQuery* q, int columns) : FQ(q), FCells(size_t(columns))
    {
        q->FetchAll();
        FCount = q->ViewRowCount();
    }
    int Count() const { return FCount; }
    bool Next()
    {
        if (++FRow >= FCount) return false;
        FQ->RowCells(FRow, FCells.data(), int(FCells.size()));
        return true;
    }
    // Whether the cell holds exactly that text (a null is the empty text).
    bool Is(int i, QLatin1StringView text) const
    {
        const db::TCellView& c = FCells[size_t(i)];
        switch (c.Form) {
        case db::TCellView::Null:
        case db::TCellView::NullText: return text.isEmpty();
        case db::TCellView::Latin1: return c.Size == text.size() && std::memcmp(c.Data, text.data(), size_t(c.Size)) == 0;
        default: return Text(i) == text;
        }
    }
    bool Empty(int i) const { return Is(i, QLatin1StringView()); }
    QString Text(int i) const
    {
        QString text;
        return db::CellViewText(FCells[size_t(i)], text) ? text : FQ->RowText(FRow, FQ->Fields().Fields(i), false);
    }
    // The cell's text, as last when it holds the same (shared, nothing made).
    const QString& Shared(int i, QString& last) const
    {
        const db::TCellView& c = FCells[size_t(i)];
        bool same = false;
        if (c.Form == db::TCellView::Latin1 && c.Size == last.size()) {
            same = true;
            for (qsizetype k = 0; k < c.Size && same; ++k) same = last.at(k).unicode() == c.Data[k];
        }
        if (!same) last = Text(i);
        return last;
    }

private:
    dac::TOraQuery* FQ;
    std::vector<db::TCellView> FCells;
    int FCount = 0;
    int FRow = -1;
};

// The picture of each state of a kind, found once for a load rather than once a row.
class TPictures {
public:
    explicit TPictures(TObjectTypeIg kind) : FKind(kind) { FIndex.fill(-2); }
    int operator()(TObjectStateIg state)
    {
        int& i = FIndex[size_t(state)];
        if (i == -2) i = UObjectTypes::GetObjectDefImageIndex(FKind, state);
        return i;
    }

private:
    TObjectTypeIg FKind;
    std::array<int, 8> FIndex;
};

// Closes the scratch queries when a loader ends, also by an error.
struct TCloseQueries {
    ~TCloseQueries()
    {
        if (!DM) return;
        DM->OraQuery1->Close();
        DM->OraQuery2->Close();
    }
};

// The scratch query opened on a loader's text (a TCloseQueries of the caller closes it).
inline dac::TOraQuery* OpenScratch(const QString& text)
{
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(text);
    q->Open();
    return q;
}

// A named text of DM.TS with "&o" and "&DBLink" put in.
inline QString NamedText(const char* name, const QString& condition, const QString& link)
{
    QString text = DM->TS->GetMinSQL(QString::fromLatin1(name));
    text.replace(QStringLiteral("&DBLink"), link);
    text.replace(QStringLiteral("&o"), condition);
    return text;
}


} // namespace UFrmObjectsRows
