#include "tools/UImportText.h"

#include <QLibrary>
#include <QRegularExpression>

#include <csv.h>

#include "platform/rtl/SysUtils.h"

namespace UImportText {

namespace {

struct TCsvLib {
    decltype(&csv_init) Init = nullptr;
    decltype(&csv_parse) Parse = nullptr;
    decltype(&csv_fini) Fini = nullptr;
    decltype(&csv_free) Free = nullptr;
    decltype(&csv_set_delim) SetDelim = nullptr;
    decltype(&csv_set_quote) SetQuote = nullptr;
    decltype(&csv_set_space_func) SetSpaceFunc = nullptr;
    QString Error;
};

const TCsvLib& Csv()
{
    static const TCsvLib lib = [] {
        TCsvLib l;
        static QLibrary so(QStringLiteral("csv"), 3);
        if (!so.load()) {
            l.Error = QStringLiteral("Reading text files needs the library libcsv: %1").arg(so.errorString());
            return l;
        }
        bool all = true;
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(so.resolve(name));
            if (!fn) all = false;
        };
        get(l.Init, "csv_init");
        get(l.Parse, "csv_parse");
        get(l.Fini, "csv_fini");
        get(l.Free, "csv_free");
        get(l.SetDelim, "csv_set_delim");
        get(l.SetQuote, "csv_set_quote");
        get(l.SetSpaceFunc, "csv_set_space_func");
        if (!all) l.Error = QStringLiteral("The library libcsv (%1) lacks the parser functions.").arg(so.fileName());
        return l;
    }();
    return lib;
}

// No blank is the library's: values keep their spaces until "Trim spaces" says otherwise.
int NoSpace(unsigned char) { return 0; }

struct TCollect {
    QStringList Record;
    QVector<QStringList> Records;
};

void OnField(void* data, size_t len, void* self)
{
    auto* c = static_cast<TCollect*>(self);
    c->Record << (data && len ? QString::fromUtf8(static_cast<const char*>(data), qsizetype(len)) : QString());
}

void OnRecord(int, void* self)
{
    auto* c = static_cast<TCollect*>(self);
    c->Records << c->Record;
    c->Record.clear();
}

QString Trimmed(const QString& s, TTrimSpaces how)
{
    if (s.isNull()) return s;
    qsizetype b = 0, e = s.size();
    if (how == tsLeft || how == tsBoth)
        while (b < e && s[b].isSpace()) ++b;
    if (how == tsRight || how == tsBoth)
        while (e > b && s[e - 1].isSpace()) --e;
    return b == 0 && e == s.size() ? s : s.mid(b, e - b);
}

bool EmptyRecord(const QStringList& r)
{
    for (const QString& v : r)
        if (!v.trimmed().isEmpty()) return false;
    return true;
}

} // namespace

QStringList HeaderNames(const QStringList& items)
{
    QStringList names;
    for (int i = 0; i < items.size(); ++i) {
        QString base = items[i].trimmed();
        if (base.isEmpty()) base = QStringLiteral("Field%1").arg(i);
        QString name = base;
        for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n) name = base + QStringLiteral("_%1").arg(n);
        names << name;
    }
    return names;
}

TFormatGuess GuessFormat(const QString& text)
{
    TFormatGuess g;
    const QStringList lines = text.split(u'\n');
    const QString first = lines.value(0).chopped(lines.value(0).endsWith(u'\r') ? 1 : 0);
    const auto n = [&first](QChar c) { return int(first.count(c)); };
    const int T = n(u'\t'), S = n(u';'), C = n(u','), P = n(u' ');
    if (C < S && T < S) g.Delimiter = QStringLiteral("Semicolon (;)");
    else if (S < C && T < C) g.Delimiter = QStringLiteral("Comma (,)");
    else if (S < T && C < T) g.Delimiter = QStringLiteral("Tab");
    else if (P > 0 && C < P && T < P && S < P) g.Delimiter = QStringLiteral("Space");
    else if (S > 0) g.Delimiter = QStringLiteral("Semicolon (;)");
    else if (C == 0) g.Delimiter = QStringLiteral("Tab");
    else g.Delimiter = QStringLiteral("Comma (,)");
    const int D = n(u'"'), Q = n(u'\'');
    g.Quote = D > 0 && Q < D ? QStringLiteral("\"") : Q > 0 && D < Q ? QStringLiteral("'") : QStringLiteral("None");
    // A writer quotes only the values that need it, so a header without quotes says nothing of
    // the rows: a double quote that opens a value anywhere keeps quoting on (a quote inside an
    // unquoted value stays a character of it).
    if (D == 0 && Q == 0) {
        static const QRegularExpression opens(QStringLiteral("(^|[\\t;, ])\""), QRegularExpression::MultilineOption);
        if (opens.match(text).hasMatch()) g.Quote = QStringLiteral("\"");
    }
    const QString second = lines.value(1).chopped(lines.value(1).endsWith(u'\r') ? 1 : 0);
    g.NameInHeader = lines.size() >= 2 && !first.contains(u' ') && !first.contains(u'\t') && !first.isEmpty()
                     && !second.isEmpty() && first[0] != second[0];
    return g;
}

