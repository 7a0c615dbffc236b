// The SQL and PL/SQL analyzer on texts, headless: tokens, the checks, ranges,
// fold levels, presentation formats and incremental analysis.

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>

#include "core/UDM.h"
#include "core/UDM_SyntKeywords.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"

using editor::TSyntResults;

namespace {

struct TAnalyzerFixture : ::testing::Test {
    std::unique_ptr<editor::TSyntAnalyzer> A{UDM::CreateSyntAnalyzerPLSQL(nullptr)};

    std::unique_ptr<TSyntResults> Analyse(const QString& text)
    {
        auto r = std::make_unique<TSyntResults>(A.get());
        r->SetText(text);
        r->AnalyzeToCompletion();
        return r;
    }
};

// "type:text" of every token, one space between.
QString Tokens(const TSyntResults& r)
{
    QStringList out;
    for (int i = 0; i < r.TokenCount(); ++i) out << QStringLiteral("%1:%2").arg(r.Token(i).Type).arg(r.TokenText(i));
    return out.join(u' ');
}

// "rule[first text..last text]" of every range of the named rules (all when empty).
QString Ranges(const TSyntResults& r, const QStringList& rules = {})
{
    QStringList out;
    for (int i = 0; i < r.RangeCount(); ++i) {
        const QString name = r.RangeRule(i)->Name;
        if (!rules.isEmpty() && !rules.contains(name)) continue;
        const editor::TSyntRange& rg = r.Range(i);
        out << QStringLiteral("%1[%2..%3]").arg(name, r.TokenText(rg.First), rg.Closed() ? r.TokenText(rg.Last) : QStringLiteral("open"));
    }
    return out.join(u' ');
}

[[maybe_unused]] QString Levels(const TSyntResults& r)
{
    QString out;
    for (int l = 0; l < r.LineCount(); ++l) out += QString::number(r.FoldLevel(l)) + (r.FoldHeader(l) ? QStringLiteral("h") : QString());
    return out;
}

} // namespace

TEST(SyntKeywords, ListsHoldEveryWordOnce)
{
    EXPECT_EQ(UDM::SyntDataTypes().size(), 46);
    EXPECT_EQ(UDM::SyntReservedWords().size(), 1353);
    EXPECT_EQ(QSet<QString>(UDM::SyntReservedWords().begin(), UDM::SyntReservedWords().end()).size(), 1353);
    EXPECT_TRUE(UDM::SyntReservedWords().contains(QStringLiteral("$$PLSQL_UNIT")));
    EXPECT_TRUE(UDM::SyntDataTypes().contains(QStringLiteral("XMLTYPE")));
}

using SyntTokens = TAnalyzerFixture;

TEST_F(SyntTokens, RulesSplitTheText)
{
    const struct { const char* Text; const char* Tokens; } cases[] = {
        {"1.5 2 3.0e+10 12e3 1e5 .5", "6:1.5 5:2 6:3.0e+10 6:12e3 5:1 7:e5 3:. 5:5"},
        {"a:=b+c*2;", "7:a 3:: 3:= 7:b 3:+ 7:c 3:* 5:2 3:;"},
        {"'it''s' x", "4:'it''s' 7:x"},
        {"'open", "4:'open"},
        {"/* a\n b", "1:/* a\n b"},
        {"-- c\nx", "1:-- c 7:x"},
        {"q'[it's]' n'x' nq'{a}' Q'!b!' z", "4:q'[it's]' 4:n'x' 4:nq'{a}' 4:Q'!b!' 7:z"},
        {"v$session sys#x \"My Name\" \"a", "7:v$session 7:sys#x 7:\"My Name\" 7:\"a"},
        {"select t.type from t", "2:select 7:t 3:. 7:type 2:from 7:t"},
        {"x number exception", "7:x 8:number 8:exception"},
        {"a!b & c", "7:a 7:b 7:c"},
        // Letters beyond ASCII continue and begin names; a no-break space separates.
        {"größe$1:=ünit\u00a0Ж#2 SELECT", "7:größe$1 3:: 3:= 7:ünit 7:Ж#2 2:SELECT"},
        {"1ä x2", "5:1 7:ä 7:x2"},
    };
    for (const auto& c : cases) {
        auto r = Analyse(QString::fromUtf8(c.Text));
        EXPECT_EQ(Tokens(*r).toStdString(), c.Tokens) << c.Text;
    }
}

