/*
 * Checks the named store of SQL texts: first lookup, naming and copying on small collections built
 * by hand, then the texts that UDM_Texts::FillTexts loads. For the loaded texts, a table in the
 * test gives the expected names and placeholders, and a second, simpler minimiser written here
 * gives the expected one-line form. The store's GetMinSQL result is compared with both, so a
 * change to a stored text has to keep its position, its placeholders and a layout on which the two
 * minimisers agree.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/TextsStore.h"
#include "core/UDM_Texts.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Returns the message of an rtl::Exception thrown by f, or a null string when f returns normally,
// so comparing with a non-empty message also proves that something was thrown. Other exception
// types pass through to the test framework.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return QString();
}

// The minimiser's plain steps: whole comment lines dropped, block comments cut
// without regard to quotes, lines joined, spaces squeezed with one quote flag.
// The stored texts are written so that the program's quote-aware minimiser
// gives exactly this.
QString PlainMinimize(const QString& s)
{
    auto isBlank = [](QChar c) { return c.unicode() <= 32; };
    auto dropCommentLines = [&](const QString& t) {
        QString norm = t;
        // The pair \r\n has to be replaced before a lone \r, or each Windows line end would become
        // two breaks and add an empty line.
        norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QStringList lines = norm.split(u'\n');
        // A final break makes split return an empty last piece: "a\n" gives "a" and "". Dropping
        // it keeps the output at "a\r\n" instead of adding a blank line.
        if (!lines.isEmpty() && lines.last().isEmpty() && norm.endsWith(u'\n'))
            lines.removeLast();
        QString out;
        for (const QString& l : lines) {
            const QString tr = l.trimmed();
            // Just lines whose first non-blank characters are "--" go. A "--" after code stays, so
            // a stored text with such a comment would differ from the store's minimiser and fail
            // the comparison.
            if (tr.size() >= 2 && tr.startsWith(QStringLiteral("--")))
                continue;
            out += l + QStringLiteral("\r\n");
        }
        return out;
    };
    QString t = dropCommentLines(s);
    int from = 0;
    for (;;) {
        const int open = t.indexOf(QStringLiteral("/*"), from);
        if (open < 0) break;
        const int close = t.indexOf(QStringLiteral("*/"), open + 2);
        if (close < 0) break;
        t.remove(open, close + 2 - open);
        // The text behind the cut now starts at this position, so a comment directly following is
        // found too.
        from = open;
    }
    t = dropCommentLines(t);
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // A blank goes when the next character is in the first set or the previous one is in the
    // second. The blank itself is in the first set, so a run shrinks to its last blank. The colon
    // is missing from the second set: "a : b" becomes "a: b", and the blank after the colon stays.
    static const QString before = QStringLiteral(" !'()+,-:;<=>|");
    static const QString after = QStringLiteral("!'()+,-;<=>|");
    bool inQuotes = false;
    int i = 0;
    while (i < t.size()) {
        const QChar c = t[i];
        // One flag serves both kinds of quote, so either character closes a text opened by the
        // other. Blanks inside are kept.
        if (inQuotes) {
            if (c == u'\'' || c == u'"') inQuotes = false;
            ++i;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            inQuotes = true;
            ++i;
            continue;
        }
        if (c == u' ') {
            const bool next = i + 1 < t.size() && before.contains(t[i + 1]);
            const bool prev = i > 0 && after.contains(t[i - 1]);
            const bool assign = t.mid(i + 1, 2) == QStringLiteral(":=");
            if (next || prev || assign) {
                // The index stays put because the next character has moved into this place. In "a
                // ,  b" the blanks at index 1 go one after another, then those at index 2, leaving
                // "a,b".
                t.remove(i, 1);
                continue;
            }
        }
        ++i;
    }
    // The last line's \r\n has become a trailing blank, which is cut here with other control
    // characters at both ends. For a text of blanks alone the two bounds meet and the result is
    // empty.
    int a = 0, b = t.size();
    while (a < b && isBlank(t[a])) ++a;
    while (b > a && isBlank(t[b - 1])) --b;
    return t.mid(a, b - a);
}

// One row of the table below. The row's position is also the expected index in the collection, so
// a new text needs its row at the same place.
struct TExpectedText {
    const char* Name;
    const char* Placeholders;   // blank separated
};