bool DelimiterOfItem(const QString& item, QChar& delimiter)
{
    if (item == QLatin1String("Tab")) delimiter = u'\t';
    else if (item == QLatin1String("Semicolon (;)")) delimiter = u';';
    else if (item == QLatin1String("Comma (,)")) delimiter = u',';
    else if (item == QLatin1String("Space")) delimiter = u' ';
    else if (item.size() == 1 && item[0].unicode() < 0x80 && item[0] != u'\r' && item[0] != u'\n') delimiter = item[0];
    else return false;
    return true;
}

bool QuoteOfItem(const QString& item, QChar& quote)
{
    if (item == QLatin1String("None")) quote = QChar();
    else if (item.size() == 1 && item[0].unicode() < 0x80 && item[0] != u'\r' && item[0] != u'\n') quote = item[0];
    else return false;
    return true;
}

TTextTable ParseText(const QString& text, const TTextOptions& o)
{
    const TCsvLib& lib = Csv();
    if (!lib.Error.isEmpty()) throw rtl::Exception(lib.Error);
    TTextTable out;
    csv_parser p;
    if (lib.Init(&p, 0) != 0) throw rtl::Exception(QStringLiteral("The text parser could not start."));
    lib.SetSpaceFunc(&p, &NoSpace);
    lib.SetDelim(&p, static_cast<unsigned char>(o.Delimiter.unicode()));
    // No byte of UTF-8 text is 0xFF: with it as the quote, nothing is quoted.
    lib.SetQuote(&p, o.Quote.isNull() ? 0xFF : static_cast<unsigned char>(o.Quote.unicode()));
    TCollect c;
    const QByteArray bytes = text.toUtf8();
    lib.Parse(&p, bytes.constData(), size_t(bytes.size()), &OnField, &OnRecord, &c);
    // Inside a quoted value at the end (the parser's state "field begun", quoted): the record
    // is cut; the ones before it stand.
    constexpr int FieldBegun = 2;
    if (p.pstate == FieldBegun && p.quoted)
        out.Error = QStringLiteral("Unclosed quote in record %1").arg(c.Records.size() + 1);
    else
        lib.Fini(&p, &OnField, &OnRecord, &c);
    lib.Free(&p);

    // Records as the settings count them: comments and (when asked) empty ones are left out.
    QVector<QStringList> records;
    records.reserve(c.Records.size());
    for (QStringList& r : c.Records) {
        if (o.SkipEmptyLines && EmptyRecord(r)) continue;
        if (!o.Comment.isEmpty() && !r.isEmpty() && Trimmed(r[0], tsLeft).startsWith(o.Comment)) continue;
        records << std::move(r);
    }
    if (records.isEmpty()) return out;
    int first = 0;
    if (o.NameInHeader) {
        out.Fields = HeaderNames(records[0]);
        first = 1;
    } else {
        for (int i = 0; i < records[0].size(); ++i) out.Fields << QStringLiteral("Field%1").arg(i);
    }
    const int K = int(out.Fields.size());
    const int start = first + qMax(1, o.StartLine) - 1;
    const int end = o.EndLine > 0 ? qMin(int(records.size()), first + o.EndLine) : int(records.size());
    out.Rows.reserve(qMax(0, end - start));
    for (int i = start; i < end; ++i) {
        QStringList& r = records[i];
        if (r.size() > K) ++out.LongRecords;
        QStringList row;
        row.reserve(K);
        for (int j = 0; j < K; ++j) {
            QString v = j < r.size() ? Trimmed(r[j], o.Trim) : QString();
            if (o.NullWordIsEmpty && v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) v = QString();
            if (v.isEmpty()) v = QString();
            row << v;
        }
        out.Rows << std::move(row);
    }
    return out;
}

namespace {

QString Piece(const QString& line, int& pos, int width, TTrimSpaces trim)
{
    QString p = Trimmed(line.mid(pos, width), trim);
    pos += width;
    if (p.startsWith(u'"')) p.remove(0, 1);
    if (p.endsWith(u'"')) p.chop(1);
    return Trimmed(p, trim);
}

} // namespace

TTextTable ParseFixed(const QString& text, const QVector<int>& Widths, const QStringList& Names, const TTextOptions& o)
{
    TTextTable out;
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (o.SkipEmptyLines && line.trimmed().isEmpty()) continue;
        if (!o.Comment.isEmpty() && Trimmed(line, tsLeft).startsWith(o.Comment)) continue;
        lines << line;
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (lines.isEmpty() || Widths.isEmpty()) return out;
    QStringList names;
    int pos = 0;
    for (int i = 0; i < Widths.size(); ++i) {
        const QString head = Widths[i] > 0 ? Piece(lines[0], pos, Widths[i], tsBoth) : QString();
        QString n = Names.value(i).trimmed();
        if (n.isEmpty()) n = o.NameInHeader ? head : QString();
        names << n;
    }
    out.Fields = HeaderNames(names);
    const int first = o.NameInHeader ? 1 : 0;
    const int start = first + qMax(1, o.StartLine) - 1;
    const int end = o.EndLine > 0 ? qMin(int(lines.size()), first + o.EndLine) : int(lines.size());
    for (int l = start; l < end; ++l) {
        QStringList row;
        int at = 0;
        for (int w : Widths) {
            const QString v = w > 0 ? Piece(lines[l], at, w, o.Trim) : QString();
            row << (v.isEmpty() ? QString() : v);
        }
        out.Rows << std::move(row);
    }
    return out;
}

} // namespace UImportText
