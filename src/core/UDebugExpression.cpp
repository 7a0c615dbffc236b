#include "core/UDebugExpression.h"

#include <cmath>

#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"

namespace UDebugExpression {

namespace {

bool IsComparison(TLexemeType t) { return t >= ltEqual && t <= ltNotEqual; }
bool IsArithmetic(TLexemeType t) { return t >= ltPlus && t <= ltPower; }
bool IsBoolean(TLexemeType t) { return t == ltTrue || t == ltFalse; }
bool IsFunction(TLexemeType t) { return t == ltOracleFunction || t == ltUserFunction; }
bool IsOperand(TLexemeType t) { return t == ltNumber || t == ltString || t == ltNull; }
bool IsNumberOrString(TLexemeType t) { return t == ltNumber || t == ltString; }

bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '.';
}

// Leading and trailing characters up to the blank (controls included).
QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ') ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

QString TrimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == u' ') ++b;
    while (e > b && s.at(e - 1) == u' ') --e;
    return s.mid(b, e - b);
}

// Each line cut before its first "--" outside '...' strings and "..." names.
QString CutLineComments(const QString& text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normal.split(u'\n');
    for (QString& line : lines) {
        bool inString = false, inName = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == u'\'') inString = !inString;
            else if (c == u'"') inName = !inName;
            else if (c == u'-' && !inString && !inName && i + 1 < line.size() && line.at(i + 1) == u'-') {
                line.truncate(i);
                break;
            }
        }
    }
    return lines.join(u'\n');
}

[[noreturn]] void MissingOperand()
{
    throw rtl::Exception(QStringLiteral("Missing operand"));
}

// "_" in the piece matches any one character; the 1-based place in text after From, 0 when none.
qsizetype InStr(QStringView text, qsizetype from, QStringView piece)
{
    const qsizetype rest = text.size() - from;
    if (piece.size() > rest) return 0;
    if (piece.isEmpty()) return 1;
    if (!piece.contains(u'_')) {
        const qsizetype at = text.indexOf(piece, from);
        return at < 0 ? 0 : at - from + 1;
    }
    for (qsizetype k = from; k + piece.size() <= text.size(); ++k) {
        qsizetype m = 0;
        while (m < piece.size() && (piece[m] == u'_' || piece[m] == text[k + m])) ++m;
        if (m == piece.size()) return k - from + 1;
    }
    return 0;
}

bool NeedsSimplifying(QStringView pattern)
{
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        const QChar a = pattern[i], b = pattern[i + 1];
        if ((a == u'%' && (b == u'%' || b == u'_')) || (a == u'_' && b == u'%')) return true;
    }
    return false;
}

// Runs of "%" become one; then "_" right before a "%" goes; then "_" right after one. Each
// pass is what replacing the first pair until none is left comes to.
QString SimplifyPattern(QStringView pattern)
{
    QString p = pattern.toString();
    QChar* d = p.data();
    qsizetype n = p.size(), w = 0;
    for (qsizetype r = 0; r < n; ++r)
        if (!(d[r] == u'%' && w > 0 && d[w - 1] == u'%')) d[w++] = d[r];
    n = w;
    w = 0;
    for (qsizetype r = 0; r < n; ++r) {
        if (d[r] == u'%')
            while (w > 0 && d[w - 1] == u'_') --w;
        d[w++] = d[r];
    }
    n = w;
    w = 0;
    for (qsizetype r = 0; r < n; ++r)
        if (!(d[r] == u'_' && w > 0 && d[w - 1] == u'%')) d[w++] = d[r];
    p.truncate(w);
    return p;
}

} // namespace

