// The debugger's expression evaluator and LIKE matcher: 100,000 index expressions of 21
// lexemes each (brackets, + - * /, whole numbers) against python3 evaluating the same texts
// with eval, and 1,000,000 pairs of 40-character texts and patterns ("_" and "%" among the
// letters) against the sqlite3 shell counting the same pairs with LIKE, case-sensitive.
// The peers run whole processes that read their input from a file.

#include <QFile>
#include <QTextStream>
#include <vector>

#include "Bench.h"
#include "core/UDebugExpression.h"

namespace {

constexpr int kExpressions = 100000;
constexpr int kPairs = 1000000;
constexpr int kWidth = 40;

// A fixed sequence, so every run measures the same texts.
struct TSequence {
    quint64 State = 88172645463325252ULL;
    int Next(int bound)
    {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return int(State % quint64(bound));
    }
};

struct TExpressions {
    std::vector<QString> Texts;
    QString File;
};

TExpressions& Expressions()
{
    static TExpressions e;
    return e;
}

void PrepareExpressions()
{
    TExpressions& e = Expressions();
    if (!e.Texts.empty()) return;
    TSequence seq;
    e.File = bench::TempPath("debugexpr.txt");
    QFile f(e.File);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&f);
    e.Texts.reserve(kExpressions);
    for (int i = 0; i < kExpressions; ++i) {
        int v[9];
        for (int& x : v) x = 1 + seq.Next(99);
        // (a+b)*c-(d-e)*f+g*h/k
        const QString text = QStringLiteral("(%1+%2)*%3-(%4-%5)*%6+%7*%8/%9")
                                 .arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]).arg(v[4]).arg(v[5]).arg(v[6]).arg(v[7]).arg(v[8]);
        e.Texts.push_back(text);
        out << text << '\n';
    }
}

struct TPairs {
    std::vector<QString> Texts, Patterns;
    QString Database;
};

TPairs& Pairs()
{
    static TPairs p;
    return p;
}

void PreparePairs()
{
    TPairs& p = Pairs();
    if (!p.Texts.empty()) return;
    TSequence seq;
    const QString tsv = bench::TempPath("like.tsv");
    {
        QFile f(tsv);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        QTextStream out(&f);
        p.Texts.reserve(kPairs);
        p.Patterns.reserve(kPairs);
        for (int i = 0; i < kPairs; ++i) {
            QString text(kWidth, u'a');
            for (QChar& c : text) c = QChar(u'a' + seq.Next(6));
            // The text with four characters any, two runs any; every other one changed
            // somewhere, so about half the pairs match.
            QString pattern = text;
            for (int k = 0; k < 4; ++k) pattern[seq.Next(kWidth)] = u'_';
            for (int k = 0; k < 2; ++k) pattern[seq.Next(kWidth)] = u'%';
            if (i % 2) pattern[seq.Next(kWidth)] = u'z';
            p.Texts.push_back(text);
            p.Patterns.push_back(pattern);
            out << text << '\t' << pattern << '\n';
        }
    }
    p.Database = bench::TempPath("like.db");
    QFile::remove(p.Database);
    bench::RunPeer(QStringLiteral("sqlite3"), {p.Database, QStringLiteral("create table p(t text, q text);"),
                                               QStringLiteral(".mode tabs"), QStringLiteral(".import %1 p").arg(tsv)});
}

const bench::TRegister expressions(
    "Debug expressions, 100,000 index expressions of 21 lexemes computed (vs python3 eval of the texts)",
    [] {
        qint64 sum = 0;
        for (const QString& text : Expressions().Texts) {
            qint64 v = 0;
            UDebugExpression::CalculateExpr(text, v);
            sum += v;
        }
        bench::Keep(qsizetype(sum));
    },
    [] {
        bench::RunPeer(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QStringLiteral("s = 0\nfor line in open('%1'):\n    s += eval(line)\n").arg(Expressions().File)});
    },
    PrepareExpressions);

const bench::TRegister like(
    "LIKE matching, 1,000,000 pairs of 40-character texts and patterns (vs sqlite3 LIKE, case_sensitive_like on)",
    [] {
        const TPairs& p = Pairs();
        qsizetype n = 0;
        for (size_t i = 0; i < p.Texts.size(); ++i) n += UDebugExpression::IsLike(p.Texts[i], p.Patterns[i], false);
        bench::Keep(n);
    },
    [] {
        bench::RunPeer(QStringLiteral("sqlite3"), {Pairs().Database, QStringLiteral("pragma case_sensitive_like = on;"),
                                                   QStringLiteral("select count(*) from p where t like q;")});
    },
    PreparePairs);

} // namespace
