// CREATE and ALTER SEQUENCE of the stand-in session. The numbers are exact decimals (NOMAXVALUE
// is 28 nines), kept as the stand-in keeps NUMBER (KS_NUMBER); NEXTVAL hands out 64-bit values
// (TStandinServer::SequenceValue). LAST_NUMBER is the value NEXTVAL gives next.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/data/DB.h"

namespace dac::standin {

using namespace ddl;

namespace {

namespace Decimal = db::Decimal;

// The default bounds do not fit in 64 bits, so the settings stay decimal text here and are
// compared through Decimal, not as integers.
const QString kNoMax = QStringLiteral("9999999999999999999999999999");
const QString kNoMinDescending = QStringLiteral("-999999999999999999999999999");

// What the statement set; an empty text is an option not named.
struct TSeqOptions {
    // Each value is canonical decimal text as Integer returns it. NOCACHE is kept as "0", which
    // differs from the empty text of a cache option that was not named.
    QString Increment, Start, Min, Max, Cache;
    // NoMin and Min exclude each other, as do NoMax and Max: ReadOptions clears the one when it
    // reads the other, so the last of two conflicting options wins.
    bool NoMin = false, NoMax = false;
    int Cycle = -1, Order = -1, Session = -1;   // -1 not named, 0 no, 1 yes
};

// Brings a dictionary value to the same canonical text that Integer gives for a literal, so that
// stored and newly named settings can be compared and written alike.
QString Canonical(const QVariant& v)
{
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::Double) return Decimal::FromDouble(v.toDouble());
    QString c;
    Decimal::Normalize(v.toString(), c);
    return c;
}

// Holds for canonical text only. Zero carries no sign there, because Integer drops the minus of
// "-0".
bool Negative(const QString& c) { return c.startsWith(u'-'); }
bool Less(const QString& a, const QString& b) { return Decimal::Compare(a, b) < 0; }

// An integer literal, signed.
QString Integer(TCur& c)
{
    // The sign is a token of its own, so "- 5" and "-5" both give "-5".
    bool neg = false;
    if (c.EatSym("-")) neg = true;
    else c.EatSym("+");
    if (c.End() || c.Cur().Kind != TTokKind::Number) Ora(QStringLiteral("ORA-01722: invalid number"));
    QString v;
    // A number whose canonical form still has a decimal point, such as 1.5, is refused rather than
    // rounded.
    if (!Decimal::Normalize(c.Cur().Text, v) || v.contains(u'.')) Ora(QStringLiteral("ORA-01722: invalid number"));
    ++c.I;
    // Minus zero becomes plain "0"; otherwise the zero checks in CheckSettings, which compare
    // text, would miss it.
    return neg && v != QLatin1String("0") ? u'-' + v : v;
}

// Reads the options in whatever order they come until the tokens run out. It judges only the
// wording; whether the values fit together is left to CheckSettings, once the caller has filled in
// defaults or stored values.
TSeqOptions ReadOptions(TCur& c, bool create, int release)
{
    TSeqOptions o;
    const auto dup = [](bool named) {
        if (named) Ora(QStringLiteral("ORA-02281: duplicate or conflicting INCREMENT BY specifications"));
    };
    while (!c.End()) {
        if (c.Eat("INCREMENT")) {
            c.Expect("BY", QStringLiteral("ORA-00905: missing keyword"));
            dup(!o.Increment.isEmpty());
            o.Increment = Integer(c);
        } else if (c.At("START") && c.At("WITH", 1)) {
            if (!create) Ora(QStringLiteral("ORA-02283: cannot alter starting sequence number"));
            // At only looks at the tokens, unlike Eat, so both words have to be stepped over by
            // hand.
            c.I += 2;
            o.Start = Integer(c);
        } else if (c.Eat("MINVALUE")) { o.Min = Integer(c); o.NoMin = false; }
        else if (c.Eat("NOMINVALUE")) { o.NoMin = true; o.Min.clear(); }
        else if (c.Eat("MAXVALUE")) { o.Max = Integer(c); o.NoMax = false; }
        else if (c.Eat("NOMAXVALUE")) { o.NoMax = true; o.Max.clear(); }
        else if (c.Eat("CACHE")) o.Cache = Integer(c);
        else if (c.Eat("NOCACHE")) o.Cache = QStringLiteral("0");
        else if (c.Eat("CYCLE")) o.Cycle = 1;
        else if (c.Eat("NOCYCLE")) o.Cycle = 0;
        else if (c.Eat("ORDER")) o.Order = 1;
        else if (c.Eat("NOORDER")) o.Order = 0;
        else if (release >= 12 && c.Eat("SESSION")) o.Session = 1;
        else if (release >= 12 && c.Eat("GLOBAL")) o.Session = 0;
        // KEEP only matters to replayed transactions, which the stand-in has none of.
        else if (release >= 12 && (c.Eat("KEEP") || c.Eat("NOKEEP") || c.Eat("NOSCALE"))) {}
        else if (c.At("SCALE") || c.At("RESTART") || c.At("EXTEND"))
            NotSupported(QStringLiteral("the sequence option %1").arg(c.Cur().Upper));
        else Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    }
    return o;
}

// The rules Oracle checks on a sequence's settings, create and alter alike.
void CheckSettings(const QString& increment, const QString& min, const QString& max, const QString& cache, bool cycle)
{
    if (increment == QLatin1String("0")) Ora(QStringLiteral("ORA-04002: INCREMENT must be a non-zero integer"));
    if (!Less(min, max)) Ora(QStringLiteral("ORA-04004: MINVALUE must be less than MAXVALUE"));
    // The step must be strictly smaller than the span. With bounds 1 and 10 the span is 9, so an
    // increment of 8 passes and one of 9 is refused.
    const QString span = Decimal::Subtract(max, min);
    // A descending step is measured by its size, so the sign is cut off: "-3" counts as "3".
    const QString step = Negative(increment) ? increment.mid(1) : increment;
    if (!Less(step, span)) Ora(QStringLiteral("ORA-04005: INCREMENT must be less than MAXVALUE minus MINVALUE"));
    // Zero stands for NOCACHE and is let through; 1 and negative numbers are refused.
    if (cache != QLatin1String("0") && Less(cache, QStringLiteral("2")))
        Ora(QStringLiteral("ORA-04010: the number of values to CACHE must be greater than 1"));
    if (cycle && cache != QLatin1String("0")) {
        // One cycle holds ceil(span / step) values.
        QString values;
        // The quotient needs no rounding, since a whole number is below it exactly when it is
        // below its ceiling. Bounds 1 and 10 with step 4 give 2.25: a cache of 2 passes and 3 is
        // refused.
        Decimal::Divide(span, step, 40, values);
        if (Less(values, cache) || Decimal::Compare(values, cache) == 0)
            Ora(QStringLiteral("ORA-04013: number to CACHE must be less than one cycle"));
    }
}

} // namespace