// The program's named texts in their order with the placeholders each must keep.
const TExpectedText kExpected[] = {
    {"GetViewText", ":o :n"}, {"GetSourceText", ":t :o :n &DBLink"}, {"GetTriggerText", ":o :n"},
    {"GetErrors", ":n :t &owner &view_errors"}, {"GetColumnsForAutoSubstitution", ":o :n"},
    {"GetObjectsForUser", ":o &uo"}, {"GetKeyColumns", ":o :t :c"}, {"GetIndexColumns", ":o :n &DBLink"},
    {"GetConstraintsList", "&o &t &DBLink"}, {"GetDBLinks", "&o &DBLink"}, {"GetRecyclebinTables_User", ""},
    {"GetRoles", ""}, {"GetUsersList", "&DBLink"}, {"GetProfiles", "&DBLink"},
    {"GetDirectoriesList", "&DBLink"}, {"GetDebugType", ":o :n"}, {"GetMatViewText", ":o :n"},
    {"GetUsersList2", "&DBLink"}, {"GetFuncsFromPac", ":o :n"},
    {"GetSourceText2", "&macro_types :o :n &DBLink"}, {"GetIndexesList", "&o &DBLink"},
    {"GetObjectsForSynonym", ":o"}, {"GetRecyclebinTables_DBA", "&o"}, {"GetQueueTablesList", "&o"},
    {"GetReferences", ":o :n &t &DBLink"}, {"GetSynonymsForObject", ":o :n &DBLink"},
    {"GetColumnsForObject", ":o :n &DBLink"}, {"GetTriggersForObject", ":o :n &DBLink"},
    {"GrantedToUsers", ":o :n &DBLink"}, {"GrantedToRoles", ":o :n &DBLink"},
    {"KeysForObject", ":o :n :t &DBLink"}, {"ReferencedBy", ":o :n :t &DBLink"},
    {"IndexesForObject", ":o :n &DBLink"}, {"TablesForTablespace", ":n &DBLink"},
    {"IndexesForTablespace", ":n &DBLink"}, {"ClustersForTablespace", ":n &DBLink"},
    {"KeysColumns", "&owner__table_name"}, {"UsersFilterWhere", ""}, {"UsersFilterOrderBy", ""},
    {"UserPrivsDBA", ":n"}, {"UserPrivsALL", ":n"}, {"ForeignKeyReferences", ":o :n &DBLink"},
    {"GetErrors2", ":n &t1 &t2 &owner &view_errors"}, {"GetSourceText3", ":t1 :t2 :o :n &DBLink"},
    {"RolePrivsDBA", ":n"}, {"RolePrivsALL", ":n"}, {"create_table_ddl_history", "&owner &trigger_owner"},
    {"Create_trigger_ddl_history", "&trigger_owner &before_after_name &before_after_ddl "
                                   "&on_database_schema &schemas_for_monitoring &except_actions &exceptions"},
    {"ddl_history_trigger_except_actions", ""}, {"GetConstraintsForChangeTableType", ":o :n &DBLink"},
    {"GetErrors2Ora9", ":n &t1 &t2 &owner &view_errors"}, {"GetErrorsOra9", ":n :t &owner &view_errors"},
    {"DBA_Jobs", "&o"}, {"ALL_Jobs", "&o"}, {"ALL_Chains", "&o"}, {"ALL_Schedule_Jobs", "&o"},
    {"ALL_Schedule_job_classes", ""}, {"ALL_Schedule_programs", "&o"}, {"ALL_Schedule_schedules", "&o"},
    {"ALL_Scheduler_windows", ""}, {"ALL_Scheduler_groups", ""}, {"Trace_File_Path", ""},
    {"Default_Trace_File", ""}, {"Diag_Trace", ""}, {"Create Plan_Table", ""},
    {"GetMatViewTableInfo", ":o :n"}, {"GetColumnsForTablesList", "&n"}, {"DescTable", ":o :n"},
    {"QRefToObjExt", ":o :t"}, {"QRefToObj", ":o :t"}, {"dbms_metadata_DDL", ":t :o :n :r"},
    {"dbms_metadata_XML", ":x :t :o :n"}, {"all_tab_comments", ":o :n &DBLink"},
    {"All_synonyms_and_type", ":o :t"}, {"GetColumnsForTablesListUser", "&o &n"},
    {"GetSourceTextUser", ":t :n"}, {"GetSourceText3User", ":t1 :t2 :n"}, {"FindScheduler", "&owner &usl"},
    {"GetObjectForCurrentUser", "&uo"}, {"GetColumnsForAutoSubstitutionCurrentUser", ":n"},
    {"GetTriggerTextUser", ":n"}, {"GetViewTextUser", ":n"}, {"GetFuncsFromPacUser", ":n"},
    {"SessionInfo", ""}, {"GetUserIndexInfo", ":n"}, {"GetAllIndexInfo", ":o :n"},
    {"GetUserIndexColumns", ":n &DBLink"}, {"session_longops", "&sid"}, {"session_wait", "&sid"},
    {"dba_hist_active_sess_history", "&sid"}, {"SessionInfo9", ""}, {"Trace_file_11", ""},
    {"GetMVLogsList", "&o &DBLink"}, {"GetUniqueIndexes", ":o :n"}, {"GetRoleListOfPrivs", ":n"},
};

} // namespace

