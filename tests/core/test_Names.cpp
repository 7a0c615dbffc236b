/*
 * Pins down how object names are checked, quoted, changed in case, split and joined with an owner.
 * Most tests are tables that run each row through one or more UFunc routines and compare the exact
 * text. The strict routines treat a lower-case name as case-sensitive and quote it, while the
 * IgnoreCase ones accept either case without quotes. Tests whose result depends on the logged-on
 * user or on the owner preference use the NamesWithUser fixture, which must set up the data module
 * first.
 */
#include <QCheckBox>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"

using namespace UFunc;

namespace {

// The logged-on user and the owner preference for one test.
class NamesWithUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture owns the object through FDM, and DM is the global pointer through which the
        // user name is set.
        FDM = new TDM();
        DM = FDM;
        DM->User = QStringLiteral("APP");
    }
    void TearDown() override
    {
        delete FDM;
    }
    // The fixture does not restore the preference, so a test that depends on it sets it first.
    void AlwaysAddOwner(bool on) { Prefs().Set(Pref::CBAlwaysAddOwner, on); }

    TDM* FDM = nullptr;
};

QString Q(const char* s)
{
    // Decoding as UTF-8 matters for rows such as "\xC3\x84MP", where two bytes form one letter.
    return QString::fromUtf8(s);
}

} // namespace

TEST(Names, ValidityStrictAndEitherCase)
{
    // A valid name starts with a letter and goes on with letters, digits, "_", "$" or "#". Strict
    // also demands upper case. Empty names, names already in quotes and the non-ASCII letter fail
    // both checks.
    const struct { const char* Name; bool Strict; bool EitherCase; } cases[] = {
        {"EMP_1", true, true}, {"E$#", true, true}, {"emp", false, true}, {"Emp", false, true},
        {"1EMP", false, false}, {"EMP-1", false, false}, {"", false, false}, {"_X", false, false},
        {"\"EMP\"", false, false}, {"EMP 1", false, false}, {"\xC3\x84MP", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckNameForEngValid(Q(c.Name)), c.Strict) << c.Name;
        EXPECT_EQ(CheckNameForEngValidIgnoreCase(Q(c.Name)), c.EitherCase) << c.Name;
    }
}

TEST(Names, ConversionsOfSingleNames)
{
    // name, GetEngName, GetEngNameIgnoreCase, Upper, Lower, UpperIgnoreCase, LowerIgnoreCase
    const struct { const char* In; const char* Eng; const char* EngIc; const char* Up; const char* Lo;
                   const char* UpIc; const char* LoIc; } cases[] = {
        {"EMP", "EMP", "EMP", "EMP", "emp", "EMP", "emp"},
        {"emp", "\"emp\"", "emp", "\"emp\"", "\"emp\"", "EMP", "emp"},
        {"my table", "\"my table\"", "\"my table\"", "\"my table\"", "\"my table\"", "\"my table\"", "\"my table\""},
        {"\"MixedCase\"", "\"MixedCase\"", "\"MixedCase\"", "\"MixedCase\"", "\"MixedCase\"", "\"MixedCase\"", "\"MixedCase\""},
        {"\"open", "\"open", "\"open", "\"open", "\"open", "\"open", "\"open"},
        {"", "", "", "", "", "", ""},
        {"A.B", "\"A.B\"", "\"A.B\"", "\"A.B\"", "\"A.B\"", "\"A.B\"", "\"A.B\""},
    };
    // A name that begins with a quote comes back untouched, even if the quote is never closed.
    // Strict upper-casing of "emp" gives the quoted "emp", because folding it would name another
    // object; the IgnoreCase form gives EMP. "A.B" counts as one name here, so its dot forces
    // quotes.
    for (const auto& c : cases) {
        const QString in = Q(c.In);
        EXPECT_EQ(GetEngName(in), Q(c.Eng)) << c.In;
        EXPECT_EQ(GetEngNameIgnoreCase(in), Q(c.EngIc)) << c.In;
        EXPECT_EQ(AnsiUpperCaseForObjName(in), Q(c.Up)) << c.In;
        EXPECT_EQ(AnsiLowerCaseForObjName(in), Q(c.Lo)) << c.In;
        EXPECT_EQ(AnsiUpperCaseForObjNameIgnoreCase(in), Q(c.UpIc)) << c.In;
        EXPECT_EQ(AnsiLowerCaseForObjNameIgnoreCase(in), Q(c.LoIc)) << c.In;
    }
}

