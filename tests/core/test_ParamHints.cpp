// The parameter hints: the built-in functions, the subprograms declared in the edited text
// and the stored subprograms (the stand-in's argument rows), and how the lines are asked
// for a typed name.

#include "support/DictionaryFixture.h"

#include <QTest>

#include "core/UCheckParamCompletionFunctions.h"
#include "core/UDM_Pref.h"
#include "core/UObjectsOperations.h"
#include "framework/UParse.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/ParamCompletion.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

using namespace UCheckParamCompletionFunctions;

namespace {

TEST(ParamHints, BuiltInFunctionsByName)
{
    const struct {
        const char* Name;
        const char* Lines;   // "|" between lines
    } cases[] = {
        {"round", "number, [decimal_places]|date, [format]"},
        {"TRUNC", "number, [decimal_places]|date, [format]"},
        {"  Nvl ", "expression, value_if_null"},
        {"sign", "number "},
        {"to_char", "expr, [format], [nls_lang]"},
        {"months_between", "end_date, start_date"},
        {"nvl3", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList lines;
        CheckInOracleFunctions(QString::fromUtf8(c.Name), lines);
        EXPECT_EQ(lines.join(u'|').toStdString(), c.Lines);
    }
}

class ParamHintsDb : public testsupport::TDictionaryFixture {
protected:
    void SetUp() override
    {
        TDictionaryFixture::SetUp();
        Memo.SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
        ScriptUnit() = [](const QString& s) { return UParse::GetOraObjectIgFromScript(s, false); };
    }
    void TearDown() override
    {
        ScriptUnit() = nullptr;
        Memo.SetSyntAnalyzer(nullptr);
        TDictionaryFixture::TearDown();
    }
    // The text with the caret where "|" stands.
    void Load(const QString& text)
    {
        const int caret = int(text.indexOf(u'|'));
        QString t = text;
        t.remove(caret, 1);
        Memo.SetText(t);
        Memo.SyntResults()->AnalyzeToCompletion();
        Memo.SetCaretCharPos(caret);
    }
    std::string Local(const char* name)
    {
        QStringList lines;
        CheckInCurrentFunc(&Memo, QString::fromUtf8(name), lines);
        return lines.join(u'|').toStdString();
    }
    std::string Stored(const char* dotted)
    {
        QStringList lines;
        CheckInFuncProcAndPackages(&Memo, DM_Pref_Parts(QString::fromUtf8(dotted)), lines);
        return lines.join(u'|').toStdString();
    }
    static QStringList DM_Pref_Parts(const QString& name) { return TDM_Pref::ParamCompletionNameParts(name); }
    int ArgumentQueries() const
    {
        int n = 0;
        for (const auto& e : Server->Log())
            if (e.Text.contains(QLatin1String("all_arguments"))) ++n;
        return n;
    }

    editor::TSyntaxMemo Memo;
};

TEST_F(ParamHintsDb, DeclarationsOfTheEditedTextVisibleFromTheCaret)
{
    Load(QStringLiteral("create or replace package body pkg is\n"
                        "  function f(a number) return number;\n"
                        "  function f(a number) return number is begin return a; end;\n"
                        "  function f(a   varchar2,\n\tB date) return number is begin return 1; end;\n"
                        "  procedure q is begin null; end;\n"
                        "  procedure other is\n"
                        "    procedure hidden(z number) is begin null; end;\n"
                        "  begin null; end;\n"
                        "  procedure p(x in number) is\n"
                        "    procedure inner(y number) is begin null; end;\n"
                        "  begin\n"
                        "    f(|\n"
                        "  end;\n"
                        "end;\n"));
    EXPECT_EQ(Local("F"), "a varchar2, b date|a number");
    EXPECT_EQ(Local(" inner "), "y number");
    EXPECT_EQ(Local("p"), "x in number");
    EXPECT_EQ(Local("q"), "");        // no parameter list
    EXPECT_EQ(Local("hidden"), "");   // inside another subprogram
    EXPECT_EQ(Local("nope"), "");
}

TEST_F(ParamHintsDb, StoredSubprogramsByOneTwoOrThreeParts)
{
    ConnectMain();
    Run({"create or replace function get_sal(p_id number, p_date in date) return number is begin return 1; end;",
         "create or replace package pkg is procedure f(a number); procedure f(a varchar2, b out number); procedure none; end;",
         "create or replace package body pkg is procedure f(a number) is begin null; end;"
         " procedure f(a varchar2, b out number) is begin null; end; procedure none is begin null; end; end;"});
    const struct {
        const char* Name;
        const char* Lines;
    } cases[] = {
        {"get_sal", "p_id in number, p_date in date"},
        {"pkg.f", "a in number|a in varchar2, b out number"},
        {"scott.pkg.f", "a in number|a in varchar2, b out number"},
        {"\"SCOTT\".pkg.f", "a in number|a in varchar2, b out number"},
        {"scott.get_sal", "p_id in number, p_date in date"},
        {"dbms_output.put_line", "a in varchar2"},
        {"DBMS_Output.Get_Line", "line out varchar2, status out number"},
        {"pkg.none", ""},
        {"pkg.missing", ""},
        {"unknown", ""},
        {"a.b.c.d", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Stored(c.Name), c.Lines);
    }
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(ParamHintsDb, TheDictionaryPackageComesFirstThenTheUsersThenTheEditedBodysOwner)
{
    ConnectMain();
    // A package of the user named like a dictionary package: SYS answers first.
    Run({"create or replace package dbms_output is procedure put_line(mine number); end;",
         "create or replace package pk2 is procedure g(v number); end;"});
    EXPECT_EQ(Stored("dbms_output.put_line"), "a in varchar2");
    // Not the user's: the package of the body the editor creates, under its owner.
    DM->User = QStringLiteral("HR");
    Load(QStringLiteral("begin pk2.g(|); end;"));
    EXPECT_EQ(Stored("pk2.g"), "");
    Load(QStringLiteral("create or replace package body scott.pk2 is\n procedure g(v number) is begin pk2.g(|); end;\nend;"));
    EXPECT_EQ(Stored("pk2.g"), "v in number");
}

TEST_F(ParamHintsDb, TheSecondHintComesFromTheCacheUntilTheNextLogon)
{
    ConnectMain();
    Run({"create or replace package pkg is procedure f(a number); procedure f(b date); end;",
         "create or replace package body pkg is procedure f(a number) is begin null; end;"
         " procedure f(b date) is begin null; end; end;"});
    EXPECT_EQ(Stored("pkg.f"), "a in number|b in date");
    const int asked = ArgumentQueries();
    EXPECT_EQ(Stored("PKG.F"), "a in number|b in date");
    EXPECT_EQ(ArgumentQueries(), asked);
    DM->OraSessionMain->Disconnect();
    ConnectMain();
    EXPECT_EQ(Stored("pkg.f"), "a in number|b in date");
    EXPECT_GT(ArgumentQueries(), asked);
}

TEST_F(ParamHintsDb, AFailingArgumentQueryIsShownOnceAndItsLinesAreNotKept)
{
    ConnectMain();
    Run({"create or replace procedure f(a number) is begin null; end;"});
    // The package member's query fails; the standalone one before it answered.
    const int h = Server->OnMatch(QStringLiteral("package_name =:y"), dac::standin::TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    EXPECT_EQ(Stored("scott.f"), "a in number");
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    const int before = ArgumentQueries();
    EXPECT_EQ(Stored("scott.f"), "a in number");
    EXPECT_GT(ArgumentQueries(), before);
    Server->RemoveHandler(h);
}

TEST_F(ParamHintsDb, GetFuncsVariantsWritesOneSignaturePerOverload)
{
    ConnectMain();
    Run({"create or replace package pkg is function f(a number) return varchar2; procedure f(b in out date); end;",
         "create or replace package body pkg is function f(a number) return varchar2 is begin return null; end;"
         " procedure f(b in out date) is begin null; end; end;",
         "create or replace procedure noargs is begin null; end;"});
    QStringList sl;
    UObjectsOperations::GetFuncsVariants(igPackageProcFunc, QStringLiteral("SCOTT"), QStringLiteral("PKG"),
                                         QStringLiteral("F"), QStringLiteral("pkg.f"), sl);
    EXPECT_EQ(sl.join(u'|').toStdString(), "function pkg.f(a in number)|procedure pkg.f(b in out date)");
    EXPECT_EQ(DM->QProcParams->Filter(), QStringLiteral("overload=3"));
    sl.clear();
    UObjectsOperations::GetFuncsVariants(igUnknown, QStringLiteral("SCOTT"), QStringLiteral("NOARGS"), QString(),
                                         QStringLiteral("noargs"), sl);
    EXPECT_TRUE(sl.isEmpty());   // no argument rows
}

TEST_F(ParamHintsDb, TypingACallShowsItsHintAfterTheDelayAndFollowsTheParameter)
{
    DM_Pref = new TDM_Pref();
    editor::TParamCompletion* hints = DM_Pref->ParamCompletion1;
    hints->Delay = 30;
    hints->Attach(&Memo);
    Memo.show();
    Memo.SetText(QStringLiteral("select "));
    Memo.SetCaretCharPos(7);
    QTest::keyClicks(&Memo, QStringLiteral("nvl("));
    EXPECT_FALSE(hints->Visible());   // not before the delay
    EXPECT_TRUE(QTest::qWaitFor([&] { return hints->Visible(); }));
    EXPECT_EQ(hints->Variants, QStringList{QStringLiteral("expression, value_if_null")});
    EXPECT_EQ(hints->Highlighted(), QStringLiteral("expression"));
    QTest::keyClicks(&Memo, QStringLiteral("f(1, 2), 'a,b"));
    EXPECT_EQ(hints->Highlighted(), QStringLiteral("value_if_null"));
    QTest::keyClicks(&Memo, QStringLiteral("')"));
    EXPECT_FALSE(hints->Visible());
    // An unknown name: no hint.
    QTest::keyClicks(&Memo, QStringLiteral(" || nothing_known("));
    QTest::qWait(60);
    EXPECT_FALSE(hints->Visible());
    delete DM_Pref;
    DM_Pref = nullptr;
}

} // namespace