int LexemeWeight(TLexemeType Type)
{
    switch (Type) {
    case ltOr: return 1;
    case ltAnd: return 2;
    case ltNot: return 3;
    case ltEqual: case ltLess: case ltGreater: case ltLessOrEqual: case ltGreaterOrEqual: case ltNotEqual: return 4;
    case ltLike: case ltIn: case ltBetween: return 5;
    case ltOracleFunction: case ltUserFunction: return 6;
    case ltStringConcat: return 7;
    case ltPlus: case ltMinus: case ltIsNull: case ltIsNotNull: return 8;
    case ltAsterisk: case ltSlash: return 9;
    case ltPower: return 10;
    default: return 0;
    }
}

QString GetBoolStr(bool B)
{
    return B ? QStringLiteral("True") : QStringLiteral("False");
}

bool InStrArray(const QString& Text, const QStringList& Array)
{
    return Array.contains(Text, Qt::CaseSensitive);
}

bool IsDigit(QChar Ch)
{
    return Ch >= u'0' && Ch <= u'9';
}

bool TryStrToFloatWithDot(const QString& Text, double& Value)
{
    // A plain whole number is read directly: the same value without the general reader's cost.
    const qsizetype n = Text.size();
    const qsizetype first = n > 0 && Text.at(0) == u'-' ? 1 : 0;
    if (n > first && n <= 15) {
        qint64 v = 0;
        qsizetype k = first;
        for (; k < n && IsDigit(Text.at(k)); ++k) v = v * 10 + (Text.at(k).unicode() - u'0');
        if (k == n) {
            Value = first ? -double(v) : double(v);
            return true;
        }
    }
    if (rtl::TryStrToFloat(Text, Value)) return true;
    QString t = Text;
    return rtl::TryStrToFloat(t.replace(u'.', u','), Value);
}

double StrToFloatWithDot(const QString& Text)
{
    double v = 0;
    if (!TryStrToFloatWithDot(Text, v))
        throw rtl::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
    return v;
}

QString DeleteComments(const QString& Text)
{
    if (!Text.contains(QStringLiteral("--")) && !Text.contains(QStringLiteral("/*"))) return Text;
    QString s = CutLineComments(Text);
    for (;;) {
        const qsizetype open = s.indexOf(QStringLiteral("/*"));
        if (open < 0) break;
        const qsizetype close = s.indexOf(QStringLiteral("*/"), open + 2);
        if (close < 0) break;
        s.remove(open, close + 2 - open);
    }
    return CutLineComments(s);
}

// ---- lexer

void TExprIg::PutLexeme(TLexemeType Type, int Pos, const QString& Text)
{
    TLexemIg l;
    l.LexemeType = Type;
    l.LexemePos = Pos;
    l.Lexeme = Text;
    LexListIg.push_back(std::move(l));
}

void TExprIg::ParseExpr(const QString& Text)
{
    QString s = DeleteComments(TrimControls(Text));
    // Line breaks and tabs are blanks; no run of blanks and no blank before "(" outside
    // strings ("f (x)" is a call).
    QChar* d = s.data();
    const qsizetype n = s.size();
    qsizetype w = 0;
    bool inString = false;
    for (qsizetype r = 0; r < n; ++r) {
        QChar c = d[r];
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
        if (c == u'\'') inString = !inString;
        if (!inString && (c == u' ' || c == u'(') && w > 0 && d[w - 1] == u' ') --w;
        d[w++] = c;
    }
    s.truncate(w);
    const QString text = TrimBlanks(s);
    const int length = int(text.size());
    int pos = 1;
    while (pos <= length) ExtractLexeme(text, length, pos);
}

