/*
 * Compares loosely typed values and turns filter texts such as "price >= 10 and name like 'A%'"
 * into trees that are tested against one row at a time. Parse runs a TParser, which splits the
 * text into tokens in its constructor and then builds TNode objects by recursive descent; a syntax
 * error ends in an EDatabaseError. Evaluate walks the finished tree with a short-lived TEval,
 * which asks the caller's resolver for field values and leaves typed comparison to
 * CompareTypedValues. Evaluation does not change the tree, so one parsed expression can serve many
 * rows.
 */
#include "platform/data/DataSetFilter.h"

#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace db {

namespace {

// Boolean is left out on purpose of the comparison order: it meets a number through ToDecimal as 1
// or 0, but two Booleans go to the ToBool branch.
bool IsNumericKind(TValueKind k)
{
    return k == TValueKind::Integer || k == TValueKind::LargeInt || k == TValueKind::Float
        || k == TValueKind::Decimal;
}

// A value as canonical decimal text; false when it is no number.
bool ToDecimal(const QVariant& v, TValueKind k, QString& out)
{
    switch (k) {
    case TValueKind::Integer:
    case TValueKind::LargeInt: out = QString::number(v.toLongLong()); return true;
    case TValueKind::Float: out = Decimal::FromDouble(v.toDouble()); return !out.isEmpty();
    case TValueKind::Boolean: out = v.toBool() ? QStringLiteral("1") : QStringLiteral("0"); return true;
    case TValueKind::Decimal:
    case TValueKind::Text:
    case TValueKind::Variant: {
        // The declared kind may differ from what the variant holds, so the held type decides here:
        // a double goes through FromDouble, as it does for the Float kind.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            out = Decimal::FromDouble(v.toDouble());
            return !out.isEmpty();
        }
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
            || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong) {
            out = v.toString();
            return true;
        }
        const QString t = v.toString().trimmed();
        // Plain decimal text is taken digit for digit; the detour through a double, which can
        // round, is left for texts that Normalize refuses.
        if (Decimal::Normalize(t, out)) return true;
        double d = 0;
        if (rtl::TryStrToFloat(t, d)) { out = Decimal::FromDouble(d); return !out.isEmpty(); }
        return false;
    }
    default: return false;
    }
}

bool ToDateTime(const QVariant& v, QDateTime& out)
{
    // A value that cannot be read as a date is an ordinary outcome here: the exception becomes
    // false, and CompareTypedValues goes on to its next way of comparing.
    try {
        out = ValueAsDateTime(v);
    } catch (const rtl::EConvertError&) {
        return false;
    }
    return out.isValid();
}

bool ToBool(const QVariant& v, TValueKind k, bool& out)
{
    // The words are tried before the numeric kinds, and a text such as "1" of kind Text is no
    // Boolean at all: the function returns false and leaves out untouched.
    if (k == TValueKind::Boolean || v.typeId() == QMetaType::Bool) { out = v.toBool(); return true; }
    const QString t = v.toString().trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0) { out = true; return true; }
    if (t.compare(u"false", Qt::CaseInsensitive) == 0) { out = false; return true; }
    if (IsNumericKind(k)) { out = v.toDouble() != 0; return true; }
    return false;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

// Judges by the held type alone. A decimal number carried as a QString therefore counts as Text; a
// caller that knows the field's real kind should pass it to CompareTypedValues instead.
TValueKind ValueKindOfVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return TValueKind::Text;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return TValueKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TValueKind::LargeInt;
    case QMetaType::Bool: return TValueKind::Boolean;
    case QMetaType::Double:
    case QMetaType::Float: return TValueKind::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: return TValueKind::DateTime;
    case QMetaType::QByteArray: return TValueKind::Bytes;
    default: return IsCalendarValue(v) ? TValueKind::DateTime : TValueKind::Variant;
    }
}