TEST(Names, OwnerQualifiedStrict)
{
    // Owner and name are quoted independently, so "app" gets quotes and "APP" does not. An empty
    // owner drops the dot too.
    const struct { const char* Owner; const char* Name; const char* Out; } cases[] = {
        {"APP", "Emp", "APP.\"Emp\""}, {"app", "Emp", "\"app\".\"Emp\""}, {"", "EMP", "EMP"},
        {"\"x y\"", "EMP", "\"x y\".EMP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetEngName2(Q(c.Owner), Q(c.Name)), Q(c.Out)) << c.Owner << "." << c.Name;
}

TEST_F(NamesWithUser, OwnerIsAddedForOtherUsersOrByPreference)
{
    // The owner is left out when it matches the user APP in either case, unless the preference is
    // on. An empty owner adds nothing even then. For SCOTT and Dept the IgnoreCase form gives
    // SCOTT.Dept, while the strict form has to quote the mixed-case "Dept".
    const struct { bool Always; const char* Owner; const char* Name; const char* EngIc; const char* Up; } cases[] = {
        {false, "app", "emp", "emp", "\"emp\""},
        {false, "APP", "EMP", "EMP", "EMP"},
        {false, "scott", "emp", "scott.emp", "\"scott\".\"emp\""},
        {false, "SCOTT", "Dept", "SCOTT.Dept", "SCOTT.\"Dept\""},
        {false, "", "EMP", "EMP", "EMP"},
        {true, "APP", "emp", "APP.emp", "APP.\"emp\""},
        {true, "", "emp", "emp", "\"emp\""},
    };
    for (const auto& c : cases) {
        AlwaysAddOwner(c.Always);
        EXPECT_EQ(GetEngOwnNameIgnoreCase(Q(c.Owner), Q(c.Name)), Q(c.EngIc)) << c.Owner << "." << c.Name;
        EXPECT_EQ(AnsiUpperCaseForObjOwnName(Q(c.Owner), Q(c.Name)), Q(c.Up)) << c.Owner << "." << c.Name;
    }
    // The last row turned the preference on, which would make the owner APP count as needed below.
    AlwaysAddOwner(false);
    EXPECT_FALSE(UObjectsOperations::NeedAddOwner(QString()));
    EXPECT_FALSE(UObjectsOperations::NeedAddOwner(QStringLiteral("App")));
    EXPECT_TRUE(UObjectsOperations::NeedAddOwner(QStringLiteral("SYS")));
}

TEST_F(NamesWithUser, OwnerAndNameSplit)
{
    // Text without a dot takes the logged-on user as owner. Otherwise the first dot splits: a.b.c
    // gives owner A, and the rest, b.c, is quoted because it still holds a dot. Unquoted plain
    // parts are raised to upper case.
    const struct { const char* Text; const char* Owner; const char* Name; } cases[] = {
        {"emp", "APP", "EMP"}, {"scott.emp", "SCOTT", "EMP"}, {"a.b.c", "A", "\"b.c\""},
        {"\"My.Schema\".t", "\"My", "\"Schema\".t\""}, {"x.\"Mixed\"", "X", "\"Mixed\""},
    };
    for (const auto& c : cases) {
        QString owner, name;
        GetObjOwnAndName(Q(c.Text), owner, name);
        EXPECT_EQ(owner, Q(c.Owner)) << c.Text;
        EXPECT_EQ(name, Q(c.Name)) << c.Text;
    }
    // Empty input must leave both output arguments as the caller set them; joining them checks the
    // two at once.
    QString owner = QStringLiteral("keep"), name = QStringLiteral("both");
    GetObjOwnAndName(QString(), owner, name);
    EXPECT_EQ(owner + name, QStringLiteral("keepboth"));
}

TEST(Names, CharByCharSkipsQuotedParts)
{
    EXPECT_EQ(AnsiUpperCaseForObjNameCharByChar(QStringLiteral("select col from \"MixedCase\" t")),
              QStringLiteral("SELECT COL FROM \"MixedCase\" T"));
    // An unclosed quote protects everything up to the end of the text.
    EXPECT_EQ(AnsiLowerCaseForObjNameCharByChar(QStringLiteral("SELECT \"Ab\" FROM \"Open X")),
              QStringLiteral("select \"Ab\" from \"Open X"));
    // Only the ASCII letter changes case; the accented one stays as it is.
    EXPECT_EQ(AnsiUpperCaseForObjNameCharByChar(QStringLiteral("\u00e4b")), QStringLiteral("\u00e4B"));
}

TEST(Names, DelimitedLists)
{
    // Blanks separate names as well, so "a b" becomes "A, B", yet a blank inside quotes stays in
    // its name. A comma is written back with a space after it, a semicolon without one. With
    // IgnoreCase off, lower-case names are quoted instead of converted.
    const struct { const char* In; char Delim; bool IgnoreCase; const char* Up; const char* Lo; } cases[] = {
        {"a,b , c", ',', true, "A, B, C", "a, b, c"},
        {"a,b , c", ',', false, "\"a\", \"b\", \"c\"", "\"a\", \"b\", \"c\""},
        {"EMP,\"My Tab\",dept", ',', true, "EMP, \"My Tab\", DEPT", "emp, \"My Tab\", dept"},
        {"\"Mixed\",X", ',', false, "\"Mixed\", X", "\"Mixed\", x"},
        {"a;b", ';', true, "A;B", "a;b"},
        {"a b", ',', true, "A, B", "a, b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiUpperCaseForObjNameWithDelimiter(Q(c.In), QChar(c.Delim), c.IgnoreCase), Q(c.Up)) << c.In;
        EXPECT_EQ(AnsiLowerCaseForObjNameWithDelimiter(Q(c.In), QChar(c.Delim), c.IgnoreCase), Q(c.Lo)) << c.In;
    }
}

TEST(Names, QuotesAndCharacterClasses)
{
    // At most one quote is removed from each end, and either end may lack it. Three quotes
    // therefore leave one, and a single quote leaves nothing.
    const struct { const char* In; const char* Out; } quotes[] = {
        {"\"", ""}, {"abc", "abc"}, {"\"abc\"", "abc"}, {"\"abc", "abc"}, {"abc\"", "abc"}, {"\"\"\"", "\""},
    };
    for (const auto& c : quotes)
        EXPECT_EQ(DeleteKavichki(Q(c.In)), Q(c.Out)) << c.In;
    // The double quote counts as an identifier character, and so do letters beyond ASCII.
    for (QChar c : QStringLiteral("azAZ09\"#$_\u00e9\u0416"))
        EXPECT_TRUE(IsIdentChar(c)) << int(c.unicode());
    // The set includes the ASCII neighbours of the digit and letter ranges, such as "/" and ":" or
    // "@" and "[", to catch a range that is off by one.
    for (QChar c : QStringLiteral(" !%./:@[^`{~\t"))
        EXPECT_FALSE(IsIdentChar(c)) << int(c.unicode());
    EXPECT_FALSE(IsIdentLetterChar(QChar(136)));
    EXPECT_FALSE(IsIdentLetterChar(QChar(185)));
    // The letter check accepts digits too, so use IsIdentDigitChar to tell a digit from a letter.
    EXPECT_TRUE(IsIdentLetterChar(QChar(u'5')));
    EXPECT_TRUE(IsIdentDigitChar(QChar(u'9')));
    EXPECT_FALSE(IsIdentDigitChar(QChar(u'a')));
}