void TExprIg::ExtractLexeme(const QString& Text, int Length, int& Pos)
{
    const QChar c = Text.at(Pos - 1);
    const QChar n = Pos < Length ? Text.at(Pos) : QChar();
    auto put = [&](TLexemeType type, const QString& text) {
        PutLexeme(type, Pos, text);
        Pos += int(text.size());
    };
    const char16_t u = c.unicode();
    if (u == ' ') { ++Pos; return; }
    if ((u == '!' || u == '^' || u == '`') && n == u'=') {
        PutLexeme(ltNotEqual, Pos, QString(c) + u'=');
        Pos += 2;
        return;
    }
    if (u == '|' && n == u'|') return put(ltStringConcat, QStringLiteral("||"));
    switch (u) {
    case '\'': return GetString(Text, Length, Pos);
    case '(': return put(ltLeftBracket, QStringLiteral("("));
    case ')': return put(ltRightBracket, QStringLiteral(")"));
    case '*': return n == u'*' ? put(ltPower, QStringLiteral("**")) : put(ltAsterisk, QStringLiteral("*"));
    case '+': return put(ltPlus, QStringLiteral("+"));
    case ',': return put(ltComma, QStringLiteral(","));
    case '-': return put(ltMinus, QStringLiteral("-"));
    case '/': return put(ltSlash, QStringLiteral("/"));
    case '<':
        if (n == u'=') return put(ltLessOrEqual, QStringLiteral("<="));
        return n == u'>' ? put(ltNotEqual, QStringLiteral("<>")) : put(ltLess, QStringLiteral("<"));
    case '=': return put(ltEqual, QStringLiteral("="));
    case '>': return n == u'=' ? put(ltGreaterOrEqual, QStringLiteral(">=")) : put(ltGreater, QStringLiteral(">"));
    default: break;
    }
    if (IsDigit(c)) return Number(Text, Length, Pos);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_') return Word(Text, Length, Pos);
    const QString shown = c.isHighSurrogate() && n.isLowSurrogate() ? QString(c) + n : QString(c);
    throw rtl::Exception(QStringLiteral("Incorrect character at position %1: %2").arg(Pos).arg(shown));
}

void TExprIg::Number(const QString& Text, int Length, int& Pos)
{
    const int start = Pos;
    auto digits = [&] {
        while (Pos <= Length && IsDigit(Text.at(Pos - 1))) ++Pos;
    };
    digits();
    if (Pos < Length && Text.at(Pos - 1) == u'.' && IsDigit(Text.at(Pos))) {
        ++Pos;
        digits();
    }
    if (Pos <= Length && (Text.at(Pos - 1) == u'E' || Text.at(Pos - 1) == u'e')) {
        int q = Pos + 1;
        if (q <= Length && (Text.at(q - 1) == u'+' || Text.at(q - 1) == u'-')) ++q;
        if (q <= Length && IsDigit(Text.at(q - 1))) {
            Pos = q;
            digits();
        }
    }
    PutLexeme(ltNumber, start, Text.mid(start - 1, Pos - start));
}

void TExprIg::GetString(const QString& Text, int Length, int& Pos)
{
    const int start = Pos++;
    QString value;
    bool closed = false;
    while (Pos <= Length) {
        const QChar c = Text.at(Pos - 1);
        if (c == u'\'') {
            if (Pos < Length && Text.at(Pos) == u'\'') {
                value += c;
                Pos += 2;
                continue;
            }
            ++Pos;
            closed = true;
            break;
        }
        value += c;
        ++Pos;
    }
    // An unclosed string loses its last character, as if that were the closing quote.
    if (!closed) value.chop(1);
    PutLexeme(ltString, start, value);
}