// Names are matched without regard to case, by the collection and by the store. FindTextsStoreItem
// answers an unknown name with nullptr, while GetText and GetMinSQL raise.
TEST(TextsStoreItems, LookupIgnoresCaseAndUnknownNamesRaise)
{
    TTextsStoreEh store;
    TTextsStoreItemsEh& items = *store.TextsCollection();
    TTextsStoreItemEh* a = items.Add();
    a->SetName(QStringLiteral("GetThing"));
    a->Data = QStringLiteral("select a\r\n  from t -- x\r\n");
    TTextsStoreItemEh* blank = items.Add();
    blank->SetName(QStringLiteral("Blank"));
    blank->Data = QStringLiteral(" \r\n\t ");

    EXPECT_EQ(items.FindTextsStoreItem(QStringLiteral("getthing")), a);
    EXPECT_EQ(items.FindTextsStoreItem(QStringLiteral("other")), nullptr);
    EXPECT_EQ(items.GetText(QStringLiteral("GETTHING")), a->Data);
    EXPECT_EQ(items.GetText(QStringLiteral("blank")), blank->Data);
    // A text of blanks alone is still a known item: its minimised form is empty, and no error is
    // raised.
    EXPECT_EQ(store.GetMinSQL(QStringLiteral("blank")), QString());
    EXPECT_EQ(store.GetMinSQL(QStringLiteral("GetThing")), TTextsStoreEh::MinimizeSQL(a->Data));
    // The message repeats the name as the caller wrote it.
    EXPECT_EQ(ErrorOf([&] { items.GetText(QStringLiteral("Nope")); }),
              QStringLiteral("TextsStoreItems 'Nope' does not exist!"));
    EXPECT_EQ(ErrorOf([&] { store.GetMinSQL(QStringLiteral("nope2")); }),
              QStringLiteral("TextsStoreItems 'nope2' does not exist!"));
    EXPECT_EQ(store.Font.family(), QStringLiteral("Calibri"));
    EXPECT_EQ(store.Font.pointSize(), 11);
}

// SetName refuses a name held by another item, ignoring case, and leaves the old name in place. An
// item does not clash with itself, so "Second" may become "SECOND".
TEST(TextsStoreItems, RenameChecksUniquenessAndAssignCopies)
{
    TTextsStoreItemsEh items;
    TTextsStoreItemEh* a = items.Add();
    TTextsStoreItemEh* b = items.Add();
    EXPECT_TRUE(a->Name().isEmpty());
    EXPECT_TRUE(a->Data.isEmpty());
    a->SetName(QStringLiteral("First"));
    b->SetName(QStringLiteral("Second"));
    EXPECT_EQ(ErrorOf([&] { b->SetName(QStringLiteral("FIRST")); }),
              QStringLiteral("TextsStoreItems 'FIRST' already exist!"));
    EXPECT_EQ(b->Name(), QStringLiteral("Second"));
    b->SetName(QStringLiteral("SECOND"));   // a change of case alone
    EXPECT_EQ(b->Name(), QStringLiteral("SECOND"));
    // Assigning goes through the name check too.
    a->Data = QStringLiteral("x");
    EXPECT_EQ(ErrorOf([&] { b->Assign(*a); }), QStringLiteral("TextsStoreItems 'First' already exist!"));

    // The store makes items of its own: the text is found by name, but the item at index 0 is
    // another object than the one in the source collection.
    TTextsStoreEh store;
    store.SetTextsCollection(items);
    ASSERT_EQ(store.TextsCollection()->Count(), 2);
    EXPECT_EQ(store.TextsCollection()->GetText(QStringLiteral("first")), QStringLiteral("x"));
    EXPECT_NE(store.TextsCollection()->Items(0), a);
}

