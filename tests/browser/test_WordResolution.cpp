// What a word names: the local checks, the SYS dictionary list, links, the edited
// unit and the server's name resolution block, in their order.

#include "support/DictionaryFixture.h"

#include "browser/UObjectsOperations_Words.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UParse.h"
#include "framework/UUseDBAViews.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

using dac::standin::TStandinAnswer;

namespace {

// Sets up one SCOTT session with a table, sequence, materialized view, two users and a package
// owned by HR, and the tests then ask what a word means against that dictionary. Most go through
// Resolve, which flattens the five results into one string, so a single comparison covers kind,
// owner, name, sub-name and link together. Tests that count or search statements read the server's
// log, which SetUp leaves empty.
class WordResolution : public testsupport::TDictionaryFixture {
protected:
    // The order matters: the session must exist before Run, EMP before the view that selects from
    // it, and the package specification before its body.
    void SetUp() override
    {
        TDictionaryFixture::SetUp();
        ConnectMain();
        Run({"create table emp (empno number primary key, ename varchar2(30))", "create sequence emp_seq",
             "create materialized view emp_mv as select empno from emp",
             "create user ann", "create user hr",
             "create or replace package hr.tools is procedure run; function one return number; end;",
             "create or replace package body hr.tools is procedure run is begin null; end;"
             " function one return number is begin return 1; end; end;"});
        // Opened after ANN and HR are created, so that the user list can contain them.
        DM_SPR->QUsers->Open();
        // Drops the statements of the setup itself; otherwise the check that nothing was executed
        // would see them.
        Server->ClearLog();
    }