void TExprIg::Word(const QString& Text, int Length, int& Pos)
{
    const int start = Pos;
    while (Pos <= Length && IsWordChar(Text.at(Pos - 1))) ++Pos;
    const QString word = Text.mid(start - 1, Pos - start);
    const QString lower = word.toLower();
    if (lower == u"is") {
        // The words after IS count in lower case only.
        const QStringView after = QStringView(Text).mid(Pos);
        if (after.startsWith(u"null")) {
            PutLexeme(ltIsNull, start, QStringLiteral("is null"));
            Pos += 5;
        } else if (after.startsWith(u"not null")) {
            PutLexeme(ltIsNotNull, start, QStringLiteral("is not null"));
            Pos += 9;
        }
        return;
    }
    static const struct { const char16_t* Word; TLexemeType Type; const char16_t* Text; } keywords[] = {
        {u"or", ltOr, u"or"}, {u"and", ltAnd, u"and"}, {u"not", ltNot, u"not"}, {u"in", ltIn, u"in"},
        {u"like", ltLike, u"like"}, {u"between", ltBetween, u"between"},
        {u"true", ltTrue, u"True"}, {u"false", ltFalse, u"False"}, {u"null", ltNull, u"Null"},
    };
    for (const auto& k : keywords)
        if (lower == k.Word) return PutLexeme(k.Type, start, QString::fromUtf16(k.Text));
    if (Pos <= Length && Text.at(Pos - 1) == u'(') {
        static const QStringList oracle{QStringLiteral("substr"), QStringLiteral("instr"), QStringLiteral("to_char"),
                                        QStringLiteral("to_number")};
        return PutLexeme(InStrArray(lower, oracle) ? ltOracleFunction : ltUserFunction, start, word);
    }
    PutLexeme(ltVariable, start, word);
}

// ---- evaluator

TLexemIg& TExprIg::Lex(int Index)
{
    if (Index < 0 || Index >= int(LexListIg.size())) MissingOperand();
    return LexListIg[size_t(Index)];
}

void TExprIg::SetParams()
{
    int depth = 0;
    for (TLexemIg& l : LexListIg) {
        if (l.LexemeType == ltLeftBracket) l.Level = ++depth;
        else if (l.LexemeType == ltRightBracket) l.Level = depth--;
        else l.Level = depth;
        l.Weight = LexemeWeight(l.LexemeType);
    }
    MinusLevel();
}

void TExprIg::MinusLevel()
{
    // An IN list lies at its operator's level, so its brackets are not a group to compute.
    const size_t n = LexListIg.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (LexListIg[i].LexemeType != ltIn || LexListIg[i + 1].LexemeType != ltLeftBracket) continue;
        const int level = LexListIg[i + 1].Level;
        for (size_t k = i + 1; k < n; ++k) {
            TLexemIg& l = LexListIg[k];
            const bool end = l.LexemeType == ltRightBracket && l.Level == level;
            --l.Level;
            if (end) break;
        }
    }
}

bool TExprIg::CalculateFullExpr()
{
    while (LexListIg.size() > 1)
        if (!CalculateSlide()) return false;
    return true;
}

void TExprIg::ClearBracketsAll()
{
    // The same as calling ClearBrackets from the left and stepping back after each removal,
    // in one pass: a ")" closes "(" and one lexeme among those kept (the first k of the list).
    std::vector<TLexemIg>& l = LexListIg;
    size_t k = 0;
    for (size_t r = 0; r < l.size(); ++r) {
        if (k != r) l[k] = std::move(l[r]);
        ++k;
        if (l[k - 1].LexemeType != ltRightBracket || k < 3 || l[k - 3].LexemeType != ltLeftBracket) continue;
        if (k > 3 && IsFunction(l[k - 4].LexemeType)) continue;
        TLexemIg& inner = l[k - 2];
        inner.LexemePos = l[k - 3].LexemePos;
        if (inner.Level > 0) --inner.Level;
        l[k - 3] = std::move(inner);
        k -= 2;
    }
    l.resize(k);
}

bool TExprIg::ClearBrackets(int Index)
{
    const int n = int(LexListIg.size());
    if (Index <= 0 || Index + 1 >= n) return false;
    if (LexListIg[size_t(Index - 1)].LexemeType != ltLeftBracket || LexListIg[size_t(Index + 1)].LexemeType != ltRightBracket)
        return false;
    if (Index != 1 && IsFunction(LexListIg[size_t(Index - 2)].LexemeType)) return false;
    TLexemIg& l = LexListIg[size_t(Index)];
    l.LexemePos = LexListIg[size_t(Index - 1)].LexemePos;
    if (l.Level > 0) --l.Level;
    LexListIg.erase(LexListIg.begin() + Index + 1);
    LexListIg.erase(LexListIg.begin() + Index - 1);
    return true;
}