// The analyzer and the statement splitter end every quoted item and comment alike.
TEST_F(SyntTokens, QuotedItemsEndWhereTheSplitterEndsThem)
{
    const char* items[] = {
        "'a''b'", "'open", "q'[it's]'", "q'{a}b}'", "q'(x)'", "q'<y>'", "q'!z!'", "Q'#w#'", "nq'[v]'", "N'n'",
        "q'[unclosed", "\"Quoted Name\"", "-- line", "/* block */", "/* open",
    };
    for (const char* item : items) {
        const QString text = QString::fromUtf8(item) + QStringLiteral(" tail");
        auto r = Analyse(text);
        ASSERT_GE(r->TokenCount(), 1) << item;
        const int quoted = dac::TOraScriptParser::QuotedEnd(text, 0);
        const int comment = dac::TOraScriptParser::CommentEnd(text, 0);
        EXPECT_EQ(r->Token(0).End(), quoted >= 0 ? quoted : comment) << item;
    }
}

using SyntRanges = TAnalyzerFixture;

TEST_F(SyntRanges, EdgeCases)
{
    const struct { const char* Text; QStringList Rules; const char* Ranges; } cases[] = {
        // The word after a dot stays a name (identifier style).
        {"select t.type from t;", {"Select", "Type start"}, "Select[select..;]"},
        // A function of a specification ends at its semicolon ...
        {"create package p is\n  function f(a number) return number;\n  x number;\nend p;\n/",
         {"function start", "variable"}, "function start[function..;] variable[a..)] variable[x..;]"},
        // ... one of a body at "end f;", not at the semicolons inside it.
        {"create package body p is\n function f(a number) return number is\n  v number;\n begin\n  v := 1;\n  return v;\n end f;\nend p;\n/",
         {"function start", "begin", "package body"}, "package body[package../] function start[function..f] begin[begin..f]"},
        // A union of two branches is one section; a sub-query in brackets none of its own.
        {"select a from t union select b from (select c from u);", {"Select"}, "Select[select..;]"},
        // Both declarations are variables; the assignment is not.
        {"declare v_amount number(10,2); v_row my_table%rowtype; begin x := y; end;", {"variable"},
         "variable[v_amount..)] variable[v_row..;]"},
        // Region comments fold the lines between them.
        {"--region one\nselect 1 from dual;\n--endregion\n", {"User_Region"}, "User_Region[--region one..--endregion]"},
    };
    for (const auto& c : cases) {
        auto r = Analyse(QString::fromUtf8(c.Text));
        EXPECT_EQ(Ranges(*r, c.Rules).toStdString(), c.Ranges) << c.Text;
    }
}

using SyntChecks = TAnalyzerFixture;