// The refused rename leaves "X" as the one match for "x", so the lookup returns the text of item
// 0.
TEST(TextsStoreItems, TheFirstOfTwoNamesInOtherCaseWins)
{
    TTextsStoreItemsEh items;
    items.Add()->SetName(QStringLiteral("X"));
    TTextsStoreItemEh* second = items.Add();
    EXPECT_THROW(second->SetName(QStringLiteral("x")), rtl::Exception);
    items.Items(0)->Data = QStringLiteral("first");
    EXPECT_EQ(items.GetText(QStringLiteral("x")), QStringLiteral("first"));
}

TEST(ProgramTexts, AllNamedTextsInOrderKeepTheirPlaceholdersOnOneLine)
{
    TTextsStoreEh store;
    UDM_Texts::FillTexts(store);
    const TTextsStoreItemsEh& items = *store.TextsCollection();
    const int expectedCount = int(sizeof(kExpected) / sizeof(kExpected[0]));
    // The fixed number catches a row lost from or added to the table itself. The count check after
    // it must stop the test, since the loop indexes both the table and the collection.
    ASSERT_EQ(expectedCount, 95);
    ASSERT_EQ(items.Count(), expectedCount);
    for (int i = 0; i < expectedCount; ++i) {
        const QString name = QString::fromLatin1(kExpected[i].Name);
        EXPECT_EQ(items.Items(i)->Name(), name) << "position " << i + 1;
        const QString stored = items.Items(i)->Data;
        // Matches a \n that follows anything but \r, so stored texts have to use Windows line
        // ends.
        EXPECT_FALSE(stored.contains(QRegularExpression(QStringLiteral("[^\\r]\\n")))) << name.toStdString();
        const QString min = store.GetMinSQL(name);
        EXPECT_FALSE(min.isEmpty()) << name.toStdString();
        EXPECT_FALSE(min.contains(u'\n') || min.contains(u'\r')) << name.toStdString();
        EXPECT_EQ(min, PlainMinimize(stored)) << name.toStdString();
        const QStringList placeholders =
            QString::fromLatin1(kExpected[i].Placeholders).split(u' ', Qt::SkipEmptyParts);
        for (const QString& p : placeholders) {
            // The lookahead demands that the name ends here, so "&t1" does not pass for "&t", nor
            // ":name" for ":n".
            const QRegularExpression re(QRegularExpression::escape(p) + QStringLiteral("(?![A-Za-z0-9_$#])"));
            EXPECT_TRUE(min.contains(re)) << name.toStdString() << " lacks " << p.toStdString();
        }
        // No placeholder the text does not name.
        QRegularExpression any(QStringLiteral("(?<![A-Za-z0-9_'])([:&][A-Za-z][A-Za-z0-9_]*)"));
        // The pattern skips a mark that follows a letter, digit, underscore or single quote, so
        // the ":MI" in "HH24:MI" is not taken for a placeholder. A name joined to a word, as in
        // "all_source&DBLink", is therefore checked by the loop above and not by this one.
        for (auto it = any.globalMatch(min); it.hasNext();) {
            const QString found = it.next().captured(1);
            EXPECT_TRUE(placeholders.contains(found)) << name.toStdString() << " has " << found.toStdString();
        }
    }
}

// Spells out a few results in full, so these do not depend on the plain minimiser above.
TEST(ProgramTexts, TextsGivenInFullMinimiseAsStated)
{
    TTextsStoreEh store;
    UDM_Texts::FillTexts(store);
    EXPECT_EQ(store.GetMinSQL(QStringLiteral("geterrors")),
              QStringLiteral("select attribute,line,position,text from sys.&view_errors where &owner name=:n "
                             "and type=:t order by sequence"));
    EXPECT_EQ(store.GetMinSQL(QStringLiteral("GetSourceText")),
              QStringLiteral("select text from sys.all_source&DBLink where type=:t and owner=:o and name=:n "
                             "order by line"));
    EXPECT_EQ(store.GetMinSQL(QStringLiteral("GetDBLinks")),
              QStringLiteral("select owner,db_link from sys.all_db_links&DBLink where 1=1 &o order by 1,2"));
    const QString users = store.GetMinSQL(QStringLiteral("UsersFilterWhere"));
    EXPECT_TRUE(users.startsWith(QStringLiteral("username not in('ANONYMOUS','CTXSYS',")));
    EXPECT_TRUE(users.endsWith(QStringLiteral("'DVSYS','OWBSYS_AUDIT')")));
    EXPECT_FALSE(users.contains(QStringLiteral("--")));
    // The names contain no commas, so 41 commas mean 42 names.
    EXPECT_EQ(users.count(u',') + 1, 42);
    EXPECT_EQ(store.TextsCollection()->GetText(QStringLiteral("UsersFilterOrderBy")), QStringLiteral("username"));
}