bool TExprIg::CalculateSlide()
{
    ClearBracketsAll();
    const int n = int(LexListIg.size());
    // "((1))": the brackets were all there was to do.
    if (n <= 1) return true;

    // The leftmost segment that ends before a comparison after arithmetic, or before AND/OR
    // after a comparison or arithmetic, and its deepest bracket level.
    bool bMathOper = false, bMathAndCompOper = false;
    auto stops = [&](TLexemeType t) {
        return (IsComparison(t) && bMathOper) || ((t == ltAnd || t == ltOr) && bMathAndCompOper);
    };
    auto pass = [&](TLexemeType t) {
        if (IsArithmetic(t) || IsFunction(t)) bMathOper = bMathAndCompOper = true;
        else if (IsComparison(t)) bMathAndCompOper = true;
    };
    int MaxLvl = 0;
    for (int i = 0; i < n; ++i) {
        const TLexemeType t = LexListIg[size_t(i)].LexemeType;
        if (stops(t)) break;
        pass(t);
        MaxLvl = std::max(MaxLvl, LexListIg[size_t(i)].Level);
    }

    // The first run of lexemes at that level within the segment.
    int LowInd_MaxLvl = -1, HighInd_MaxLvl = -1;
    bMathOper = bMathAndCompOper = false;
    for (int i = 0; i <= n - 2; ++i) {
        const TLexemIg& l = LexListIg[size_t(i)];
        if (stops(l.LexemeType)) {
            HighInd_MaxLvl = i - 1;
            break;
        }
        pass(l.LexemeType);
        if (l.Level != MaxLvl) continue;
        if (LowInd_MaxLvl == -1) {
            LowInd_MaxLvl = i;
        } else if (LexListIg[size_t(i + 1)].Level != MaxLvl || i == n - 2) {
            HighInd_MaxLvl = i;
            break;
        }
    }
    if (HighInd_MaxLvl == -1 && n == 2) HighInd_MaxLvl = 1;

    // Its heaviest operation, the leftmost among equals.
    int MaxWeightInd = LowInd_MaxLvl, MaxWeight = 0;
    for (int i = LowInd_MaxLvl; i <= HighInd_MaxLvl; ++i) {
        if (Lex(i).Weight > MaxWeight) {
            MaxWeight = Lex(i).Weight;
            MaxWeightInd = i;
        }
    }
    // An argument list with nothing left to compute is its function's call.
    if (MaxWeight == 0 && Lex(MaxWeightInd).LexemeType == ltLeftBracket && MaxWeightInd > 0 &&
        IsFunction(Lex(MaxWeightInd - 1).LexemeType))
        return ExecuteOperation(MaxWeightInd - 1);
    if (Lex(MaxWeightInd).LexemeType == ltLeftBracket) ++MaxWeightInd;
    return ExecuteOperation(MaxWeightInd);
}

bool TExprIg::ExecuteOperation(int Index)
{
    int result = -1;
    if (!ApplyRule(Index, result)) return false;
    if (result >= 0) ClearBrackets(result);
    return true;
}

int TExprIg::DeleteTwoInd(int Index, bool Both)
{
    TLexemIg& l = Lex(Index);
    l.LexemePos = Lex(Index - 1).LexemePos;
    l.Weight = 0;
    if (Both) {
        Lex(Index + 1);
        LexListIg.erase(LexListIg.begin() + Index + 1);
    }
    LexListIg.erase(LexListIg.begin() + Index - 1);
    return Index - 1;
}

QString TExprIg::ReplaceVariables(const QString& Name)
{
    return pGetVariableValueFromScript ? pGetVariableValueFromScript(Name) : QString();
}

void TExprIg::ReplaceVariable(TLexemIg& L)
{
    L.Lexeme = ReplaceVariables(L.Lexeme);
    double d = 0;
    if (L.Lexeme == u"NULL") L.LexemeType = ltNull;
    else if (TryStrToFloatWithDot(L.Lexeme, d)) L.LexemeType = ltNumber;
    else L.LexemeType = ltString;
}