// Each check on a text, at a token index; Accept is true on entry unless the
// case says otherwise.
TEST_F(SyntChecks, KeepOrCancel)
{
    const struct { const char* Rule; const char* Text; int RefIdx; bool Keep; bool AcceptIn = true; } cases[] = {
        {"PL/SQL Reserved words", "t.type", 2, false},
        {"PL/SQL Reserved words", "t. type", 2, true},
        {"PL/SQL Reserved words", "type", 0, true},
        {"PL/SQL Reserved words", "t;type", 2, true},
        {"PL/SQL Reserved words", "t.type", 2, false, false},
        // ";" at RefIdx; the walk starts two tokens before it.
        {"function end ;", "function f return number;", 4, true},
        {"function end ;", "procedure p(a number) is begin null;", 9, false},
        {"function end ;", "x := 1; y := 2;", 7, false},
        {"function end ;", "a b;", 2, true},                 // the walk reaches index 1
        {"function end ;", ";", 0, true},
        {"function end ;", "if a then b; end if;", 8, false},
        // RefIdx: the token before the statement keyword.
        {"Select", "a b union select", 2, false},
        {"Select", "x union select", 1, true},                // index 1 is never looked at
        {"Select", "x, (select", 2, false},
        {"Select", "a b ( /* c */ select", 3, false},
        {"Select", "a b is select", 2, true},
        {"Select", "a TIMESTAMP select", 1, true},            // index 1 is never looked at
        {"Select", "a b TIMESTAMP select", 2, false},
        {"Select", "a b timestamp select", 2, true},          // exact case only
        {"Select", "( select", 0, true},
        // RefIdx: the name.
        {"variable", "declare v number; begin", 1, true},
        {"variable", "declare v t.c%type; begin", 1, true},
        {"variable", "declare v t%rowtype; begin", 1, true},
        {"variable", "declare v t%found; begin", 1, false},
        {"variable", "x := y; z w", 1, false},
        {"variable", "(a b, c", 1, true},
        {"variable", "(a b c d", 1, false},
        {"variable", "v number; x", 0, false},                // no token before
        {"variable", "begin v number;", 1, false},            // too near the end
        {"variable", "begin v number; x", 1, false},          // begin is no declaration's start
        {"variable", "is /* c */ v number; x", 2, true},
        {"variable", "( a b := 1", 1, true},
        {"variable", "( a b = 1", 1, false},
    };
    for (const auto& c : cases) {
        auto r = Analyse(QString::fromUtf8(c.Text));
        const editor::TSyntBlockRule* rule = A->BlockRuleByName(QString::fromLatin1(c.Rule));
        ASSERT_TRUE(rule && rule->Check) << c.Rule;
        bool accept = c.AcceptIn;
        rule->Check(*r, c.RefIdx, accept);
        EXPECT_EQ(accept, c.Keep && c.AcceptIn) << c.Rule << ": " << c.Text;
    }
}

TEST_F(SyntRanges, BlocksFoldLevelsAndTexts)
{
    const struct { const char* Text; QStringList Rules; const char* Ranges; const char* Levels; } cases[] = {
        {"begin\n if a then\n  x;\n end if;\nend;", {"if start", "begin"}, "begin[begin..;] if start[if..if]", "00h110"},
        {"loop\n x;\nend loop;", {"Loop start"}, "Loop start[loop..loop]", "0h11"},
        {"x := case\n when a then 1\n end;", {"Case start"}, "Case start[case..end]", "0h11"},
        {"select a\n  from t\nunion\nselect b from (\n select c\n from u);", {"Select", "("},
         "Select[select..;] ([(..)]", "0h111h22"},
        {"cursor c is\n select 1\n from dual;", {"Cursor start", "Select"}, "Cursor start[cursor..;] Select[select..;]",
         "0h1h2"},
        {"create table t (\n a number\n);", {"DDL start", "("}, "DDL start[create..;] ([(..)]", "0h22"},
        {"insert into t\nvalues (1);", {"Insert start"}, "Insert start[insert..;]", "0h1"},
        {"/* a\n b */\nx;", {"Comment start"}, "Comment start[/* a\n b */../* a\n b */]", "0h10"},
        {"-- a\n-- b\nx;", {"Comment start"}, "Comment start[-- a..-- b]", "0h10"},
        {"type r is record (\n a number);", {"Type start"}, "Type start[type..;]", "0h2"},
        {"x constant number := 1;", {"constant start"}, "constant start[x..;]", "0"},
    };
    for (const auto& c : cases) {
        auto r = Analyse(QString::fromUtf8(c.Text));
        EXPECT_EQ(Ranges(*r, c.Rules).toStdString(), c.Ranges) << c.Text;
        EXPECT_EQ(Levels(*r).toStdString(), c.Levels) << c.Text;
    }
}