// Returns -1, 0 or 1. The branches run from the most specific to plain text, and one whose
// conversion fails falls through to the next: the integer 5 against the text "abc" is no pair of
// numbers, dates or Booleans, so "5" and "abc" are compared as texts.
int CompareTypedValues(const QVariant& a, TValueKind ka, const QVariant& b, TValueKind kb, bool caseInsensitive)
{
    const bool an = a.isNull(), bn = b.isNull();
    // Nulls sort before other values and equal each other. The filter's comparisons test for null
    // themselves before they call this, so there a null does not equal a null.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);

    if (IsNumericKind(ka) || IsNumericKind(kb)) {
        // Two integers are compared as 64-bit values without going through a double, which cannot
        // hold each integer beyond 2^53 exactly.
        if ((ka == TValueKind::Integer || ka == TValueKind::LargeInt)
            && (kb == TValueKind::Integer || kb == TValueKind::LargeInt)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (ka == TValueKind::Float && kb == TValueKind::Float) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        QString x, y;
        // Mixed numeric kinds meet as decimal text, compared by Decimal::Compare and not as
        // strings: the integer 9 against the text "10" gives -1, where a string comparison would
        // put "9" last.
        if (ToDecimal(a, ka, x) && ToDecimal(b, kb, y)) return Decimal::Compare(x, y);
    }
    // This comes before the QDateTime branch so that two calendar values are compared in their own
    // form, without a conversion that could fail.
    if (IsCalendarValue(a) && IsCalendarValue(b))
        return a.value<TCalendarValue>().Compare(b.value<TCalendarValue>());
    if (ka == TValueKind::DateTime || kb == TValueKind::DateTime) {
        QDateTime x, y;
        if (ToDateTime(a, x) && ToDateTime(b, y)) return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (ka == TValueKind::Boolean || kb == TValueKind::Boolean) {
        bool x = false, y = false;
        // Both sides must read as Booleans: true against the text "yes" goes on to the text
        // comparison below, while true against "False" gives 1 - 0 = 1.
        if (ToBool(a, ka, x) && ToBool(b, kb, y)) return int(x) - int(y);
    }
    if (ka == TValueKind::Bytes && kb == TValueKind::Bytes) {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        // QByteArray and QString comparisons promise just the sign of their result, so Sign brings
        // it to -1, 0 or 1.
        return Sign(x.compare(y));
    }
    return Sign(QString::compare(a.toString(), b.toString(),
                                 caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive));
}

int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    // Two QStrings "10" and "9" are compared as texts here and give -1; with the kind Decimal,
    // CompareTypedValues would give 1.
    return CompareTypedValues(a, ValueKindOfVariant(a), b, ValueKindOfVariant(b), caseInsensitive);
}

// ---------------------------------------------------------------------------
// Syntax tree

struct TFilterExpression::TNode {
    // The kind fixes the layout of Args: Or and And hold two or more conditions, Compare and Like
    // the left and right operands, In the tested operand followed by the list, and Not, IsNull,
    // Truth, Upper and Lower a single one. Field and Literal are leaves.
    enum TKind { Or, And, Not, Compare, IsNull, Like, In, Field, Literal, Upper, Lower, Truth } Kind;
    QString Op;                     // comparison operator
    bool Negated = false;           // is not null / not like / not in
    QString Name;                   // field name
    // A number is kept as canonical decimal text with the kind Decimal; an unset value is the
    // literal null.
    QVariant Value;                 // literal
    TValueKind ValueKind = TValueKind::Text;
    std::vector<std::unique_ptr<TNode>> Args;

    explicit TNode(TKind k) : Kind(k) {}
};

namespace {

using TNode = TFilterExpression::TNode;

struct TToken {
    // Ident covers both keywords and bare names, told apart later by the parser. Field is a name
    // in brackets or double quotes, which is not looked at as a keyword.
    enum TType { End, Ident, Field, String, Number, Op, LParen, RParen, Comma } Type = End;
    QString Text;
    int Pos = 0;
};

class TParser {
public:
    // Tokens are all made here, so a malformed string or stray character throws before any parsing
    // starts.
    explicit TParser(const QString& text) : FText(text) { Tokenize(); }

    std::unique_ptr<TNode> ParseAll()
    {
        auto node = ParseOr();
        // ParseOr stops at the first token it cannot use, so without this check "a = 1 b" would be
        // accepted as "a = 1".
        if (Peek().Type != TToken::End) Fail(QStringLiteral("unexpected '%1'").arg(Peek().Text));
        return node;
    }

private:
    [[noreturn]] void Fail(const QString& why) const
    {
        // Both texts go into one arg call because Qt then replaces the markers in a single pass: a
        // "%2" inside the filter itself, as in like '%2', stays as written.
        throw EDatabaseError(QStringLiteral("Invalid filter expression \"%1\": %2").arg(FText, why));
    }

    // Each branch either moves i past its token or throws, which is what ends the loop.
    void Tokenize()
    {
        int i = 0;
        const int n = int(FText.size());
        while (i < n) {
            const QChar c = FText[i];
            if (c.isSpace()) { ++i; continue; }
            TToken t;
            t.Pos = i;
            if (c == u'\'') {
                // 'text', a doubled quote stands for one
                QString s;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (FText[i] == u'\'') {
                        // The doubled quote has to be tested before the closing one: 'it''s'
                        // yields it's, while a quote followed by anything else ends the string.
                        if (i + 1 < n && FText[i + 1] == u'\'') { s += u'\''; i += 2; continue; }
                        ++i;
                        closed = true;
                        break;
                    }
                    s += FText[i++];
                }
                if (!closed) Fail(QStringLiteral("unterminated string"));
                t.Type = TToken::String;
                t.Text = s;
            } else if (c == u'[' || c == u'"') {
                // There is no escape for the closing mark, so a name cannot contain it. Spaces and
                // keywords are fine: [order and date] is one name.
                const QChar close = c == u'[' ? u']' : u'"';
                const int end = int(FText.indexOf(close, i + 1));
                if (end < 0) Fail(QStringLiteral("unterminated field name"));
                t.Type = TToken::Field;
                t.Text = FText.mid(i + 1, end - i - 1);
                i = end + 1;
            } else if (c.isDigit() || (c == u'.' && i + 1 < n && FText[i + 1].isDigit())
                       || (c == u'-' && i + 1 < n && (FText[i + 1].isDigit() || FText[i + 1] == u'.'))) {
                // The grammar has no subtraction, so a minus before a digit or point belongs to
                // the number. Digits and points are gathered loosely; a text like 1.2.3 becomes
                // one token that ParseOperand rejects through Normalize.
                int j = c == u'-' ? i + 1 : i;
                while (j < n && (FText[j].isDigit() || FText[j] == u'.')) ++j;
                if (j < n && (FText[j] == u'e' || FText[j] == u'E')) {
                    // The exponent is taken only if a digit follows it: 1e-5 is one token, but 1e
                    // gives the number 1 and then the name e.
                    int k = j + 1;
                    if (k < n && (FText[k] == u'+' || FText[k] == u'-')) ++k;
                    if (k < n && FText[k].isDigit()) {
                        j = k;
                        while (j < n && FText[j].isDigit()) ++j;
                    }
                }
                t.Type = TToken::Number;
                t.Text = FText.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == u'_') {
                // The point is part of a name, so a qualified name such as t.id arrives at the
                // resolver in one piece.
                int j = i;
                while (j < n && (FText[j].isLetterOrNumber() || FText[j] == u'_' || FText[j] == u'$'
                                 || FText[j] == u'#' || FText[j] == u'.'))
                    ++j;
                t.Type = TToken::Ident;
                t.Text = FText.mid(i, j - i);
                i = j;
            } else if (c == u'(') { t.Type = TToken::LParen; t.Text = c; ++i; }
            else if (c == u')') { t.Type = TToken::RParen; t.Text = c; ++i; }
            else if (c == u',') { t.Type = TToken::Comma; t.Text = c; ++i; }
            else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
                QString op(c);
                if (i + 1 < n && (FText[i + 1] == u'=' || (c == u'<' && FText[i + 1] == u'>'))) op += FText[i + 1];
                if (op == u"!") Fail(QStringLiteral("unexpected '!'"));
                i += int(op.size());
                // One spelling of "not equal" is kept, so that the parser and TEval need to test
                // just for "<>".
                if (op == u"!=") op = QStringLiteral("<>");
                t.Type = TToken::Op;
                t.Text = op;
            } else {
                Fail(QStringLiteral("unexpected '%1'").arg(c));
            }
            FTokens.push_back(t);
        }
        // The default type is End. This last token keeps FTokens from being empty, which Peek and
        // Take rely on when they compute size() - 1.
        TToken end;
        end.Pos = n;
        FTokens.push_back(end);
    }

    const TToken& Peek(int ahead = 0) const
    {
        // Looking past the end gives the End token again, so callers may look ahead without a
        // check.
        const size_t i = std::min(FPos + size_t(ahead), FTokens.size() - 1);
        return FTokens[i];
    }
    // Returns a copy and does not step beyond End, so a truncated filter keeps yielding End until
    // some rule fails.
    TToken Take() { TToken t = Peek(); if (FPos < FTokens.size() - 1) ++FPos; return t; }
    bool IsWord(const TToken& t, const char* word) const
    {
        // Just bare words qualify: 'or' in quotes is a String token and [or] a Field token.
        return t.Type == TToken::Ident && t.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool TakeWord(const char* word)
    {
        if (!IsWord(Peek(), word)) return false;
        Take();
        return true;
    }
    void Expect(TToken::TType type, const char* what)
    {
        if (Peek().Type != type) Fail(QStringLiteral("%1 expected").arg(QLatin1String(what)));
        Take();
    }

    std::unique_ptr<TNode> Binary(TNode::TKind kind, std::unique_ptr<TNode> a, std::unique_ptr<TNode> b)
    {
        auto n = std::make_unique<TNode>(kind);
        n->Args.push_back(std::move(a));
        n->Args.push_back(std::move(b));
        return n;
    }

    // A chain of "or" (or "and") is one node with every operand as an argument,
    // so that long chains need no deep recursion anywhere.
    std::unique_ptr<TNode> ParseChain(TNode::TKind kind, const char* word)
    {
        // "or" takes chains of "and" as its operands, which gives "and" the higher precedence: "a
        // or b and c" becomes Or(a, And(b, c)). A lone operand is returned without a node around
        // it.
        auto first = kind == TNode::Or ? ParseChain(TNode::And, "and") : ParseNot();
        if (!IsWord(Peek(), word)) return first;
        auto n = std::make_unique<TNode>(kind);
        n->Args.push_back(std::move(first));
        while (TakeWord(word)) n->Args.push_back(kind == TNode::Or ? ParseChain(TNode::And, "and") : ParseNot());
        return n;
    }

    std::unique_ptr<TNode> ParseOr() { return ParseChain(TNode::Or, "or"); }

    // Nesting (parentheses, "not", upper/lower) is bounded, so that parsing,
    // evaluating and freeing an expression never exhausts the stack.
    class TNesting {
    public:
        explicit TNesting(TParser& p) : FParser(p)
        {
            // The depth counts open levels, not the total in the filter: the destructor gives a
            // level back, so many parentheses side by side are no problem.
            if (++FParser.FDepth > TFilterExpression::MaxNesting)
                FParser.Fail(QStringLiteral("nested deeper than %1 levels").arg(TFilterExpression::MaxNesting));
        }
        ~TNesting() { --FParser.FDepth; }

    private:
        TParser& FParser;
    };

    std::unique_ptr<TNode> ParseNot()
    {
        // "not" covers one whole predicate and binds tighter than "and": "not a = 1 and b = 2"
        // becomes And(Not(a = 1), b = 2).
        if (TakeWord("not")) {
            TNesting nesting(*this);
            auto n = std::make_unique<TNode>(TNode::Not);
            n->Args.push_back(ParseNot());
            return n;
        }
        return ParsePredicate();
    }

    std::unique_ptr<TNode> ParsePredicate()
    {
        if (Peek().Type == TToken::LParen) {
            // A parenthesised condition; a parenthesised operand is not supported.
            TNesting nesting(*this);
            Take();
            auto inner = ParseOr();
            Expect(TToken::RParen, "')'");
            return inner;
        }
        auto left = ParseOperand();
        // The reference stays valid and keeps naming the token after the left operand even after
        // Take, since FTokens does not change once the constructor is done.
        const TToken& t = Peek();
        if (t.Type == TToken::Op) {
            const QString op = Take().Text;
            auto right = ParseOperand();
            // "= null" and "<> null" read as "is null" / "is not null".
            if (right->Kind == TNode::Literal && right->Value.isNull() && (op == u"=" || op == u"<>")) {
                // The other operators keep a null literal as an operand of Compare, which then
                // yields false.
                auto n = std::make_unique<TNode>(TNode::IsNull);
                n->Negated = op == u"<>";
                n->Args.push_back(std::move(left));
                return n;
            }
            auto n = Binary(TNode::Compare, std::move(left), std::move(right));
            n->Op = op;
            return n;
        }
        if (IsWord(t, "is")) {
            Take();
            auto n = std::make_unique<TNode>(TNode::IsNull);
            n->Negated = TakeWord("not");
            if (!TakeWord("null")) Fail(QStringLiteral("'null' expected after 'is'"));
            n->Args.push_back(std::move(left));
            return n;
        }
        bool negated = false;
        // "not" is consumed only when "like" or "in" follows; in "a not b" it stays where it is
        // and ParseAll reports it.
        if (IsWord(t, "not") && (IsWord(Peek(1), "like") || IsWord(Peek(1), "in"))) {
            Take();
            negated = true;
        }
        if (TakeWord("like")) {
            auto n = Binary(TNode::Like, std::move(left), ParseOperand());
            n->Negated = negated;
            return n;
        }
        if (TakeWord("in")) {
            auto n = std::make_unique<TNode>(TNode::In);
            n->Negated = negated;
            n->Args.push_back(std::move(left));
            Expect(TToken::LParen, "'('");
            // The list needs at least one operand, as ParseOperand rejects a closing parenthesis.
            // Entries may be fields as well as literals.
            do {
                n->Args.push_back(ParseOperand());
            } while (Peek().Type == TToken::Comma && (Take(), true));
            Expect(TToken::RParen, "')'");
            return n;
        }
        if (negated) Fail(QStringLiteral("'like' or 'in' expected"));
        // A bare operand: a Boolean field or literal.
        auto n = std::make_unique<TNode>(TNode::Truth);
        n->Args.push_back(std::move(left));
        return n;
    }

    std::unique_ptr<TNode> ParseOperand()
    {
        const TToken t = Take();
        switch (t.Type) {
        case TToken::String: {
            auto n = std::make_unique<TNode>(TNode::Literal);
            n->Value = t.Text;
            n->ValueKind = TValueKind::Text;
            return n;
        }
        case TToken::Number: {
            QString canonical;
            if (!Decimal::Normalize(t.Text, canonical)) Fail(QStringLiteral("bad number '%1'").arg(t.Text));
            auto n = std::make_unique<TNode>(TNode::Literal);
            n->Value = canonical;
            n->ValueKind = TValueKind::Decimal;
            return n;
        }
        case TToken::Field: {
            auto n = std::make_unique<TNode>(TNode::Field);
            n->Name = t.Text;
            return n;
        }
        case TToken::Op: Fail(QStringLiteral("operand expected before '%1'").arg(t.Text));
        case TToken::Ident: {
            const QString w = t.Text.toLower();
            if (w == u"null") {
                // Value is left unset, and its isNull() is what ParsePredicate checks to read "=
                // null" as "is null".
                auto n = std::make_unique<TNode>(TNode::Literal);
                return n;
            }
            if (w == u"true" || w == u"false") {
                auto n = std::make_unique<TNode>(TNode::Literal);
                n->Value = w == u"true";
                n->ValueKind = TValueKind::Boolean;
                return n;
            }
            // Without a parenthesis after them, upper and lower are ordinary field names.
            if ((w == u"upper" || w == u"lower") && Peek().Type == TToken::LParen) {
                TNesting nesting(*this);
                Take();
                auto n = std::make_unique<TNode>(w == u"upper" ? TNode::Upper : TNode::Lower);
                n->Args.push_back(ParseOperand());
                Expect(TToken::RParen, "')'");
                return n;
            }
            // These words cannot be bare field names; a field called like has to be written
            // [like].
            if (w == u"and" || w == u"or" || w == u"not" || w == u"is" || w == u"like" || w == u"in")
                Fail(QStringLiteral("operand expected before '%1'").arg(t.Text));
            auto n = std::make_unique<TNode>(TNode::Field);
            n->Name = t.Text;
            return n;
        }
        case TToken::End: Fail(QStringLiteral("unexpected end"));
        default: break;
        }
        Fail(QStringLiteral("unexpected '%1'").arg(t.Text));
    }

    QString FText;
    std::vector<TToken> FTokens;
    size_t FPos = 0;
    int FDepth = 0;
};

// Lives for a single Evaluate call and holds the resolver by reference.
struct TEval {
    const TFilterExpression::TFieldResolver& Resolve;
    bool CaseInsensitive;
    bool Partial;

    QVariant Operand(const TNode& n, TValueKind& kind) const
    {
        switch (n.Kind) {
        // The resolver must set kind for each field as well as return the value, because the
        // comparisons choose their branch by it.
        case TNode::Field: return Resolve(n.Name, kind);
        case TNode::Literal: kind = n.ValueKind; return n.Value;
        case TNode::Upper:
        case TNode::Lower: {
            TValueKind k = TValueKind::Text;
            const QVariant v = Operand(*n.Args[0], k);
            kind = TValueKind::Text;
            // Null passes through upper and lower, so "upper(a) is null" gives the same answer as
            // "a is null".
            if (v.isNull()) return QVariant();
            const QString s = v.toString();
            return n.Kind == TNode::Upper ? s.toUpper() : s.toLower();
        }
        default: {
            kind = TValueKind::Boolean;
            return Bool(n);
        }
        }
    }

    // "%" and "*" stand for any text, "_" for one character. One pass with
    // backtracking to the last wildcard: no pattern is built per row.
    static bool LikeMatch(QStringView value, QStringView pattern, bool ci)
    {
        const auto isAny = [](QChar c) { return c == u'%' || c == u'*'; };
        const auto same = [ci](QChar a, QChar b) { return a == b || (ci && a.toCaseFolded() == b.toCaseFolded()); };
        // Example: value abcbd, pattern a%bd. After a, the wildcard sets star = 1 and resume = 1;
        // b matches, c against d fails, so matching restarts at value index 2 and then at 3, where
        // bd fits and both texts end together.
        qsizetype i = 0, j = 0, star = -1, resume = 0;
        while (i < value.size()) {
            if (j < pattern.size() && !isAny(pattern[j]) && (pattern[j] == u'_' || same(value[i], pattern[j]))) {
                ++i;
                ++j;
            } else if (j < pattern.size() && isAny(pattern[j])) {
                star = j++;
                resume = i;
            } else if (star >= 0) {
                // The last wildcard takes one more character and the rest of the pattern is tried
                // again. Earlier wildcards need no second try, since a later one can absorb
                // whatever they would have.
                j = star + 1;
                i = ++resume;
            } else {
                return false;
            }
        }
        while (j < pattern.size() && isAny(pattern[j])) ++j;
        // Wildcards left over match empty text, so "ab" fits ab%; any other rest of the pattern
        // means the value was too short.
        return j == pattern.size();
    }

    // Logic is two-valued: comparisons, like, in and bare operands give false for a null operand,
    // in their negated forms too. "Not" simply inverts, so for a null a, "a <> 1" is false but
    // "not a = 1" is true.
    bool Bool(const TNode& n) const
    {
        switch (n.Kind) {
        case TNode::Or:
            for (const auto& a : n.Args)
                if (Bool(*a)) return true;
            return false;
        case TNode::And:
            for (const auto& a : n.Args)
                if (!Bool(*a)) return false;
            return true;
        case TNode::Not: return !Bool(*n.Args[0]);
        case TNode::IsNull: {
            TValueKind k;
            const QVariant v = Operand(*n.Args[0], k);
            return v.isNull() != n.Negated;
        }
        case TNode::Like: {
            TValueKind ka, kb;
            const QVariant a = Operand(*n.Args[0], ka);
            const QVariant b = Operand(*n.Args[1], kb);
            if (a.isNull() || b.isNull()) return false;
            return LikeMatch(a.toString(), b.toString(), CaseInsensitive) != n.Negated;
        }
        case TNode::In: {
            TValueKind ka;
            const QVariant a = Operand(*n.Args[0], ka);
            if (a.isNull()) return false;
            bool found = false;
            for (size_t i = 1; i < n.Args.size() && !found; ++i) {
                TValueKind kb;
                const QVariant b = Operand(*n.Args[i], kb);
                // Null entries are skipped instead of making the result unknown: for a = 2, "a not
                // in (1, null)" is true.
                found = !b.isNull() && CompareTypedValues(a, ka, b, kb, CaseInsensitive) == 0;
            }
            return found != n.Negated;
        }
        case TNode::Compare: {
            TValueKind ka, kb;
            const QVariant a = Operand(*n.Args[0], ka);
            const QVariant b = Operand(*n.Args[1], kb);
            if (a.isNull() || b.isNull()) return false;
            // 'ABC*' matches texts that begin with ABC.
            if (Partial && (n.Op == u"=" || n.Op == u"<>") && kb == TValueKind::Text
                && n.Args[1]->Kind == TNode::Literal && b.toString().endsWith(u'*')) {
                // This applies to a literal on the right; upper('abc*') is compared as plain text.
                // With 'ABC*' the prefix is ABC, and '*' alone leaves an empty prefix that fits
                // each non-null value.
                const QString prefix = b.toString().chopped(1);
                const bool match = a.toString().startsWith(prefix, CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
                // Equal flags mean success: for "<>" a value without the prefix gives false ==
                // false, which is true.
                return match == (n.Op == u"=");
            }
            const int c = CompareTypedValues(a, ka, b, kb, CaseInsensitive);
            if (n.Op == u"=") return c == 0;
            if (n.Op == u"<>") return c != 0;
            if (n.Op == u"<") return c < 0;
            if (n.Op == u">") return c > 0;
            if (n.Op == u"<=") return c <= 0;
            if (n.Op == u">=") return c >= 0;
            return false;
        }
        case TNode::Truth: {
            TValueKind k;
            const QVariant v = Operand(*n.Args[0], k);
            if (v.isNull()) return false;
            bool b = false;
            // A value that does not read as a Boolean, such as the text "abc", counts as false
            // instead of raising an error.
            return ToBool(v, k, b) && b;
        }
        default: return false;
        }
    }
};

void CollectFields(const TNode& n, QStringList& out, QSet<QString>& seen)
{
    if (n.Kind == TNode::Field) {
        // Names are compared without regard to case and the first spelling is kept: "Name = 1 or
        // NAME = 2" yields just Name.
        const QString key = rtl::CaseInsensitiveKey(n.Name);
        if (!seen.contains(key)) {
            seen.insert(key);
            out << n.Name;
        }
    }
    for (const auto& a : n.Args) CollectFields(*a, out, seen);
}

} // namespace

TFilterExpression::TFilterExpression() = default;
TFilterExpression::~TFilterExpression() = default;

std::shared_ptr<TFilterExpression> TFilterExpression::Parse(const QString& text)
{
    std::shared_ptr<TFilterExpression> e(new TFilterExpression());
    TParser p(text);
    // ParseAll returns a tree or throws, so an expression handed out by Parse has a root, which
    // Evaluate and FieldNames dereference without a check.
    e->FRoot = p.ParseAll();
    return e;
}

bool TFilterExpression::Evaluate(const TFieldResolver& resolve, bool caseInsensitive, bool partialCompare) const
{
    TEval ev{resolve, caseInsensitive, partialCompare};
    return ev.Bool(*FRoot);
}

QStringList TFilterExpression::FieldNames() const
{
    QStringList out;
    QSet<QString> seen;
    CollectFields(*FRoot, out, seen);
    return out;
}

} // namespace db