QString TExprIg::GetFunctionResult(const QString& CallText)
{
    if (!pOraSQL) throw rtl::Exception(QStringLiteral("No session to call %1").arg(CallText));
    dac::TOraSession* session = pOraSQL->Session();
    if (session && !session->Connected()) session->Connect();
    // The call may change data; what it did stays in the session's transaction.
    pOraSQL->SetAutoCommit(false);
    pOraSQL->SetSQL(QStringLiteral("begin :s := &call; end;"));
    pOraSQL->MacroByName(QStringLiteral("call"))->SetValue(CallText);
    dac::TOraParam* s = pOraSQL->ParamByName(QStringLiteral("s"));
    s->SetDataType(db::ftString);
    s->SetParamType(db::ptOutput);
    pOraSQL->Execute();
    return s->AsString();
}

int TExprIg::ExecFunc(int Index)
{
    QString call = Lex(Index).Lexeme;
    int close = Index + 1;
    for (;; ++close) {
        const TLexemIg& l = Lex(close);
        if (l.LexemeType == ltString) call += u'\'' + QString(l.Lexeme).replace(u'\'', QStringLiteral("''")) + u'\'';
        else call += l.Lexeme;
        if (l.LexemeType == ltRightBracket) break;
    }
    const QString value = GetFunctionResult(call);
    TLexemIg& f = Lex(Index);
    double d = 0;
    f.Lexeme = value;
    f.LexemeType = TryStrToFloatWithDot(value, d) ? ltNumber : ltString;
    f.Weight = 0;
    LexListIg.erase(LexListIg.begin() + Index + 1, LexListIg.begin() + close + 1);
    return Index;
}

namespace {

bool Compare(TLexemeType op, int cmp)
{
    switch (op) {
    case ltEqual: return cmp == 0;
    case ltLess: return cmp < 0;
    case ltGreater: return cmp > 0;
    case ltLessOrEqual: return cmp <= 0;
    case ltGreaterOrEqual: return cmp >= 0;
    default: return cmp != 0;
    }
}

void SetBool(TLexemIg& l, bool b)
{
    l.LexemeType = b ? ltTrue : ltFalse;
    l.Lexeme = GetBoolStr(b);
}

// A comparison gives a boolean, arithmetic a number; never an infinite or undefined one.
void Calculate(TLexemIg& op, double x, double y)
{
    if (IsComparison(op.LexemeType)) {
        // Unordered (a variable's "nan") is only ever different.
        const bool unordered = std::isnan(x) || std::isnan(y);
        return SetBool(op, unordered ? op.LexemeType == ltNotEqual : Compare(op.LexemeType, x < y ? -1 : x > y ? 1 : 0));
    }
    double r = 0;
    switch (op.LexemeType) {
    case ltPlus: r = x + y; break;
    case ltMinus: r = x - y; break;
    case ltAsterisk: r = x * y; break;
    case ltSlash:
        if (y == 0) throw rtl::Exception(QStringLiteral("Division by zero"));
        r = x / y;
        break;
    default: r = std::pow(x, y); break;
    }
    if (!std::isfinite(r)) throw rtl::Exception(QStringLiteral("Numeric overflow"));
    op.LexemeType = ltNumber;
    // Whole numbers of up to 15 digits read the same in the general format, which costs more.
    op.Lexeme = r != 0 && std::fabs(r) < 1e15 && r == std::trunc(r) ? QString::number(qint64(r)) : rtl::FloatToStr(r);
}

} // namespace

