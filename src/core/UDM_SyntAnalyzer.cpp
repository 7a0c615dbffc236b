// The SQL and PL/SQL analyzer of the main data module: its formats and its
// named block rules, and the rule variables other units read.

#include "core/UDM.h"
#include "platform/editor/SyntAnalyzer.h"

namespace UDM {

editor::TSyntBlockRule* rGlobVariable = nullptr;
editor::TSyntBlockRule* rGlobConst = nullptr;
editor::TSyntBlockRule* rGlobCursor = nullptr;
editor::TSyntBlockRule* rGlobType = nullptr;
editor::TSyntBlockRule* rGlobFuncProc = nullptr;
editor::TSyntBlockRule* rGlobIf = nullptr;
editor::TSyntBlockRule* rGlobLoop = nullptr;
editor::TSyntBlockRule* rGlobSelect = nullptr;
editor::TSyntBlockRule* rGlobFuncSepr = nullptr;
editor::TSyntBlockRule* rGlobLeftScb = nullptr;
editor::TSyntBlockRule* rGlobPackageBody = nullptr;

namespace {

struct TFormatRow { const char* Name; vcl::TColor Font; vcl::TColor Bg; bool Bold; bool Italic; };
// By index: the preferences address them by these numbers.
const TFormatRow kFormats[] = {
    {"Default", vcl::clNavy, vcl::clNone, false, false},
    {"Reserved PL/SQL word", vcl::clTeal, vcl::clNone, false, false},
    {"Datatypes", vcl::clTeal, vcl::clNone, false, false},
    {"Identifier", vcl::clNavy, vcl::clNone, false, false},
    {"String", vcl::clBlue, vcl::clNone, false, false},
    {"Comment", vcl::clRed, vcl::clNone, false, true},
    {"Symbol", vcl::clNavy, vcl::clNone, false, false},
    {"Number", vcl::clBlue, vcl::clNone, false, false},
    {"Marked block", vcl::clHighlightText, vcl::clNavy, false, false},
    {"Current block", vcl::clBlue, vcl::clMoneyGreen, true, false},
    {"()", vcl::clWindowText, vcl::clMoneyGreen, true, false},
    {"Section", vcl::clTeal, vcl::clNone, false, false},
};

// The block rules in the order they are tried.
const char* const kRules[] = {
    "PL/SQL Reserved words", "Datatypes", "Comment start", "Comment end", "variable", "variable end",
    "constant start", "constant end", "package body", "package end", "exception start", "exception end",
    "begin", "end", "function start", "function end identifier", "function end", "function end ;",
    "Function Separator", "(", ")", "Case start", "Case end", "if start", "if end", "Loop start",
    "Loop end", "Type start", "Type end", "DDL start", "DDL end", "Cursor start", "Cursor end", "Select",
    "Section End", "User_Region", "User_Region end", "Insert start", "Insert end",
};

} // namespace

editor::TSyntAnalyzer* CreateSyntAnalyzerPLSQL(QObject* owner)
{
    auto* a = new editor::TSyntAnalyzer(QStringLiteral("PLSQL"), owner);
    a->setObjectName(QStringLiteral("SyntAnalyzerPLSQL"));
    a->Extensions = {QStringLiteral("sql"), QStringLiteral("pck")};
    a->LineComment = QStringLiteral("--");
    for (const TFormatRow& f : kFormats) {
        editor::TSyntFormat format;
        format.Name = QString::fromLatin1(f.Name);
        format.FontColor = f.Font;
        format.BgColor = f.Bg;
        format.Bold = f.Bold;
        format.Italic = f.Italic;
        a->Formats << format;
    }
    for (const char* name : kRules) a->AddBlockRule(QString::fromLatin1(name));

    rGlobVariable = a->BlockRuleByName(QStringLiteral("variable"));
    rGlobConst = a->BlockRuleByName(QStringLiteral("constant start"));
    rGlobCursor = a->BlockRuleByName(QStringLiteral("Cursor start"));
    rGlobType = a->BlockRuleByName(QStringLiteral("Type start"));
    rGlobFuncProc = a->BlockRuleByName(QStringLiteral("function start"));
    rGlobIf = a->BlockRuleByName(QStringLiteral("if start"));
    rGlobLoop = a->BlockRuleByName(QStringLiteral("Loop start"));
    rGlobSelect = a->BlockRuleByName(QStringLiteral("Select"));
    rGlobFuncSepr = a->BlockRuleByName(QStringLiteral("Function Separator"));
    rGlobLeftScb = a->BlockRuleByName(QStringLiteral("("));
    rGlobPackageBody = a->BlockRuleByName(QStringLiteral("package body"));
    // The variables never outlive the rules they point to (a later analyzer's
    // rules stay).
    QObject::connect(a, &QObject::destroyed, [mine = rGlobIf] {
        if (rGlobIf != mine) return;
        for (editor::TSyntBlockRule** r : {&rGlobVariable, &rGlobConst, &rGlobCursor, &rGlobType, &rGlobFuncProc,
                                           &rGlobIf, &rGlobLoop, &rGlobSelect, &rGlobFuncSepr, &rGlobLeftScb,
                                           &rGlobPackageBody})
            *r = nullptr;
    });
    return a;
}

} // namespace UDM