TEST_F(SyntRanges, NamesFoldedTextsGroupsAndSwitches)
{
    const QString body = QStringLiteral(
        "create or replace package body pk is\n"
        "  c_max constant number := 10;\n"
        "  type t_rec is record (a number);\n"
        "  cursor cur is\n    select * from dual;\n"
        "  function f(p number) return number is\n  begin\n    return p;\n  end f;\n"
        "  procedure p is\n  begin\n    if true then\n      null;\n    end if;\n  end;\n"
        "end pk;\n/\n");
    auto r = Analyse(body);
    QStringList named;
    for (int i = 0; i < r->RangeCount(); ++i) {
        const editor::TSyntBlockRule* rule = r->RangeRule(i);
        if (!rule->Group.isEmpty()) named << rule->Group + u'=' + r->RangeName(i);
        if (rule == UDM::rGlobFuncProc || rule == UDM::rGlobCursor || rule == UDM::rGlobPackageBody || rule == UDM::rGlobIf)
            named << rule->Name + u'=' + r->RangeName(i) + u'|' + r->RangeFoldedText(i);
    }
    EXPECT_EQ(named.join(u'\n').toStdString(),
              "package body=pk body package|package body pk is ...\n"
              "Constants=constant ;\n"
              "Types=t_rec type\n"
              "Variables=a\n"
              "Cursor start=cursor|cursor cur ...\n"
              "function start=function f|function f...\n"
              "Variables=p\n"
              "function start=procedure p|procedure p...\n"
              "if start=if true then|if true then ...");
    // A grey line above each member of the body.
    QStringList separators;
    for (int t : r->Separators()) separators << QString::number(r->LineOf(r->Token(t).Start));
    EXPECT_EQ(separators.join(u',').toStdString(), "5,9");
    EXPECT_TRUE(Analyse(QStringLiteral("create package pk is\n function f return number;\nend;\n/"))->Separators().empty());

    // Regions switched off find no ranges; switched on again they do.
    const QString regions = QStringLiteral("--region a\nx;\n--endregion\n");
    for (const char* name : {"User_Region", "User_Region end"}) A->BlockRuleByName(QString::fromLatin1(name))->Enabled = false;
    A->Changed();
    EXPECT_EQ(Ranges(*Analyse(regions), {"User_Region"}).toStdString(), "");
    for (const char* name : {"User_Region", "User_Region end"}) A->BlockRuleByName(QString::fromLatin1(name))->Enabled = true;
    A->Changed();
    auto on = Analyse(regions);
    ASSERT_EQ(Ranges(*on, {"User_Region"}).toStdString(), "User_Region[--region a..--endregion]");
    EXPECT_EQ(on->RangeFoldedText(on->FoldRangeAtLine(0)).toStdString(), "--region a");
}

TEST_F(SyntRanges, DeepNestingAndOddBytes)
{
    // No recursion on the text's depth.
    QString deep = QString(100000, u'(') + QString(100000, u')');
    auto r = Analyse(deep);
    EXPECT_EQ(r->RangeCount(), 100000);
    EXPECT_EQ(r->Range(99999).Level, 32000);
    r = Analyse(QStringLiteral("begin ").repeated(100000));
    EXPECT_EQ(r->RangeCount(), 100000);
    // NUL characters and a replacement character are plain text.
    r = Analyse(QString::fromUtf8("select\0x \xff\xfe from dual;", 25));
    EXPECT_EQ(Tokens(*r).toStdString(), "2:select 7:x 2:from 7:dual 3:;");
}