bool TExprIg::ApplyRule(int p, int& ResultIndex)
{
    const TLexemeType t = Lex(p).LexemeType;
    const bool comparison = IsComparison(t), arithmetic = IsArithmetic(t);

    // A: a function next to an operator is called first.
    if ((comparison || arithmetic || t == ltStringConcat) &&
        (IsFunction(Lex(p - 1).LexemeType) || IsFunction(Lex(p + 1).LexemeType))) {
        ResultIndex = ExecFunc(IsFunction(Lex(p - 1).LexemeType) ? p - 1 : p + 1);
        return true;
    }
    // B, C: variables take their values.
    if ((t == ltIsNull || t == ltIsNotNull) && Lex(p - 1).LexemeType == ltVariable) {
        ReplaceVariable(Lex(p - 1));
        return true;
    }
    if ((comparison || arithmetic) && (Lex(p - 1).LexemeType == ltVariable || Lex(p + 1).LexemeType == ltVariable)) {
        if (Lex(p - 1).LexemeType == ltVariable) ReplaceVariable(Lex(p - 1));
        if (Lex(p + 1).LexemeType == ltVariable) ReplaceVariable(Lex(p + 1));
        return true;
    }
    if (comparison || arithmetic || t == ltStringConcat || t == ltAnd || t == ltOr || t == ltLike) {
        const TLexemIg& a = Lex(p - 1);
        const TLexemIg& b = Lex(p + 1);
        const TLexemeType ta = a.LexemeType, tb = b.LexemeType;
        TLexemIg& op = Lex(p);
        double x = 0, y = 0;
        if ((comparison || arithmetic) && ta == ltNumber && tb == ltNumber) {                    // D
            Calculate(op, StrToFloatWithDot(a.Lexeme), StrToFloatWithDot(b.Lexeme));
        } else if (comparison && IsBoolean(ta) && IsBoolean(tb)) {                                // E
            SetBool(op, Compare(t, int(ta == ltTrue) - int(tb == ltTrue)));
        } else if (comparison && ta == ltString && tb == ltString) {                             // F
            SetBool(op, Compare(t, QString::compare(a.Lexeme, b.Lexeme, Qt::CaseSensitive)));
        } else if (t == ltStringConcat && IsOperand(ta) && IsOperand(tb)) {                      // G
            if (ta == ltNull && tb == ltNull) {
                op.LexemeType = ltNull;
                op.Lexeme = QStringLiteral("Null");
            } else {
                op.LexemeType = ltString;
                op.Lexeme = (ta == ltNull ? QString() : a.Lexeme) + (tb == ltNull ? QString() : b.Lexeme);
            }
        } else if ((comparison || arithmetic) && IsNumberOrString(ta) && IsNumberOrString(tb) &&
                   TryStrToFloatWithDot(a.Lexeme, x) && TryStrToFloatWithDot(b.Lexeme, y)) {   // H
            Calculate(op, x, y);
        } else if ((comparison || arithmetic) &&
                   ((ta == ltNull && IsOperand(tb)) || (tb == ltNull && IsOperand(ta)))) {      // I
            if (comparison) {
                SetBool(op, false);
            } else {
                op.LexemeType = ltNull;
                op.Lexeme = QStringLiteral("Null");
            }
        } else if ((t == ltAnd || t == ltOr) && IsBoolean(ta) && IsBoolean(tb)) {                // K
            SetBool(op, t == ltAnd ? (ta == ltTrue && tb == ltTrue) : (ta == ltTrue || tb == ltTrue));
        } else if (t == ltLike && IsNumberOrString(ta) && IsNumberOrString(tb)) {                // M
            SetBool(op, IsLike(a.Lexeme, b.Lexeme, false));
        } else {
            return false;
        }
        ResultIndex = DeleteTwoInd(p, true);
        return true;
    }
    if (t == ltIsNull || t == ltIsNotNull) {                                                     // J
        const TLexemIg& a = Lex(p - 1);
        if (!IsOperand(a.LexemeType)) return false;
        const bool isNull = a.LexemeType == ltNull || (a.LexemeType == ltString && a.Lexeme.isEmpty());
        SetBool(Lex(p), t == ltIsNull ? isNull : !isNull);
        ResultIndex = DeleteTwoInd(p, false);
        return true;
    }
    if (t == ltNot) {                                                                            // L
        TLexemIg& b = Lex(p + 1);
        if (!IsBoolean(b.LexemeType)) return false;
        SetBool(b, b.LexemeType != ltTrue);
        ResultIndex = DeleteTwoInd(p + 1, false);
        return true;
    }
    if (t == ltIn) {                                                                             // N
        const TLexemIg& a = Lex(p - 1);
        if (!IsNumberOrString(a.LexemeType) || Lex(p + 1).LexemeType != ltLeftBracket) return false;
        bool found = false;
        int close = p + 2;
        for (;; ++close) {
            const TLexemIg& e = Lex(close);
            if (e.LexemeType == ltRightBracket) break;
            if (e.LexemeType != ltComma && e.Lexeme == a.Lexeme) found = true;
        }
        TLexemIg& op = Lex(p);
        SetBool(op, found);
        op.LexemePos = a.LexemePos;
        op.Weight = 0;
        LexListIg.erase(LexListIg.begin() + p + 1, LexListIg.begin() + close + 1);
        LexListIg.erase(LexListIg.begin() + p - 1);
        ResultIndex = p - 1;
        return true;
    }
    if (IsFunction(t)) {                                                                         // O
        ResultIndex = ExecFunc(p);
        return true;
    }
    return false;
}