void TStandinSession::CreateSequence(const TToks& toks)
{
    TCur c{toks};
    c.I = 2;
    QString owner, name;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-02277: invalid sequence name"));
    if (!ObjectType(owner, name).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    // The version number is major * 10000 and more, so release 11.2 gives 110200 and the division
    // leaves 11.
    const int release = FServer->ServerVersionNumber() / 10000;
    const TSeqOptions o = ReadOptions(c, true, release);
    const QString increment = o.Increment.isEmpty() ? QStringLiteral("1") : o.Increment;
    // The direction picks the defaults. Without options a sequence runs from 1 upwards and starts
    // at 1; with INCREMENT BY -1 it runs from -1 downwards and starts at -1.
    const bool up = !Negative(increment);
    const QString min = !o.Min.isEmpty() ? o.Min : up ? QStringLiteral("1") : kNoMinDescending;
    const QString max = !o.Max.isEmpty() ? o.Max : up ? kNoMax : QStringLiteral("-1");
    const QString cache = o.Cache.isEmpty() ? QStringLiteral("20") : o.Cache;
    const QString start = !o.Start.isEmpty() ? o.Start : up ? min : max;
    CheckSettings(increment, min, max, cache, o.Cycle == 1);
    if (Less(start, min)) Ora(QStringLiteral("ORA-04006: START WITH cannot be less than MINVALUE"));
    if (Less(max, start)) Ora(QStringLiteral("ORA-04008: START WITH cannot be more than MAXVALUE"));
    // LAST_NUMBER takes the start value itself, so the first NEXTVAL returns START WITH and not
    // the number after it.
    ExecP(QStringLiteral("INSERT INTO \"KS$SEQUENCES\"(SEQUENCE_OWNER, SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG,"
                         " ORDER_FLAG, CACHE_SIZE, LAST_NUMBER, SESSION_FLAG) VALUES (?1, ?2, KS_NUMBER(?3), KS_NUMBER(?4),"
                         " KS_NUMBER(?5), ?6, ?7, KS_NUMBER(?8), KS_NUMBER(?9), ?10)"),
          {owner, name, min, max, increment, o.Cycle == 1 ? QStringLiteral("Y") : QStringLiteral("N"),
           o.Order == 1 ? QStringLiteral("Y") : QStringLiteral("N"), cache, start,
           o.Session == 1 ? QStringLiteral("Y") : QStringLiteral("N")});
    AddObject(owner, name, QStringLiteral("SEQUENCE"));
    // Drops a counter the server may still hold under this name, together with the sessions'
    // CURRVAL, so that the next use reads the new row.
    OnDdlCommit([server = FServer, owner, name] { server->ForgetSequence(owner, name); });
}

// Merges the named options over the stored row and checks the result as a whole, so a new
// increment is also measured against bounds the statement did not mention.
void TStandinSession::AlterSequence(const TToks& toks)
{
    TCur c{toks};
    c.I = 2;
    QString owner, name;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-02277: invalid sequence name"));
    // The code below reads the columns by position, so their order here must stay in step with the
    // row[0][n] indexes.
    const auto row = QueryP(QStringLiteral("SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE, LAST_NUMBER,"
                                           " SESSION_FLAG FROM \"KS$SEQUENCES\" WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"),
                            {owner, name});
    if (row.isEmpty()) Ora(QStringLiteral("ORA-02289: sequence does not exist"));
    if (c.End()) Ora(QStringLiteral("ORA-02286: no options specified for ALTER SEQUENCE"));
    const TSeqOptions o = ReadOptions(c, false, FServer->ServerVersionNumber() / 10000);
    const QString increment = o.Increment.isEmpty() ? Canonical(row[0][2]) : o.Increment;
    // NOMINVALUE and NOMAXVALUE go by the direction after the change, not by the one stored.
    const bool up = !Negative(increment);
    const QString min = o.NoMin ? (up ? QStringLiteral("1") : kNoMinDescending) : o.Min.isEmpty() ? Canonical(row[0][0]) : o.Min;
    const QString max = o.NoMax ? (up ? kNoMax : QStringLiteral("-1")) : o.Max.isEmpty() ? Canonical(row[0][1]) : o.Max;
    const QString cache = o.Cache.isEmpty() ? Canonical(row[0][5]) : o.Cache;
    const bool cycle = o.Cycle < 0 ? row[0][3].toString() == QLatin1String("Y") : o.Cycle == 1;
    CheckSettings(increment, min, max, cache, cycle);
    // The row's LAST_NUMBER can lag behind the values already handed out, so the server's counter
    // in memory is preferred when it has a current one.
    const QString current = FServer->SequenceNext(owner, name, Canonical(row[0][6]));
    // The value compared is the next one to hand out. If that is 50, MAXVALUE 50 is accepted and
    // MAXVALUE 40 is refused.
    if (Less(current, min)) Ora(QStringLiteral("ORA-04007: MINVALUE cannot be made to exceed the current value"));
    if (Less(max, current)) Ora(QStringLiteral("ORA-04009: MAXVALUE cannot be made to be less than the current value"));
    const auto flag = [&](int named, int column) {
        return named < 0 ? row[0][column] : QVariant(named == 1 ? QStringLiteral("Y") : QStringLiteral("N"));
    };
    // Writing the current value back saves numbers the server had not yet stored; SequenceAltered
    // relies on this when it drops its pending write.
    ExecP(QStringLiteral("UPDATE \"KS$SEQUENCES\" SET MIN_VALUE = KS_NUMBER(?3), MAX_VALUE = KS_NUMBER(?4), INCREMENT_BY = KS_NUMBER(?5),"
                         " CYCLE_FLAG = ?6, ORDER_FLAG = ?7, CACHE_SIZE = KS_NUMBER(?8), LAST_NUMBER = KS_NUMBER(?9), SESSION_FLAG = ?10"
                         " WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"),
          {owner, name, min, max, increment, cycle ? QStringLiteral("Y") : QStringLiteral("N"), flag(o.Order, 4), cache, current,
           flag(o.Session, 7)});
    TouchObject(owner, name, QStringLiteral("SEQUENCE"));
    // The counter is marked for reloading instead of being forgotten, so sessions keep their
    // CURRVAL across the change.
    OnDdlCommit([server = FServer, owner, name] { server->SequenceAltered(owner, name); });
}

} // namespace dac::standin