namespace {

QString Corpus()
{
    const QString script = QStringLiteral(
        "create or replace package body pk is\n"
        "  -- a comment\n  v_a number(10,2);\n  v_row t%rowtype;\n"
        "  function f(p in out nocopy number) return number is\n  begin\n"
        "    for r in (select a, b from t where x = 'it''s') loop\n      null;\n    end loop;\n"
        "    case when p > 1 then return 1; end case;\n"
        "    return q'[quoted ' text]';\n  exception\n    when others then null;\n  end f;\nend pk;\n/\n"
        "/* block\n comment */\ninsert into t (a, b) values (1, \"Name\");\n"
        "--region r\nselect * from t union select * from u;\n--endregion\n"
        "declare\n  x constant number := 1;\nbegin\n  if x = 1 then update t set a = 1; end if;\nend;\n/\n");
    return script.repeated(30);
}

std::string Snapshot(const TSyntResults& r)
{
    std::string s;
    for (int i = 0; i < r.TokenCount(); ++i) {
        const editor::TSyntToken& t = r.Token(i);
        s += std::to_string(t.Start) + ',' + std::to_string(t.Length) + ',' + std::to_string(t.Type) + ',' +
             std::to_string(t.Format) + ' ';
    }
    s += "| ";
    for (int i = 0; i < r.RangeCount(); ++i) {
        const editor::TSyntRange& g = r.Range(i);
        s += std::to_string(g.Rule) + ':' + std::to_string(g.First) + '-' + std::to_string(g.Last) + '^' +
             std::to_string(g.Parent) + '/' + std::to_string(g.Level) + ' ';
    }
    s += "| ";
    for (int t : r.Separators()) s += std::to_string(t) + ' ';
    s += "| ";
    for (int l = 0; l < r.LineCount(); ++l) s += std::to_string(r.LineStart(l)) + ':' + std::to_string(r.FoldLevel(l)) + ' ';
    return s;
}

} // namespace

// Random edits, also inside strings, comments and q-quotes: the incremental
// result equals a full analysis of the same text after every edit.
TEST_F(SyntRanges, IncrementalEqualsFull)
{
    const char* pieces[] = {"'", "q'[", "]'", "/*", "*/", "--", "\n", "end;", "begin ", "(", ")", "x", " ", "select ",
                            "if ", "end if;", "\"", ";", "/", "1.5", "type ", ".", "function g is ", "--region z\n"};
    QRandomGenerator rng(20261213);
    TSyntResults inc(A.get());
    inc.SetText(Corpus());
    inc.AnalyzeToCompletion();
    ASSERT_GT(inc.Text().size(), A->FullRefreshSize);
    for (int step = 0; step < 400; ++step) {
        const int size = int(inc.Text().size());
        // The text's start and end are edited more often than chance would.
        const int pick = int(rng.bounded(10));
        const int pos = pick == 0 ? 0 : pick == 1 ? size : int(rng.bounded(size + 1));
        const int removed = rng.bounded(4) == 0 ? int(rng.bounded(std::min(12, size - pos) + 1)) : 0;
        const QString inserted = QString::fromUtf8(pieces[rng.bounded(int(std::size(pieces)))]);
        const editor::TSyntRangeHandle handle = inc.Handle(0);
        inc.ApplyEdit(pos, removed, inserted);
        EXPECT_TRUE(inc.IsStale(handle));
        // Now and then the analysis is left half done before the next edit.
        if (rng.bounded(3) == 0) {
            inc.Continue(0);
            continue;
        }
        inc.AnalyzeToCompletion();
        auto full = Analyse(inc.Text());
        ASSERT_EQ(Snapshot(inc), Snapshot(*full)) << "step " << step << " at " << pos << " -" << removed << " +" << inserted.toStdString();
    }
}

