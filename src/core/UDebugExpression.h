#pragma once
// The debugger's expression evaluator: small PL/SQL-like expressions (numbers, strings, NULL,
// TRUE/FALSE, variables, arithmetic, concatenation, comparisons, IS [NOT] NULL, NOT, AND, OR,
// LIKE, IN) reduced one operation at a time until one lexeme is left. A pure computation, so
// it sits in core, where the SQL text routines reduce watch index expressions with it.
//
// Every step removes lexemes or turns a variable or function into a value, so the number of
// steps is bounded by the number of lexemes and no input makes the evaluation loop.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace dac { class TOraSQL; }

namespace UDebugExpression {

// The kind of a lexeme; the codes are fixed.
enum TLexemeType : quint8 {
    ltUnknow = 0,
    ltOr = 1,
    ltAnd = 2,
    ltEqual = 3,
    ltLess = 4,
    ltGreater = 5,
    ltLessOrEqual = 6,
    ltGreaterOrEqual = 7,
    ltNotEqual = 8,
    ltStringConcat = 9,
    ltPlus = 10,
    ltMinus = 11,
    ltAsterisk = 12,
    ltSlash = 13,
    ltPower = 14,
    ltNot = 15,
    ltLeftBracket = 16,
    ltRightBracket = 17,
    ltTrue = 18,
    ltFalse = 19,
    ltIsNull = 20,
    ltIsNotNull = 21,
    ltNumber = 22,
    ltString = 23,
    ltNull = 24,
    ltLike = 25,
    ltIn = 26,
    ltBetween = 27,
    ltComma = 28,
    ltVariable = 29,
    ltOracleFunction = 30,
    ltUserFunction = 31,
};

// The priority of an operation of the kind (a higher one runs first); 0 for operands and
// punctuation.
int LexemeWeight(TLexemeType Type);

struct TLexemIg {
    TLexemeType LexemeType = ltUnknow;
    int LexemePos = 0;   // 1-based, in the text after comments and extra blanks were removed
    QString Lexeme;      // the text, a string without its quotes, or a computed result
    int Weight = 0;
    int Level = 0;       // bracket depth
};

class TExprIg {
public:
    std::vector<TLexemIg> LexListIg;

    // Evaluates function calls on its session as "begin :s := <call>; end;"; none: a
    // function call ends the evaluation with an error.
    dac::TOraSQL* pOraSQL = nullptr;
    // The value of a variable as text ("NULL" for null); none: every variable is empty text.
    std::function<QString(const QString& Name)> pGetVariableValueFromScript;

    // Appends the lexemes of Text; an incorrect character raises
    // "Incorrect character at position N: c" and keeps the lexemes read before it.
    void ParseExpr(const QString& Text);
    // Levels, weights, and the IN lists lowered to their operator's level.
    void SetParams();
    void MinusLevel();

    // Steps until one lexeme is left; false when a step finds no operation it can do.
    bool CalculateFullExpr();
    bool CalculateSlide();
    bool ExecuteOperation(int Index);
    void ClearBracketsAll();
    // Removes the brackets around the single lexeme at Index (never a function's).
    bool ClearBrackets(int Index);

    QString ReplaceVariables(const QString& Name);
    QString GetFunctionResult(const QString& CallText);

private:
    void ExtractLexeme(const QString& Text, int Length, int& Pos);
    void Number(const QString& Text, int Length, int& Pos);
    void GetString(const QString& Text, int Length, int& Pos);
    void Word(const QString& Text, int Length, int& Pos);
    void PutLexeme(TLexemeType Type, int Pos, const QString& Text);

    TLexemIg& Lex(int Index);
    // Applies the operation at Index; ResultIndex receives where its result stands.
    bool ApplyRule(int Index, int& ResultIndex);
    int DeleteTwoInd(int Index, bool Both);
    int ExecFunc(int Index);
    void ReplaceVariable(TLexemIg& L);
};

// Evaluates Text; true when it could be reduced to one value. Value is set only when that
// value is a whole number (64 bits); any other outcome leaves it as passed. An empty text is
// false. Lexer and evaluation errors ("Division by zero", "Numeric overflow", a missing
// operand) are raised as rtl::Exception.
bool CalculateExpr(const QString& Text, qint64& Value);

QString DeleteComments(const QString& Text);
bool IsDigit(QChar Ch);
QString GetBoolStr(bool B);
bool InStrArray(const QString& Text, const QStringList& Array);

// A number in the user's format, else with every "." read as ",": a number typed with a
// dot is read in every region. StrToFloatWithDot raises EConvertError when neither works.
bool TryStrToFloatWithDot(const QString& Text, double& Value);
double StrToFloatWithDot(const QString& Text);

// SQL LIKE without an escape: "%" any run, "_" one character. Runs of "%" with "_" next to
// them are first folded into one "%", and the last piece is matched against the end of the
// text, so a few patterns match more than SQL would.
bool IsLike(const QString& Text, const QString& Pattern, bool IgnoreCase);

} // namespace UDebugExpression