// ---- LIKE

bool IsLike(const QString& Text, const QString& Pattern, bool IgnoreCase)
{
    if (Text == Pattern) return true;
    QString simplified, upperText;
    QStringView tv(Text), pv(Pattern);
    if (NeedsSimplifying(pv)) pv = simplified = SimplifyPattern(pv);
    if (pv == u"%") return true;
    if (tv.isEmpty() || pv.isEmpty()) return false;
    if (IgnoreCase) {
        tv = upperText = Text.toUpper();
        pv = simplified = pv.toString().toUpper();
    }
    const qsizetype tn = tv.size(), pn = pv.size();
    qsizetype i = 0, j = 0;
    for (;;) {
        const QChar pc = pv[j];
        if (pc == tv[i] || pc == u'_') {
            ++i;
            ++j;
        } else if (pc != u'%') {
            return false;
        } else {
            const qsizetype next = pv.indexOf(u'%', j + 1);
            if (next < 0) {
                // The last piece is matched against the end of the text, whatever came before.
                const QStringView tail = pv.mid(j + 1);
                if (tail.size() > tn) return false;
                for (qsizetype k = 1; k <= tail.size(); ++k)
                    if (tail[tail.size() - k] != u'_' && tail[tail.size() - k] != tv[tn - k]) return false;
                return true;
            }
            const QStringView piece = pv.mid(j + 1, next - j - 1);
            j = next;
            const qsizetype at = InStr(tv, i, piece);
            if (at == 0) return false;
            i += at - 1 + piece.size();
        }
        if (i >= tn || j >= pn) return i >= tn && (j >= pn || pv[j] == u'%');
    }
}

// ---- entry

bool CalculateExpr(const QString& Text, qint64& Value)
{
    qint64 v = 0;
    if (rtl::TryStrToInt64(Text, v)) {
        Value = v;
        return true;
    }
    TExprIg expr;
    expr.ParseExpr(Text);
    expr.SetParams();
    if (!expr.CalculateFullExpr()) return false;
    // Nothing, or an operator or bracket without operands, is no value.
    if (expr.LexListIg.empty()) return false;
    const TLexemIg& l = expr.LexListIg.front();
    if (l.Weight > 0 || l.LexemeType == ltLeftBracket || l.LexemeType == ltRightBracket || l.LexemeType == ltComma)
        return false;
    if (l.LexemeType == ltNumber && rtl::TryStrToInt64(l.Lexeme, v)) Value = v;
    return true;
}

} // namespace UDebugExpression