// A double quote closes a name opened earlier on its line, however many tokens back; so does a
// line joined to the one holding the opening quote.
TEST_F(SyntRanges, AQuoteClosingANameOpenedEarlierOnItsLineEqualsFull)
{
    const struct {
        const char* Name;
        const char* Line;      // appended to a long text; the edit is made in it
        const char* At;        // the edit is made after this text's first occurrence in the line
        int Removed;
        const char* Inserted;
    } cases[] = {
        {"a quote typed after the opening one", "select \"a b c d e f from t;\n", "e f", 0, "\""},
        {"a quote typed as part of a word", "select \"a b c d from t;\n", "d", 0, "x\" y"},
        {"a line break removed", "select \"a b c\nd\" from t;\n", "c", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString line = QString::fromUtf8(c.Line);
        const QString text = Corpus() + line + Corpus();
        TSyntResults inc(A.get());
        inc.SetText(text);
        inc.AnalyzeToCompletion();
        const int lineAt = int(Corpus().size());
        const int pos = lineAt + int(line.indexOf(QString::fromUtf8(c.At))) + int(qstrlen(c.At));
        inc.ApplyEdit(pos, c.Removed, QString::fromUtf8(c.Inserted));
        inc.AnalyzeToCompletion();
        ASSERT_EQ(Snapshot(inc), Snapshot(*Analyse(inc.Text())));
    }
}

// After an edit the block analysis runs again from the checkpoint before it only until its open
// ranges are those the old analysis had at one of its checkpoints past the edit; the rest is
// the old results moved by the edit. A change of nesting runs on to the end. Either way the
// results are those of a full analysis.
TEST_F(SyntRanges, EditReanalysesUpToTheFirstMatchingCheckpoint)
{
    const QString text = Corpus().repeated(12);
    const struct {
        const char* Name;
        QString At;        // the edit is made at the first occurrence of this text, past the middle
        int Removed;
        QString Inserted;
        bool ToTheEnd;     // whether the nesting changed from there on
    } cases[] = {
        {"a letter in a name", QStringLiteral("v_a number"), 1, QStringLiteral("v_b"), false},
        {"a letter typed after a name", QStringLiteral("v_row t"), 0, QStringLiteral("x"), false},
        {"a line break", QStringLiteral("  -- a comment"), 0, QStringLiteral("\n\n"), false},
        {"a word more", QStringLiteral("return 1;"), 0, QStringLiteral("return 2; "), false},
        {"a line less", QStringLiteral("      null;\n"), 12, QString(), false},
        {"a block opened", QStringLiteral("declare\n"), 0, QStringLiteral("begin "), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSyntResults inc(A.get());
        inc.SetText(text);
        inc.AnalyzeToCompletion();
        const int pos = int(text.indexOf(c.At, text.size() / 2));
        ASSERT_GE(pos, 0);
        inc.ApplyEdit(pos, c.Removed, c.Inserted);
        inc.AnalyzeToCompletion();
        const int after = inc.TokenCount() - inc.TokenAtOrAfter(pos);
        if (c.ToTheEnd) EXPECT_GE(inc.TokensAnalysedSinceEdit(), after);
        // From the checkpoint before the edit to the second one after it at most.
        else EXPECT_LE(inc.TokensAnalysedSinceEdit(), 3 * 2048 + 64) << "of " << after << " tokens after the edit";
        QString expected = text;
        expected.replace(pos, c.Removed, c.Inserted);
        ASSERT_EQ(inc.Text(), expected);
        ASSERT_EQ(Snapshot(inc), Snapshot(*Analyse(expected)));
        // A letter typed into a name further down costs as little and again equals a full analysis.
        const int further = int(inc.Text().indexOf(QStringLiteral("v_a number"), pos + int(text.size()) / 4));
        ASSERT_GE(further, 0);
        inc.ApplyEdit(further + 3, 0, QStringLiteral("x"));
        inc.AnalyzeToCompletion();
        EXPECT_LE(inc.TokensAnalysedSinceEdit(), 3 * 2048 + 64);
        ASSERT_EQ(Snapshot(inc), Snapshot(*Analyse(inc.Text())));
    }
}

// Keys typed one after another, the analysis left half done between them now and then: the
// results kept aside from before the first key follow every key, and join those of a full
// analysis.
TEST_F(SyntRanges, KeysTypedBeforeTheAnalysisCatchesUpEqualFull)
{
    TSyntResults inc(A.get());
    inc.SetText(Corpus().repeated(6));
    inc.AnalyzeToCompletion();
    QRandomGenerator rng(20261215);
    const char* keys[] = {"x", " ", "\n", ";", "(", ")", "e", "n", "d"};
    for (int run = 0; run < 40; ++run) {
        int pos = int(rng.bounded(int(inc.Text().size())));
        for (int key = 0; key < 6; ++key) {
            if (rng.bounded(5) == 0) inc.ApplyEdit(std::max(0, --pos), 1, QString());   // a backspace
            else inc.ApplyEdit(pos++, 0, QString::fromUtf8(keys[rng.bounded(int(std::size(keys)))]));
            if (rng.bounded(2) == 0) inc.Continue(0);
        }
        inc.AnalyzeToCompletion();
        ASSERT_EQ(Snapshot(inc), Snapshot(*Analyse(inc.Text()))) << "run " << run;
    }
}

// The tokens and ranges of a long script of packages, blocks and INSERTs take at most twice
// its text (a 50 MB one holds some twelve million tokens and two million ranges).
TEST_F(SyntRanges, TokensAndRangesTakeAtMostTwiceTheText)
{
    QString text;
    for (int i = 0; text.size() < 2 * 1024 * 1024; ++i)
        text += QStringLiteral(
                    "create or replace package body pk_%1 is\n"
                    "  -- totals of the day\n  v_total number(12,2);\n  c_max constant number := 100;\n"
                    "  cursor cur_%1 is\n    select id, name from t_%1 where id > 0;\n"
                    "  function f_%1(p_id in number) return varchar2 is\n    v_name varchar2(100);\n  begin\n"
                    "    select name into v_name from t_%1 where id = p_id;\n"
                    "    if v_name is null then\n      v_name := q'[none's]';\n    end if;\n"
                    "    for r in (select * from t_%1 union select * from u_%1) loop\n      v_total := v_total + r.id;\n"
                    "    end loop;\n    return v_name;\n  exception\n    when others then return null;\n  end f_%1;\nend pk_%1;\n/\n"
                    "/* loading\n   rows */\n")
                    .arg(i) +
                QStringLiteral("insert into t_%1 (id, name, amount) values (%2, 'name %2', %2.5);\n").arg(i).arg(i * 10).repeated(20);
    auto r = Analyse(text);
    const double bytes = double(text.toUtf8().size());
    EXPECT_LE(double(r->MemoryUsed()), 2 * bytes) << r->TokenCount() << " tokens, " << r->RangeCount() << " ranges, "
                                                  << r->MemoryUsed() << " bytes";
}

// A window lexed far ahead of the tokens holds the tokens lexing from the start gives
// there: across comments, strings and q-quotes opened above it, after edits above and
// inside it, also while the edited text is lexed only part of the way.
TEST_F(SyntTokens, WindowFarAheadEqualsFullLexing)
{
    const char* pieces[] = {"'", "q'[", "]'", "/*", "*/", "--", "\n", "\"", "t.", "type ", "1e", "-5", "x", " "};
    QRandomGenerator rng(20261214);
    TSyntResults inc(A.get());
    QString text = Corpus().repeated(4);
    // Names run over the quick pass's marks now and then.
    for (int k = 0; k < 20; ++k) text.insert(int(rng.bounded(int(text.size()))), QString(3000, u'n'));
    inc.SetText(text);
    std::vector<editor::TSyntToken> window;
    auto check = [&](int step) {
        TSyntResults fullLex(A.get());
        fullLex.SetText(inc.Text());
        const int size = int(inc.Text().size());
        fullLex.LexTo(size);
        const TSyntResults* full = &fullLex;
        const int from = int(rng.bounded(size + 1));
        const int to = std::min(size, from + int(rng.bounded(4000)));
        inc.LexWindow(from, to, window);
        std::string expected, got;
        for (int k = full->FirstTokenEndingAfter(from); k < full->TokenCount() && full->Token(k).Start < to; ++k) {
            const editor::TSyntToken& t = full->Token(k);
            expected += std::to_string(t.Start) + ',' + std::to_string(t.Length) + ',' + std::to_string(t.Type) + ',' + std::to_string(t.Format) + ' ';
        }
        for (const editor::TSyntToken& t : window)
            got += std::to_string(t.Start) + ',' + std::to_string(t.Length) + ',' + std::to_string(t.Type) + ',' + std::to_string(t.Format) + ' ';
        ASSERT_EQ(got, expected) << "step " << step << " window " << from << ".." << to;
    };
    for (int step = 0; step < 120; ++step) {
        const int size = int(inc.Text().size());
        const int pick = int(rng.bounded(6));
        const int pos = pick == 0 ? 0 : int(rng.bounded(size + 1));
        const int removed = rng.bounded(4) == 0 ? int(rng.bounded(std::min(12, size - pos) + 1)) : 0;
        inc.ApplyEdit(pos, removed, QString::fromUtf8(pieces[rng.bounded(int(std::size(pieces)))]));
        // The tokens reach some way down only.
        if (rng.bounded(2) == 0) inc.LexTo(int(rng.bounded(int(inc.Text().size()) / 4 + 1)));
        check(step);
        if (HasFailure()) return;
    }
}

using SyntCompile = TAnalyzerFixture;

TEST_F(SyntCompile, RulesAreCompiledAtTheFirstAnalysisOnceForAnyNumberOfChanges)
{
    // Made, then given the preferences (a change), the analyzer compiles nothing until a text asks.
    EXPECT_FALSE(A->Prepared());
    A->Changed();
    A->Changed();
    EXPECT_FALSE(A->Prepared());
    const int revision = A->Revision();
    auto r = Analyse(QStringLiteral("select x from dual"));
    EXPECT_TRUE(A->Prepared());
    EXPECT_EQ(A->Revision(), revision + 1);
    EXPECT_EQ(Tokens(*r).toStdString(), Tokens(*Analyse(QStringLiteral("select x from dual"))).toStdString());
    // Results made before a change analyse by the changed rules at their next use.
    A->Formats[2].Bold = !A->Formats[2].Bold;
    A->Changed();
    EXPECT_FALSE(A->Prepared());
    r->SetText(QStringLiteral("begin null; end;"));
    r->AnalyzeToCompletion();
    EXPECT_TRUE(A->Prepared());
    EXPECT_GT(r->TokenCount(), 0);
}

// An edit given as UTF-8 (wide characters, four-byte ones, broken bytes, a byte-order mark)
// leaves the text QString::fromUtf8 gives and the analysis a full one gives; a long inserted
// text is lexed only part of the way at once, the rest as the analysis goes on.
TEST_F(SyntRanges, Utf8AndLongEditsEqualFull)
{
    const struct {
        const char* Name;
        int Pos, Removed;
        QByteArray Inserted;
    } cases[] = {
        {"ascii", 100, 3, "v_sum"},
        {"wide and four-byte", 200, 0, "caf\xc3\xa9 \xf0\x9f\x98\x80 "},
        {"broken bytes", 300, 5, "x\xff\xfe\xc3y"},
        {"byte-order mark at the start", 0, 0, "\xef\xbb\xbf--\n"},
        {"all of it", 0, -1, "select 1 from dual;\n"},
        {"a long text", 50, 10, Corpus().repeated(20).toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSyntResults inc(A.get());
        inc.SetText(Corpus());
        inc.AnalyzeToCompletion();
        const int removed = c.Removed < 0 ? int(inc.Text().size()) : c.Removed;
        QString expected = inc.Text();
        expected.replace(c.Pos, removed, QString::fromUtf8(c.Inserted));
        inc.ApplyEditUtf8(c.Pos, removed, c.Inserted);
        ASSERT_EQ(inc.Text(), expected);
        if (c.Inserted.size() > (1 << 18)) { EXPECT_LT(inc.LexedTo(), c.Pos + c.Inserted.size()); }
        inc.AnalyzeToCompletion();
        ASSERT_EQ(Snapshot(inc), Snapshot(*Analyse(expected)));
    }
}
