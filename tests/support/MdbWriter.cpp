#include "support/MdbWriter.h"

#include <QDate>

#include <cstring>

namespace testsupport {

namespace {

constexpr int kPage = 4096;

void Put16(QByteArray& b, int at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void Put32(QByteArray& b, int at, quint32 v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

QByteArray U16(quint32 v)
{
    QByteArray b(2, 0);
    Put16(b, 0, v);
    return b;
}

QByteArray Ucs2(const QString& s)
{
    QByteArray b;
    for (QChar c : s) b += U16(c.unicode());
    return b;
}

bool Variable(TMdbColumn::TKind k) { return k == TMdbColumn::Text || k == TMdbColumn::Ole; }
int FixedSize(TMdbColumn::TKind k) { return k == TMdbColumn::Long ? 4 : Variable(k) ? 0 : 8; }

// A row as a data page holds it: the column count, the fixed values, the variable ones, then
// from the end backwards the null mask, the variable count, their offsets and the end of data.
QByteArray EncodeRow(const QVector<TMdbColumn>& cols, const QVariantList& values)
{
    const int n = int(cols.size());
    int fixedSize = 0, varCount = 0;
    for (const TMdbColumn& c : cols) {
        fixedSize += FixedSize(c.Kind);
        if (Variable(c.Kind)) ++varCount;
    }
    QByteArray fixed(fixedSize, 0), var, nulls((n + 7) / 8, 0);
    QVector<int> varOffsets;
    int at = 0;
    for (int i = 0; i < n; ++i) {
        const QVariant v = values.value(i);
        const bool null = v.isNull() || !v.isValid() || cols[i].Kind == TMdbColumn::Ole;
        if (!null) nulls[i / 8] = char(nulls[i / 8] | (1 << (i % 8)));
        switch (cols[i].Kind) {
        case TMdbColumn::Ole:
            varOffsets << 2 + fixedSize + int(var.size());
            break;
        case TMdbColumn::Text:
            varOffsets << 2 + fixedSize + int(var.size());
            if (!null) var += Ucs2(v.toString());
            break;
        case TMdbColumn::Long:
            if (!null) Put32(fixed, at, quint32(v.toInt()));
            break;
        case TMdbColumn::Double:
        case TMdbColumn::DateTime: {
            double d = 0;
            if (!null && cols[i].Kind == TMdbColumn::Double) d = v.toDouble();
            if (!null && cols[i].Kind == TMdbColumn::DateTime) {
                const QDateTime t = v.toDateTime();
                d = double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
            }
            if (!null) std::memcpy(fixed.data() + at, &d, 8);
            break;
        }
        }
        at += FixedSize(cols[i].Kind);
    }
    QByteArray row = U16(quint32(n)) + fixed + var;
    if (varCount > 0) {
        row += U16(quint32(2 + fixedSize + var.size()));
        for (int i = varCount - 1; i >= 0; --i) row += U16(quint32(varOffsets[i]));
        row += U16(quint32(varCount));
    }
    return row + nulls;
}

// A page of rows (type 1 data page, or the page of usage maps with no table).
QByteArray DataPage(const QVector<QByteArray>& rows, quint32 tdefPage)
{
    QByteArray p(kPage, 0);
    p[0] = 0x01;
    p[1] = 0x01;
    Put32(p, 4, tdefPage);
    Put16(p, 12, quint32(rows.size()));
    int end = kPage;
    for (int i = 0; i < rows.size(); ++i) {
        end -= int(rows[i].size());
        std::memcpy(p.data() + end, rows[i].constData(), size_t(rows[i].size()));
        Put16(p, 14 + 2 * i, quint32(end));
    }
    Put16(p, 2, quint32(end - (14 + 2 * int(rows.size()))));
    return p;
}

QByteArray TdefPage(const TMdbTable& t, qsizetype rowCount, quint32 usageRow, quint32 freeRow)
{
    QByteArray p(kPage, 0);
    p[0] = 0x02;
    p[1] = 0x01;
    const int n = int(t.Columns.size());
    int varCount = 0;
    for (const TMdbColumn& c : t.Columns)
        if (Variable(c.Kind)) ++varCount;
    Put32(p, 12, 1625);
    Put32(p, 16, quint32(rowCount));
    p[40] = char(t.System ? 0x53 : 0x4E);
    Put16(p, 41, quint32(n));
    Put16(p, 43, quint32(varCount));
    Put16(p, 45, quint32(n));
    Put32(p, 55, usageRow);
    Put32(p, 59, freeRow);
    int at = 63, fixedAt = 0, varAt = 0;
    for (int i = 0; i < n; ++i, at += 25) {
        const TMdbColumn& c = t.Columns[i];
        const bool text = c.Kind == TMdbColumn::Text, var = Variable(c.Kind);
        p[at] = char(c.Kind == TMdbColumn::Long       ? 0x04
                     : c.Kind == TMdbColumn::Double   ? 0x07
                     : c.Kind == TMdbColumn::DateTime ? 0x08
                     : c.Kind == TMdbColumn::Ole      ? 0x0B
                                                      : 0x0A);
        Put32(p, at + 1, 1625);
        Put16(p, at + 5, quint32(i));
        Put16(p, at + 7, quint32(var ? varAt++ : 0));
        Put16(p, at + 9, quint32(i));
        if (text) Put16(p, at + 11, 0x409);
        p[at + 15] = char(var ? 0x02 : 0x03);
        Put16(p, at + 21, quint32(var ? 0 : fixedAt));
        Put16(p, at + 23, quint32(text ? 510 : FixedSize(c.Kind)));
        fixedAt += FixedSize(c.Kind);
    }
    for (const TMdbColumn& c : t.Columns) {
        const QByteArray name = Ucs2(c.Name);
        Put16(p, at, quint32(name.size()));
        std::memcpy(p.data() + at + 2, name.constData(), size_t(name.size()));
        at += 2 + int(name.size());
    }
    Put16(p, at, 0xFFFF);
    at += 2;
    Put32(p, 8, quint32(at - 8));
    Put16(p, 2, quint32(kPage - at - 8));
    return p;
}

// A type 0 usage map from page 0: one bit a page.
QByteArray UsageMap(const QVector<int>& pages)
{
    QByteArray m(5 + 64, 0);
    for (int page : pages) m[5 + page / 8] = char(m[5 + page / 8] | (1 << (page % 8)));
    return m;
}

// The header's masked part: RC4 with the engine's fixed key over 128 bytes from 0x18.
void Mask(QByteArray& page)
{
    const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < 128; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        page[0x18 + k] = char(page[0x18 + k] ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

// Rows packed into data pages in order; empty when one does not fit.
QVector<QVector<QByteArray>> Pack(const QVector<QByteArray>& rows, bool& fits)
{
    QVector<QVector<QByteArray>> pages(1);
    int used = 14;
    for (const QByteArray& r : rows) {
        if (14 + 2 + r.size() > kPage) fits = false;
        if (used + 2 + r.size() > kPage || pages.back().size() == 255) {
            pages.append(QVector<QByteArray>());
            used = 14;
        }
        pages.back() << r;
        used += 2 + int(r.size());
    }
    return pages;
}

} // namespace

QByteArray MdbFile(const QVector<TMdbTable>& Tables, int Version)
{
    bool fits = true;
    // Pages: 0 the database, 1 the usage maps, 2 the catalog's definition, 3 its rows, then each
    // table's definition and rows.
    struct TPlaced {
        const TMdbTable* Table;
        int Tdef;
        QVector<QVector<QByteArray>> Pages;
    };
    QVector<TPlaced> placed;
    int next = 4;
    for (const TMdbTable& t : Tables) {
        QVector<QByteArray> rows;
        for (const QVariantList& r : t.Rows) rows << EncodeRow(t.Columns, r);
        TPlaced p{&t, next, Pack(rows, fits)};
        next += 1 + int(p.Pages.size());
        placed << p;
    }
    TMdbTable catalog{QStringLiteral("MSysObjects"),
                      {{QStringLiteral("Id"), TMdbColumn::Long},
                       {QStringLiteral("Name"), TMdbColumn::Text},
                       {QStringLiteral("Type"), TMdbColumn::Long},
                       {QStringLiteral("Flags"), TMdbColumn::Long},
                       {QStringLiteral("LvProp"), TMdbColumn::Ole}},
                      {},
                      true};
    const int systemFlags = int(0x80000002u);
    catalog.Rows << QVariantList{2, catalog.Name, 1, systemFlags};
    for (const TPlaced& p : placed) catalog.Rows << QVariantList{p.Tdef, p.Table->Name, 1, p.Table->System ? systemFlags : 0};
    QVector<QByteArray> catalogRows;
    for (const QVariantList& r : catalog.Rows) catalogRows << EncodeRow(catalog.Columns, r);
    const QVector<QVector<QByteArray>> catalogPages = Pack(catalogRows, fits);
    if (!fits || catalogPages.size() > 1) return {};

    QByteArray file(kPage * next, 0);
    const auto put = [&file](int page, const QByteArray& bytes) { std::memcpy(file.data() + page * kPage, bytes.constData(), kPage); };
    QByteArray head(kPage, 0);
    head[1] = 0x01;
    std::memcpy(head.data() + 4, Version >= 2 ? "Standard ACE DB" : "Standard Jet DB", 15);
    Put32(head, 0x14, quint32(Version));
    Put16(head, 0x3C, 1252);
    Put16(head, 0x6E, 0x409);
    Mask(head);
    put(0, head);
    // The usage maps: two rows a table (its pages, its pages with free space).
    QVector<QByteArray> maps{UsageMap({3}), UsageMap({})};
    put(2, TdefPage(catalog, catalog.Rows.size(), (1u << 8) | 0u, (1u << 8) | 1u));
    put(3, DataPage(catalogPages[0], 2));
    for (const TPlaced& p : placed) {
        QVector<int> pages;
        for (int i = 0; i < p.Pages.size(); ++i) {
            pages << p.Tdef + 1 + i;
            put(p.Tdef + 1 + i, DataPage(p.Pages[i], quint32(p.Tdef)));
        }
        const quint32 usage = (1u << 8) | quint32(maps.size());
        maps << UsageMap(pages) << UsageMap({});
        put(p.Tdef, TdefPage(*p.Table, p.Table->Rows.size(), usage, usage + 1));
    }
    put(1, DataPage(maps, 0));
    return file;
}

} // namespace testsupport
