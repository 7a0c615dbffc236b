// The debugger's expression evaluator and LIKE matcher on arbitrary text: an expression is
// evaluated or refused with an error, never loops or crashes, and sets its value only when it
// says so; LIKE agrees with plain comparison for patterns without wildcards. The input's
// first line is the text to match and the rest the pattern.
#include "FuzzSupport.h"
#include "core/UDebugExpression.h"
#include "platform/rtl/SysUtils.h"

using namespace UDebugExpression;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QString text = fuzz::Text(data, size);

    for (const qint64 seed : {qint64(0), qint64(1)}) {
        qint64 value = seed;
        try {
            if (!CalculateExpr(text, value)) FUZZ_CHECK(value == seed);
        } catch (const rtl::Exception& e) {
            FUZZ_CHECK(!e.Message().isEmpty());
            FUZZ_CHECK(value == seed);
        }
    }

    // Every variable has a value: numbers, texts, NULL and the empty text in turn.
    TExprIg expr;
    int n = 0;
    expr.pGetVariableValueFromScript = [&n](const QString& name) {
        switch (n++ % 4) {
        case 0: return QString::number(name.size());
        case 1: return name;
        case 2: return QStringLiteral("NULL");
        default: return QString();
        }
    };
    try {
        expr.ParseExpr(text);
        const size_t lexemes = expr.LexListIg.size();
        expr.SetParams();
        expr.CalculateFullExpr();
        FUZZ_CHECK(expr.LexListIg.size() <= lexemes);
        FUZZ_CHECK(n <= int(lexemes));
    } catch (const rtl::Exception& e) {
        FUZZ_CHECK(!e.Message().isEmpty());
    }

    const qsizetype cut = text.indexOf(u'\n');
    const QString subject = cut < 0 ? text : text.left(cut);
    const QString pattern = cut < 0 ? QString() : text.mid(cut + 1);
    for (const bool ignoreCase : {false, true}) {
        const bool like = IsLike(subject, pattern, ignoreCase);
        if (!pattern.contains(u'%') && !pattern.contains(u'_'))
            FUZZ_CHECK(like == (subject == pattern || (ignoreCase && subject.toUpper() == pattern.toUpper())));
        FUZZ_CHECK(IsLike(subject, subject, ignoreCase));
        FUZZ_CHECK(IsLike(subject, QStringLiteral("%"), ignoreCase));
    }
    return 0;
}