    // "kind owner name sub link" of a word in a text.
    std::string Resolve(const QString& word, const QString& text = QString(), int pos = 1, editor::TSyntaxMemo* memo = nullptr)
    {
        // These are output parameters. One that stays empty still takes its place between the
        // blanks, so EMP without sub-name or link ends in two blanks, and an unknown word gives
        // its kind followed by four.
        QString owner, name, sub, link;
        // Without a text the word serves as its own text, with position 1, so no surrounding unit
        // can influence the answer.
        const TObjectTypeIg kind = UObjectsOperations::GetObjectTypeFromInputWord(word, text.isEmpty() ? word : text, pos, owner,
                                                                                   name, sub, link, false, memo);
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(QString::fromStdString(Kind(kind)), owner, name, sub, link)
            .toStdString();
    }
    // The kind's text, or its number for a kind without one.
    static std::string Kind(TObjectTypeIg kind)
    {
        const QString text = UObjectTypes::GetObjectTypeAsText(kind);
        return (text.isEmpty() ? QString::number(int(kind)) : text).toStdString();
    }
};

// Each expected string is compared whole, blanks included. Names come back in upper case. A
// sequence drops its pseudo-column: emp_seq.nextval gives EMP_SEQ with an empty sub-name, while
// emp.ename keeps ENAME. When the part after a user name finds nothing, as in ann.nosuch, the
// answer falls back to the user, whose name then fills both the owner and the name.
TEST_F(WordResolution, WordsOfTheEdgeCases)
{
    const std::string table = Kind(igTable), view = Kind(igView), package = Kind(igPackage), user = Kind(igUser);
    const struct {
        const char* Word;
        std::string Answer;
    } cases[] = {
        {"SYS.DBA_OBJECTS", view + " SYS DBA_OBJECTS  "},
        {"sys.dba_objects.owner", view + " SYS DBA_OBJECTS OWNER "},
        // The job and scheduler views the searches read are SYS's.
        {"sys.user_jobs", view + " SYS USER_JOBS  "}, {"SYS.ALL_JOBS", view + " SYS ALL_JOBS  "},
        {"sys.user_scheduler_jobs", view + " SYS USER_SCHEDULER_JOBS  "},
        {"sys.user_scheduler_chain_rules", view + " SYS USER_SCHEDULER_CHAIN_RULES  "},
        {"SYS.DBA_NOSUCH", user + " SYS SYS  "},
        {"DBMS_OUTPUT.PUT_LINE", package + " SYS DBMS_OUTPUT PUT_LINE "},
        {"emp", table + " SCOTT EMP  "},
        {"emp.ename", table + " SCOTT EMP ENAME "},
        {"emp_mv", Kind(igMaterialized_View) + " SCOTT EMP_MV  "},
        {"scott.emp_mv.empno", Kind(igMaterialized_View) + " SCOTT EMP_MV EMPNO "},
        {"emp_seq.nextval", Kind(igSequence) + " SCOTT EMP_SEQ  "},
        {"scott.emp_seq.currval", Kind(igSequence) + " SCOTT EMP_SEQ  "},
        {"hr.tools.run", package + " HR TOOLS RUN "},
        {"ann", Kind(igUnknown) + "    "},                          // a bare user name
        {"ann.nosuch", user + " ANN ANN  "},
        {"ann.", user + " ANN ANN  "},                // as the code assistant passes it
        {"  ", Kind(igUnknown) + "    "}, {"...", Kind(igUnknown) + "    "}, {"emp x", Kind(igUnknown) + "    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(Resolve(QString::fromLatin1(c.Word)), c.Answer);
    }
}

// The bad words are tried while still connected, so their rejection comes from the words
// themselves. The empty log at the end covers both halves: neither the malformed words nor the
// lookup without a session sent a statement or showed a message.
TEST_F(WordResolution, BadWordsAndNoConnectionAskNothing)
{
    for (const QString& w : {QString(121, u'a'), QStringLiteral("f(x)"), QStringLiteral("a'b"), QStringLiteral("a\nb")})
        EXPECT_EQ(Resolve(w), Kind(igUnknown) + "    ") << w.left(10).toStdString();
    DM->OraSessionMain->Disconnect();
    EXPECT_EQ(Resolve(QStringLiteral("emp")), Kind(igUnknown) + "    ");
    EXPECT_TRUE(Executed().isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(WordResolution, InsideAPackageBodyABareWordIsItsMember)
{
    // Position 60 falls on the "is" that ends the header line of run: the first line with its
    // break takes 43 characters and the second has 18. It marks a place inside the body, not the
    // word itself, which starts further down.
    const QString body = QStringLiteral("create or replace package body hr.tools is\n  procedure run is\n  begin\n    one;\n  end;\nend;");
    // The owner and package come from the unit's header, not from the word, so a bare "one" yields
    // HR, TOOLS and ONE although the session belongs to SCOTT.
    EXPECT_EQ(Resolve(QStringLiteral("one"), body, 60), Kind(igPackageProcFunc) + " HR TOOLS ONE ");
    // A bare user name there is no user of the word.
    EXPECT_EQ(Resolve(QStringLiteral("ann"), body, 60), Kind(igUnknown) + "    ");
    EXPECT_EQ(Resolve(QStringLiteral("emp"), body, 60), Kind(igUnknown) + "    ") << "the unit's owner has no EMP";
}

TEST_F(WordResolution, RolesTriggersRecordsAndTypeBodies)
{
    Run({"create role app_role"});
    // The role was created after SetUp, so the list of roles has to be loaded here before the word
    // is resolved.
    DM_SPR->LoadRolesList();
    EXPECT_EQ(Resolve(QStringLiteral("app_role")), Kind(igRole) + "  APP_ROLE  ");
    const QString trigger = QStringLiteral("create or replace trigger trg before insert on emp for each row\nbegin\n  :new.ename := 'x';\nend;");
    // With the colon at index i, this gives i + 10: one for the colon and nine for "new.ename",
    // which is the index just behind the word.
    const int at = int(trigger.indexOf(QLatin1String(":new.ename"))) + 1 + int(QStringLiteral("new.ename").size());
    // The trigger's "on emp" supplies the table. The column is not reported, so the sub-name stays
    // empty.
    EXPECT_EQ(Resolve(QStringLiteral("new.ename"), trigger, at), Kind(igTable) + " SCOTT EMP  ");
    const QString typeBody = QStringLiteral("create or replace type body shape as\n  member function area return number is\n"
                                            "  begin\n    return self.width;\n  end;\nend;");
    // Position 80 lies in "begin", inside the member function. The answer names the type SHAPE
    // under the session's user, since the header gives no owner, and leaves out the attribute
    // width.
    EXPECT_EQ(Resolve(QStringLiteral("self.width"), typeBody, 80), Kind(igType_Body) + " SCOTT SHAPE  ");
}

TEST_F(WordResolution, ALostConnectionIsTriedOnceMore)
{
    // The next server call fails with ORA-03135, a lost connection. A full answer for EMP below
    // therefore means the lookup was repeated after the failure.
    Server->LoseConnectionOnNextCall(3135);
    EXPECT_EQ(Resolve(QStringLiteral("emp")), Kind(igTable) + " SCOTT EMP  ");
    // Other errors reach the caller.
    Server->OnMatch(QStringLiteral("name_resolve"), TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
    QString o, n, s, l;
    EXPECT_THROW(UObjectsOperations::GetObjectTypeFromInputWord(QStringLiteral("emp"), QStringLiteral("emp"), 1, o, n, s, l, false, nullptr),
                 rtl::EOraError);
}

TEST_F(WordResolution, AWordWithALinkInAScriptWindow)
{
    Run({"create database link zeta.world using 'z'"});
    auto* window = new TFrmMDIChildWithScript(nullptr);
    // The window is the memo's parent, so deleting the window at the end frees the memo too.
    auto* memo = new editor::TSyntaxMemo(window);
    memo->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    // The text is 21 characters long, 14 before the word and 7 in it, so position 21 below is the
    // end of "emp@zet".
    memo->SetText(QStringLiteral("select * from emp@zet"));
    // The link's beginning names it; the remote dictionary is out of reach here, so the word stays a link.
    EXPECT_EQ(Resolve(QStringLiteral("emp@zet"), memo->Text(), 21, memo), Kind(igDatabase_Links) + "    ");
    // The whole log is searched because the remote query need not be the last statement of a
    // resolution.
    bool asked = false;
    for (const auto& e : Server->Log()) asked = asked || e.Text.contains(QLatin1String("all_objects@ZETA.WORLD"));
    EXPECT_TRUE(asked);
    // An unknown link goes on to the server's name resolution, which finds nothing.
    EXPECT_EQ(Resolve(QStringLiteral("emp@other"), memo->Text(), 21, memo), Kind(igUnknown) + "    ");
    delete window;
}

TEST_F(WordResolution, LinkObjectsAndSynonymTargets)
{
    Run({"create database link zeta.world using 'z'", "create synonym emp_syn for emp"});
    // The kind is passed in and may be changed by the call, so it starts as a link: finding it
    // unchanged afterwards shows the fallback.
    TObjectTypeIg kind = igDatabase_Links;
    QString owner, name, link;
    // The remote dictionary is out of reach here: the word stays a link.
    UObjectsOperations::CheckWordInDBLinkObjects(QStringLiteral("hr.emp"), QStringLiteral("ZETA.WORLD"), kind, owner, name, link);
    EXPECT_EQ(kind, igDatabase_Links);
    EXPECT_TRUE(owner.isEmpty() && name.isEmpty() && link.isEmpty());
    const auto log = Server->Log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.back().Text.contains(QLatin1String("all_objects@ZETA.WORLD")));
    // The word was given in lower case and is split at the dot; both parts are bound in upper
    // case, as the dictionary stores unquoted names.
    EXPECT_EQ(log.back().Binds.value(QStringLiteral("N")).toString(), QStringLiteral("EMP"));
    EXPECT_EQ(log.back().Binds.value(QStringLiteral("O")).toString(), QStringLiteral("HR"));

    // Owner and name go in as the synonym's and are overwritten with its target's when the call
    // succeeds. After a failure the name is still the one passed in, as the NONE case shows.
    QString synOwner = QStringLiteral("SCOTT"), synName = QStringLiteral("EMP_SYN");
    TObjectTypeIg target = igSynonym;
    EXPECT_TRUE(UObjectsOperations::GetSynonymObject(synOwner, synName, target));
    EXPECT_EQ(synName, QStringLiteral("EMP"));
    EXPECT_EQ(target, igTable);
    QString noOwner = QStringLiteral("SCOTT"), noName = QStringLiteral("NONE");
    EXPECT_FALSE(UObjectsOperations::GetSynonymObject(noOwner, noName, target));
    EXPECT_EQ(noName, QStringLiteral("NONE"));
}

TEST_F(WordResolution, PackageConstantsFromTheSource)
{
    Run({"create or replace package consts is\n  c_rate constant number := 42;\n  -- c_old constant number := 1;\n"
         "  c_name constant varchar2(10) := 'abc';\nend;",
         "create or replace package hr.limits is\n  c_max constant number := 7;\nend;"});
    QString value;
    // The user's own package is known without a look-up.
    db::TMemTableEh* own = DM->MT_CurrentUserObjects;
    // Listing CONSTS among the current user's objects spares the query that would find its owner,
    // which is why exactly one statement, on user_source, is expected below.
    own->AppendRecord({QStringLiteral("CONSTS"), QStringLiteral("PACKAGE")});
    Server->ClearLog();
    EXPECT_TRUE(UParse::IsStrConstant(QStringLiteral("SCOTT"), QStringLiteral("consts.c_rate"), value));
    EXPECT_EQ(value, QStringLiteral("42"));
    ASSERT_EQ(Executed().size(), 1);
    EXPECT_TRUE(Executed()[0].contains(QLatin1String("user_source")));
    EXPECT_TRUE(UParse::IsStrConstant(QStringLiteral("SCOTT"), QStringLiteral("consts.c_name"), value));
    // The value is the source text of the expression, so a string constant keeps its quotes.
    EXPECT_EQ(value, QStringLiteral("'abc'"));
    // Another owner's: one look-up, on ALL_OBJECTS when the DBA view is refused.
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, true);
    // Forgets what was learned about the DBA views, so that the refusal set up next is met afresh
    // and recorded in the flag checked below.
    UseDBAViews.Reset();
    Server->OnMatch(QStringLiteral("(?i)sys\\.dba_objects"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Server->ClearLog();
    EXPECT_TRUE(UParse::IsStrConstant(QStringLiteral("SCOTT"), QStringLiteral("hr.limits.c_max"), value));
    EXPECT_EQ(value, QStringLiteral("7"));
    EXPECT_FALSE(UseDBAViews.FDBA_Objects_available);
    const QStringList ran = Executed();
    // Stops the test before the indexes 1 and 2 are read from a shorter list.
    ASSERT_GE(ran.size(), 3);
    EXPECT_TRUE(ran[1].contains(QLatin1String("all_objects")));
    EXPECT_TRUE(ran[2].contains(QLatin1String("all_source")));
    // The failing cases are, in turn, a constant that stands in a comment, an unknown package, a
    // name without a package and one with too many parts. Up to three parts, owner, package and
    // constant, were accepted above.
    EXPECT_FALSE(UParse::IsStrConstant(QStringLiteral("SCOTT"), QStringLiteral("consts.c_old"), value));
    EXPECT_FALSE(UParse::IsStrConstant(QStringLiteral("SCOTT"), QStringLiteral("nosuch.c"), value));
    EXPECT_FALSE(UParse::IsStrConstant(QStringLiteral("SCOTT"), QStringLiteral("c"), value));
    EXPECT_FALSE(UParse::IsStrConstant(QStringLiteral("SCOTT"), QStringLiteral("a.b.c.d"), value));
    // Switches the preference off again so that it does not carry over into later tests.
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, false);
}

} // namespace
