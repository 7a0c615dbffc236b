// The editors of sequences, directories, libraries, database links and synonyms against a named
// stand-in: their scripts as tables of loaded objects and edits, and round trips (the script run
// on the server, the object read back and compared with the form).

#include <QAction>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "editors/UEditorControls.h"
#include "editors/UFrmEditorDB_Link.h"
#include "editors/UFrmEditorDirectory.h"
#include "editors/UFrmEditorSequence.h"
#include "editors/UFrmEditorSynonym.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;
using namespace UObjectsOperations;

namespace {

// TearDown unregisters the editor class of each kind in this list. A kind that Register() adds but
// that is missing here would stay registered for the tests that follow, so extend the list
// together with the registration.
const TObjectTypeIg kKinds[] = {igSequence, igDirectory, igLibrary, igDatabase_Link, igSynonym, igRole, igUser,
                                 igMaterialized_View, igMaterialized_View_Log};

class SchemaObjectEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the later lines use what it provides, such as
        // Server.
        TSQLWindowFixture::SetUp();
        // A full copy is taken before the first route is replaced; TearDown can only restore what
        // was read here.
        Saved = Routes();
        // Both routes become functions that do nothing, so opening or applying an object has no
        // effect outside the editor. A test that needs another route sets it itself and leaves the
        // restoring to TearDown.
        Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchemaObjectEditors::Register();
        // Cleared last, so that a test which inspects Server->Statements() does not find
        // statements sent during the setup.
        Server->ClearLog();
    }
    void TearDown() override
    {
        // The base TearDown runs last, after registrations, routes and preferences are back. The
        // preferences are reset here because several tests leave them on "/" lines or on a shown
        // owner, and a later test would then read other scripts than it expects.
        for (TObjectTypeIg kind : kKinds) UObjectEditors::UnregisterEditorClass(kind);
        Routes() = Saved;
        Terminators(false);
        Prefs().Set(Pref::CBAlwaysAddOwner, false);
        TSQLWindowFixture::TearDown();
    }
    // Takes one statement without its terminator. Tests that run an editor's script through it
    // therefore cut off the closing ";" first.
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // Returns a single text, so callers join several columns with || in the SQL and compare them
    // all at once, as in "0 Y 10" for cache size, session flag and last number.
    static QString One(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    // ";" for both (false) or a "/" line (true).
    static void Terminators(bool slash)
    {
        // The preferences hold 0 for ";" and 1 for a "/" line. Both are set alike, so {D} for DDL
        // and {M} for DML expand to the same text in these tests although they stand for separate
        // settings.
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, slash ? 1 : 0);
        Prefs().Set(Pref::CBSeparatorCharacterForDMLStatements, slash ? 1 : 0);
    }
    // "{D}" and "{M}" of an expected script as the terminators write them.
    static QString Expected(const char* text, bool slash)
    {
        // The "/" form begins with "\r\n" while the line breaks inside the expected scripts are
        // plain "\n". "nocache{D}" thus becomes "nocache;" or "nocache\r\n/", and the comparison
        // is exact to that byte.
        return QString::fromLatin1(text)
            .replace(QStringLiteral("{D}"), slash ? QStringLiteral("\r\n/") : QStringLiteral(";"))
            .replace(QStringLiteral("{M}"), slash ? QStringLiteral("\r\n/") : QStringLiteral(";"));
    }
    template <class T>
    T* Open(TObjectTypeIg kind, const QString& owner, const QString& name, bool isNew = false)
    {
        // The cast gives null both when no editor opens and when it is of another class than T.
        // The failure is recorded here, but the null is still returned, so each caller has to stop
        // on it before using the pointer.
        auto* e = dynamic_cast<T*>(UObjectEditors::OpenObjectEditor(kind, owner, name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) {
            // Loading goes on after OpenObjectEditor returns, so the fields may only be read or
            // edited once bLoadDataComplete is set. An edit made earlier could be overwritten by
            // the load.
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    // The script SQL mode shows; the form again afterwards.
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        // The first click makes the script and the second returns to the form, so the editor is
        // left as it was found. If the editor refuses SQL mode, the placeholder text is returned
        // instead of what the memo held before, and the second click is left out because it would
        // try to enter the mode again.
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        if (e->bSQLCodeMode) QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        return text;
    }
    // Sends the script as a user would. A successful apply loads the object again, so tests wait
    // for bLoadDataComplete before they compare the fields with the server.
    static void Apply(TFrmTemplateObjectEditor* e) { QTest::mouseClick(e->bApply, Qt::LeftButton); }
    static void Close(TFrmTemplateObjectEditor* e)
    {
        // The flag is cleared before the close. The editor is the content of an MDI subwindow, so
        // it is the parent that has to close; when the parent is no such window the cast gives
        // null and nothing is closed.
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    // Joins all error windows collected since Ui.Messages was last cleared. An empty result means
    // that none has been shown, and a test that provokes a second error clears the messages first
    // so that the earlier one cannot satisfy the check.
    QString ErrorText() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n'); }
    // Replaces the whole content without sending key events. The test of the key filters uses
    // QTest::keyClicks instead, since a filter on key presses would not see this text.
    static void Type(QLineEdit* e, const QString& text)
    {
        e->clear();
        e->insert(text);
    }
    // The routes as they were before SetUp. Some tests store lambdas that refer to their own local
    // variables, so these must be put back once the test body has ended.
    UObjectsOperations::TRoutes Saved;
};

// ---------------------------------------------------------------------------------------------
// Sequences

TEST_F(SchemaObjectEditorTest, SequenceScriptsFollowTheLoadedRowAndTheEdits)
{
    // The three sequences are made once and the cases only read scripts without applying them, so
    // each case starts from the same rows: S1 at 101 with increment 1 and cache 20, S2 with cycle
    // and order on, and BIG beyond 64 bits.
    Exec(QStringLiteral("create sequence s1 start with 101"));
    Exec(QStringLiteral("create sequence s2 start with 5 cycle order maxvalue 100"));
    Exec(QStringLiteral("create sequence big start with 1234567890123456789012345 increment by 10"));
    // The expected scripts show three shapes. Changed options give one "alter sequence" with just
    // those options, a changed next number gives the three-step jump, and a form equal to the
    // loaded row gives the whole create script. The next number is compared by value but written
    // as typed, hence "start with 0101".
    const struct {
        const char* Name;
        bool Owner;   // the owner shown (CBAlwaysAddOwner)
        std::function<void(TFrmEditorSequence*)> Edit;
        const char* Script;
    } cases[] = {
        {"S1", true,
         [](TFrmEditorSequence* e) {
             // Both shapes at once. The options are altered first, then the number is moved: 1001
             // - 101 = 900 becomes the increment, one nextval hands out 101 and leaves 1001 as the
             // next value, and the last statement sets the increment to the edited 5, not the
             // loaded 1. A cache of 0 is written as nocache.
             Type(e->EIncrementBy, QStringLiteral("5"));
             Type(e->ECacheSize, QStringLiteral("0"));
             Type(e->ENextNumber, QStringLiteral("1001"));
         },
         "-- Alter sequence\nalter sequence SCOTT.S1\nincrement by 5\nnocache{D}\n-- Modify the last number\n"
         "alter sequence SCOTT.S1 increment by 900 nocache{D}\nselect SCOTT.S1.nextval from dual{M}\n"
         "alter sequence SCOTT.S1 increment by 5 nocache{D}"},
        {"S1", false, [](TFrmEditorSequence* e) { e->CBNoMaxValue->setChecked(true); },
         "-- Alter sequence\nalter sequence S1\nNoMaxValue{D}"},
        {"S1", false, [](TFrmEditorSequence* e) { e->ECacheSize->clear(); }, "-- Alter sequence\nalter sequence S1\nnocache{D}"},
        {"S1", false,
         [](TFrmEditorSequence* e) {
             // The options are ticked before the maximum is typed, yet the script starts with
             // maxvalue: the order of the clauses does not depend on the order of the edits.
             e->CBCycle->setChecked(true);
             e->CBOrder->setChecked(true);
             Type(e->EMaxValue, QStringLiteral("5000"));
         },
         "-- Alter sequence\nalter sequence S1\nmaxvalue 5000\ncycle\norder{D}"},
        {"S2", false,
         [](TFrmEditorSequence* e) {
             // An option that was on and is now cleared must be written as its negation, nocycle
             // or noorder; leaving it out would keep it on at the server. The unchanged maximum of
             // 100 does not appear.
             e->CBCycle->setChecked(false);
             e->CBOrder->setChecked(false);
             Type(e->EMinValue, QStringLiteral("2"));
         },
         "-- Alter sequence\nalter sequence S2\nminvalue 2\nnocycle\nnoorder{D}"},
        {"S1", false, [](TFrmEditorSequence* e) { Type(e->ENextNumber, QStringLiteral("1001")); },
         "-- Modify the last number\nalter sequence S1 increment by 900 nocache{D}\nselect S1.nextval from dual{M}\n"
         "alter sequence S1 increment by 1 cache 20{D}"},
        {"S1", false, [](TFrmEditorSequence* e) { Type(e->ENextNumber, QStringLiteral("51")); },
         "-- Modify the last number\nalter sequence S1 increment by -50 nocache{D}\nselect S1.nextval from dual{M}\n"
         "alter sequence S1 increment by 1 cache 20{D}"},
        // The same number written otherwise moves nothing: the sequence is unchanged.
        {"S1", false, [](TFrmEditorSequence* e) { Type(e->ENextNumber, QStringLiteral("0101")); },
         "-- Create sequence\ncreate sequence S1\nminvalue 1\nmaxvalue 9999999999999999999999999999\nstart with 0101\n"
         "increment by 1\ncache 20{D}"},
        // Exact decimals past 64 bits.
        {"BIG", false, [](TFrmEditorSequence* e) { Type(e->ENextNumber, QStringLiteral("1234567890123456789012355")); },
         "-- Modify the last number\nalter sequence BIG increment by 10 nocache{D}\nselect BIG.nextval from dual{M}\n"
         "alter sequence BIG increment by 10 cache 20{D}"},
        {"S2", true, [](TFrmEditorSequence*) {},
         "-- Create sequence\ncreate sequence SCOTT.S2\nminvalue 1\nmaxvalue 100\nstart with 5\nincrement by 1\ncache 20\ncycle\norder{D}"},
    };
    // Each case runs with both terminators, so a script part that writes a fixed ";" fails in the
    // second pass.
    for (bool slash : {false, true}) {
        Terminators(slash);
        for (const auto& c : cases) {
            // Set before the editor opens, as the preference decides whether the script says
            // SCOTT.S1 or S1.
            Prefs().Set(Pref::CBAlwaysAddOwner, c.Owner);
            auto* e = Open<TFrmEditorSequence>(igSequence, QStringLiteral("SCOTT"), QLatin1String(c.Name));
            ASSERT_NE(e, nullptr);
            c.Edit(e);
            EXPECT_EQ(Script(e), Expected(c.Script, slash)) << c.Script;
            // Closing is part of the case: opening an object whose editor is still open brings
            // that editor to the front, and the next S1 case would start with the edits of this
            // one.
            Close(e);
        }
    }
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

TEST_F(SchemaObjectEditorTest, ANewSequenceWritesTheFilledOptionsAndACacheOfZeroAsNoCache)
{
    // A new object is opened with an empty owner and name. The owner box then falls back to the
    // connected user, and the fields not filled in stay out of the script.
    auto* e = Open<TFrmEditorSequence>(igSequence, QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle().trimmed(), QStringLiteral("Create sequence"));
    EXPECT_EQ(e->CBOwner->currentText(), QStringLiteral("SCOTT"));
    // Asks isHidden, not isVisible, because the window need not be on screen here: isHidden only
    // tells whether the box itself was hidden.
    EXPECT_FALSE(e->CBSession->isHidden());
    // Typed in lower case and written as NEW_SEQ, the form in which Oracle stores an unquoted
    // name. The query on user_sequences below depends on that.
    Type(e->EName, QStringLiteral("new_seq"));
    Type(e->ENextNumber, QStringLiteral("10"));
    Type(e->ECacheSize, QStringLiteral("0"));
    e->CBSession->setChecked(true);
    EXPECT_EQ(Script(e), QStringLiteral("-- Create sequence\ncreate sequence NEW_SEQ\nstart with 10\nnocache\nsession;"));
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    // Checks the row on the server and not the form: the typed cache of 0 arrived as nocache, the
    // session flag is Y, and 10 is the next number.
    EXPECT_EQ(One(QStringLiteral("select cache_size || ' ' || session_flag || ' ' || last_number from user_sequences where sequence_name = 'NEW_SEQ'")),
              QStringLiteral("0 Y 10"));
    // Loaded again as an existing sequence.
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // After the reload the editor treats the sequence as an existing one. The name can no longer
    // be edited, because a changed name would point the next alter at another object.
    EXPECT_FALSE(e->bNewObject);
    EXPECT_TRUE(UEditorControls::IsFixed(e->EName));
    EXPECT_EQ(e->ECacheSize->text(), QStringLiteral("0"));
}

TEST_F(SchemaObjectEditorTest, TheOwnerBoxTakesATypedNameAndDropsDownItsList)
{
    auto* e = Open<TFrmEditorSequence>(igSequence, QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    UEditorControls::TOwnerComboBox* box = e->CBOwner;
    ASSERT_TRUE(box->isEditable());
    box->clear();
    box->addItems({QStringLiteral("HR"), QStringLiteral("SCOTT")});
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("OE"));
    EXPECT_EQ(box->currentText(), QStringLiteral("OE"));
    // An editable QComboBox by default adds the typed text to its items on Return. The count has
    // to stay at 2, otherwise each typing error would remain in the owner list.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->count(), 2) << "a typed name is no item";
    // The window must be shown, since the list of a box in a hidden window cannot count as
    // visible.
    e->show();
    box->showPopup();
    EXPECT_TRUE(box->view()->isVisible());
    EXPECT_EQ(box->view()->model()->rowCount(), 2);
    EXPECT_EQ(box->view()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    box->hidePopup();
    // Opening and closing the list without a choice must not replace the typed OE by one of the
    // items.
    EXPECT_EQ(box->currentText(), QStringLiteral("OE"));
}

TEST_F(SchemaObjectEditorTest, ASequenceOnRelease11HasNoSessionFlag)
{
    // The session is connected again after the change so that it meets the older release from its
    // start; the log is cleared afterwards to leave only the editor's own reads.
    Server->SetServerVersion(QStringLiteral("11.2.0.4.0"));
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
    Exec(QStringLiteral("create sequence s1"));
    Server->ClearLog();
    auto* e = Open<TFrmEditorSequence>(igSequence, QStringLiteral("SCOTT"), QStringLiteral("S1"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->CBSession->isHidden());
    const QStringList reads = Server->Statements().filter(QStringLiteral("user_sequences"));
    // Stops the test when the count differs, because reads[0] on an empty list would be out of
    // range. The query must leave out SESSION_FLAG, a column that release 11 does not have, as
    // naming it would make the whole load fail.
    ASSERT_EQ(reads.size(), 1);
    EXPECT_FALSE(reads[0].contains(QLatin1String("SESSION_FLAG"), Qt::CaseInsensitive)) << reads[0].toStdString();
    EXPECT_EQ(Script(e), QStringLiteral("-- Create sequence\ncreate sequence S1\nminvalue 1\nmaxvalue 9999999999999999999999999999\n"
                                        "start with 1\nincrement by 1\ncache 20;"));
    EXPECT_THROW(Exec(QStringLiteral("create sequence s3 session")), rtl::EOraError);
    Server->SetServerVersion(QStringLiteral("19.0.0.0.0"));
}

TEST_F(SchemaObjectEditorTest, AnotherOwnersSequenceIsReadFromAllSequencesAndAMissingOneBecomesNew)
{
    // The user must exist before an object can be made in its schema. The connected user is SCOTT,
    // so HR.HS is a sequence of somebody else.
    Exec(QStringLiteral("create user hr identified by hr"));
    Exec(QStringLiteral("create sequence hr.hs start with 7 increment by 3"));
    Server->ClearLog();
    auto* e = Open<TFrmEditorSequence>(igSequence, QStringLiteral("HR"), QStringLiteral("HS"));
    ASSERT_NE(e, nullptr);
    const QStringList reads = Server->Statements().filter(QStringLiteral("all_sequences"));
    // One read, and from the all_ view with the owner as a bind variable. The user_ view lists
    // just the connected user's own sequences and would not find HS.
    ASSERT_EQ(reads.size(), 1);
    EXPECT_TRUE(reads[0].contains(QLatin1String("SEQUENCE_OWNER = :o"))) << reads[0].toStdString();
    EXPECT_EQ(e->ENextNumber->text(), QStringLiteral("7"));
    EXPECT_EQ(e->EIncrementBy->text(), QStringLiteral("3"));

    auto* missing = Open<TFrmEditorSequence>(igSequence, QStringLiteral("SCOTT"), QStringLiteral("NOPE"));
    ASSERT_NE(missing, nullptr);
    // A sequence that is not found is reported, then the editor goes on as for a new one with the
    // name kept. No row was loaded, so the script has just the increment typed below and no
    // minvalue or maxvalue.
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("Sequence NOPE not found in database")));
    EXPECT_TRUE(missing->bNewObject);
    Type(missing->EIncrementBy, QStringLiteral("2"));
    EXPECT_EQ(Script(missing), QStringLiteral("-- Create sequence\ncreate sequence NOPE\nincrement by 2;"));
}

TEST_F(SchemaObjectEditorTest, TheNextNumberIsAppliedThroughOneNextvalAndTheIncrementComesBack)
{
    Exec(QStringLiteral("create sequence s1 start with 101 cache 10"));
    auto* e = Open<TFrmEditorSequence>(igSequence, QStringLiteral("SCOTT"), QStringLiteral("S1"));
    ASSERT_NE(e, nullptr);
    Type(e->ENextNumber, QStringLiteral("1001"));
    // Cleared right before Apply, so the list checked below starts with the first statement Apply
    // sends.
    Server->ClearLog();
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    QStringList sent;
    // A statement may reach the server with its comment line in front. Leading "--" lines are cut
    // from the copy before its first word is tested, and reads of the following reload are left
    // out by the filter.
    for (QString s : Server->Statements()) {
        while (s.startsWith(QLatin1String("--"))) s = s.section(u'\n', 1);
        if (s.startsWith(QLatin1String("alter")) || s.startsWith(QLatin1String("select S1"))) sent << s;
    }
    // The order matters. The increment is set to 1001 - 101 = 900 with caching off, so that the
    // single nextval moves the sequence by exactly one step, and then the loaded increment 1 and
    // cache 10 return.
    EXPECT_EQ(sent.join(u'|'), QStringLiteral("alter sequence S1 increment by 900 nocache|select S1.nextval from dual|"
                                              "alter sequence S1 increment by 1 cache 10"));
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // Read back equal to the form, and the next value is the number typed.
    EXPECT_EQ(e->ENextNumber->text(), QStringLiteral("1001"));
    EXPECT_EQ(e->EIncrementBy->text(), QStringLiteral("1"));
    EXPECT_EQ(e->ECacheSize->text(), QStringLiteral("10"));
    // The nextval of the jump handed out 101 and left 1001 as the next value, so this first call
    // after it returns the number typed in the form.
    EXPECT_EQ(One(QStringLiteral("select s1.nextval from dual")), QStringLiteral("1001"));
}

TEST_F(SchemaObjectEditorTest, AFailingNextvalLeavesTheLoadedIncrementAndCache)
{
    Exec(QStringLiteral("create sequence s1 start with 101 increment by 2 cache 20 maxvalue 5000"));
    auto* e = Open<TFrmEditorSequence>(igSequence, QStringLiteral("SCOTT"), QStringLiteral("S1"));
    ASSERT_NE(e, nullptr);
    // The jump needs an increment of 4999 - 101 = 4898. That alter succeeds, and the nextval after
    // it is made to fail, which is the point where the sequence would be left with a wrong
    // increment.
    Type(e->ENextNumber, QStringLiteral("4999"));
    Server->OnMatch(QStringLiteral("S1\\.nextval"),
                    TStandinAnswer::Error(8004, QStringLiteral("sequence S1.NEXTVAL exceeds MAXVALUE and cannot be instantiated")));
    Apply(e);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ORA-08004"))) << ErrorText().toStdString();
    EXPECT_TRUE(e->SMSQLWin->markersAtLine(2) != 0);
    // The row is as it was before Apply. Without the restore it would show an increment of 4898
    // and a cache of 0.
    EXPECT_EQ(One(QStringLiteral("select increment_by || ' ' || cache_size || ' ' || last_number from user_sequences "
                                 "where sequence_name = 'S1'")),
              QStringLiteral("2 20 101"));

    // The increment is back before the message shows; a restore the server refuses is shown too.
    int shownBefore = -1;
    // Matches the restoring alter alone, with the loaded increment and cache. The handler counts
    // the error windows at that moment and then refuses the statement, which tests both the order
    // and the report of a failed restore.
    Server->OnMatch(QStringLiteral("^alter sequence S1 increment by 2 cache 20$"), [this, &shownBefore](const dac::standin::TStandinCall&) {
        shownBefore = int(Ui.Texts(QStringLiteral("errorwindow")).size());
        return TStandinAnswer::Error(4009, QStringLiteral("MAXVALUE cannot be made to be less than the current value"));
    });
    // The first run left an error window, so the list is emptied; only then does a count of 0 in
    // the handler mean that no message of this run came before the restore.
    Ui.Messages.clear();
    Apply(e);
    EXPECT_EQ(shownBefore, 0);
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    // Both failures are shown, the refused restore first and the failing nextval second. The
    // restore must not hide the error that made it necessary.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QLatin1String("ORA-04009"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(QLatin1String("ORA-08004"))) << errors[1].toStdString();
}

TEST_F(SchemaObjectEditorTest, SequenceKeyFiltersDropLettersAndAPastedWordGivesTheConversionMessage)
{
    Exec(QStringLiteral("create sequence s1 start with 101"));
    auto* e = Open<TFrmEditorSequence>(igSequence, QStringLiteral("SCOTT"), QStringLiteral("S1"));
    ASSERT_NE(e, nullptr);
    e->show();
    e->EMinValue->clear();
    e->EMinValue->setFocus();
    // The filter keeps digits and the E of an exponent and takes a minus at the start only: 1
    // stays, a is dropped, the minus after the 1 is dropped, 2E3 stays and x is dropped, which
    // leaves 12E3.
    QTest::keyClicks(e->EMinValue, QStringLiteral("1a-2E3x"));
    EXPECT_EQ(e->EMinValue->text(), QStringLiteral("12E3"));
    e->EMinValue->setCursorPosition(0);
    // At position 0 the first minus is taken. The second is refused, giving -12E3 and not --12E3.
    QTest::keyClicks(e->EMinValue, QStringLiteral("--"));
    EXPECT_EQ(e->EMinValue->text(), QStringLiteral("-12E3"));
    e->ECacheSize->clear();
    // The cache size is filtered more strictly, without sign or exponent, so 2-e0 becomes 20.
    QTest::keyClicks(e->ECacheSize, QStringLiteral("2-e0"));
    EXPECT_EQ(e->ECacheSize->text(), QStringLiteral("20"));
    // A paste passes the filter; the script then refuses it.
    e->ENextNumber->setText(QStringLiteral("abc"));
    Ui.Messages.clear();
    // Clicked directly, because this test is about the message and the state of the memo, not
    // about the text that Script would return. A value that is no number stops the script before
    // an alter is written.
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    EXPECT_TRUE(Ui.Texts().join(u'\n').contains(QLatin1String("'abc' is not a valid integer value"))) << Ui.Texts().join(u'\n').toStdString();
    EXPECT_FALSE(e->SMSQLWin->Text().contains(QLatin1String("alter")));
}

TEST_F(SchemaObjectEditorTest, SequenceRoundTripLoadsEqualAfterItsScriptRunsAgain)
{
    // Each option differs from what a plain create sequence gives, so one that is lost between the
    // script and the load shows up as a difference.
    Exec(QStringLiteral("create sequence rt minvalue -5 maxvalue 900 start with 12 increment by 4 cache 0 cycle order session"));
    auto* e = Open<TFrmEditorSequence>(igSequence, QStringLiteral("SCOTT"), QStringLiteral("RT"));
    ASSERT_NE(e, nullptr);
    // Puts all eight fields into one text, so a single comparison covers the form. The lambda is
    // bound to this editor, which is closed further down; the fields of the reopened one are
    // therefore listed again.
    const auto form = [e] {
        return QStringList{e->EMinValue->text(), e->EMaxValue->text(), e->ENextNumber->text(), e->EIncrementBy->text(),
                           e->ECacheSize->text(), QString::number(e->CBCycle->isChecked()), QString::number(e->CBOrder->isChecked()),
                           QString::number(e->CBSession->isChecked())}
            .join(u' ');
    };
    const QString before = form();
    EXPECT_EQ(before, QStringLiteral("-5 900 12 4 0 1 1 1"));
    // The script must be read before Close, while the editor still exists.
    const QString script = Script(e);
    Close(e);
    Exec(QStringLiteral("drop sequence rt"));
    // The last character is the ";" terminator, which the server does not take as part of a
    // statement. This works for ";" only, as the "/" form would be three characters long.
    Exec(script.chopped(1));
    auto* again = Open<TFrmEditorSequence>(igSequence, QStringLiteral("SCOTT"), QStringLiteral("RT"));
    ASSERT_NE(again, nullptr);
    const QString after = QStringList{again->EMinValue->text(), again->EMaxValue->text(), again->ENextNumber->text(),
                                      again->EIncrementBy->text(), again->ECacheSize->text(),
                                      QString::number(again->CBCycle->isChecked()), QString::number(again->CBOrder->isChecked()),
                                      QString::number(again->CBSession->isChecked())}
                              .join(u' ');
    EXPECT_EQ(after, before);
}

TEST_F(SchemaObjectEditorTest, HiddenEditorsGiveTheCreateScriptOfAnUnchangedObject)
{
    Exec(QStringLiteral("create sequence hs start with 3 nocache"));
    Exec(QStringLiteral("create directory hd as '/h'"));
    Exec(QStringLiteral("create library hl as '/h.so'"));
    Exec(QStringLiteral("create database link hk using 'H'"));
    Exec(QStringLiteral("create synonym hy for t"));
    // The scripts of unchanged objects differ by kind even with the owner preference off: library
    // and synonym carry SCOTT, while sequence, directory and link do not. Directory and library
    // are headed "Modify", and the target of HY, created as plain t, is shown as SCOTT.T.
    const struct {
        TObjectTypeIg Kind;
        const char* Name;
        const char* Script;
    } cases[] = {
        {igSequence, "HS",
         "-- Create sequence\ncreate sequence HS\nminvalue 1\nmaxvalue 9999999999999999999999999999\nstart with 3\nincrement by 1\nnocache;"},
        {igDirectory, "HD", "-- Modify directory\ncreate or replace directory HD\n as '/h';"},
        {igLibrary, "HL", "-- Modify library\ncreate or replace library SCOTT.HL\n as '/h.so';"},
        {igDatabase_Link, "HK", "-- Create database link\ncreate database link HK\n  using 'H';"},
        {igSynonym, "HY", "-- Create the synonym\ncreate or replace synonym SCOTT.HY\n  for SCOTT.T;"},
    };
    for (const auto& c : cases) {
        // Made without a parent and never put into a window, so the unique_ptr is the only owner
        // and deletes the editor at the end of each round.
        std::unique_ptr<TFrmTemplateObjectEditor> e(UObjectEditors::GetObjectEditorFrm(c.Kind, QString(), nullptr));
        // Owner, name and kind must be set before LoadData, since nothing else tells this editor
        // which object to read.
        e->ObjectOwner = QStringLiteral("SCOTT");
        e->ObjectName = QLatin1String(c.Name);
        e->ft = c.Kind;
        e->LoadData(true);
        // There is no window to wait on, so the editor's own wait is used; the script may only be
        // made from a finished load.
        ASSERT_TRUE(e->WaitForLoadData()) << c.Name;
        EXPECT_EQ(e->EditorSession(), DM->OraSessionMain) << c.Name;
        e->bSQLModeClick();
        EXPECT_EQ(e->SMSQLWin->Text(), QLatin1String(c.Script));
    }
    // A hidden editor must not put up messages, as its user has no form to relate them to.
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
}

// ---------------------------------------------------------------------------------------------
// The stand-in's sequences

TEST_F(SchemaObjectEditorTest, StandinAltersSequencesAsOracleDoes)
{
    Exec(QStringLiteral("create sequence a start with 10 nocache"));
    EXPECT_EQ(One(QStringLiteral("select cache_size || ' ' || max_value from user_sequences where sequence_name = 'A'")),
              QStringLiteral("0 9999999999999999999999999999"));
    // The cases run in this order against one sequence whose next value is 10. A minimum of 20
    // lies above that value and a maximum of 5 below it, so both are refused. The refused
    // statements must leave the sequence as it was, because the last two cases build on it.
    const struct {
        const char* Sql;
        const char* Error;   // empty: it runs
    } cases[] = {
        {"alter sequence a increment by 0", "ORA-04002"},
        {"alter sequence a minvalue 20", "ORA-04007"},
        {"alter sequence a maxvalue 5", "ORA-04009"},
        {"alter sequence a minvalue 5 maxvalue 5", "ORA-04004"},
        {"alter sequence a cache 1", "ORA-04010"},
        {"alter sequence a start with 3", "ORA-02283"},
        {"alter sequence a restart", "ORA-03001"},
        {"alter sequence nope increment by 2", "ORA-02289"},
        {"alter sequence a increment by 5 maxvalue 100 cycle order cache 5 minvalue 2", ""},
        {"alter sequence a nomaxvalue nominvalue nocycle noorder nocache", ""},
    };
    for (const auto& c : cases) {
        QString error;
        // A refused statement arrives as an exception and its message is kept. An empty text
        // therefore means that the statement ran, which is what a case with an empty Error
        // expects.
        try {
            Exec(QLatin1String(c.Sql));
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        EXPECT_TRUE(*c.Error ? error.startsWith(QLatin1String(c.Error)) : error.isEmpty()) << c.Sql << ": " << error.toStdString();
    }
    // The last alter took back minimum, maximum, cycle, order and cache but did not name the
    // increment, so the 5 of the alter before it remains.
    EXPECT_EQ(One(QStringLiteral("select min_value || ' ' || max_value || ' ' || increment_by || ' ' || cycle_flag || order_flag || ' '"
                                 " || cache_size from user_sequences where sequence_name = 'A'")),
              QStringLiteral("1 9999999999999999999999999999 5 NN 0"));
    // The value handed out next stays, and CURRVAL with it.
    EXPECT_EQ(One(QStringLiteral("select a.nextval from dual")), QStringLiteral("10"));
    // After 10 was handed out with increment 5, the next value is already fixed at 15. An alter to
    // 100 does not change it: 15 comes first and only then 115. The editor's jump to a typed
    // number relies on the same behaviour, because its last alter must not move the number
    // reached.
    Exec(QStringLiteral("alter sequence a increment by 100"));
    EXPECT_EQ(One(QStringLiteral("select a.currval from dual")), QStringLiteral("10"));
    EXPECT_EQ(One(QStringLiteral("select a.nextval from dual")), QStringLiteral("15"));
    EXPECT_EQ(One(QStringLiteral("select a.nextval from dual")), QStringLiteral("115"));
}

// ---------------------------------------------------------------------------------------------
// Directories and libraries

TEST_F(SchemaObjectEditorTest, DirectoryAndLibraryScriptsQuoteNamesAndPaths)
{
    Prefs().Set(Pref::CBAlwaysAddOwner, false);
    // The rows cover quoting: an apostrophe in a path is doubled, a plain name is put in upper
    // case, a name with a space is quoted and keeps its case, and an owner of blanks counts as
    // none. LIBX comes twice, so the second row replaces the library that the first one made.
    const struct {
        TObjectTypeIg Kind;
        const char* Owner;
        const char* Name;
        const char* Path;
        const char* Script;
    } cases[] = {
        {igDirectory, "", "data_dir", "/srv/it's/in/", "-- Create directory\ncreate or replace directory DATA_DIR\n as '/srv/it''s/in/';"},
        {igDirectory, "", "Mixed Dir", "/x", "-- Create directory\ncreate or replace directory \"Mixed Dir\"\n as '/x';"},
        {igLibrary, "scott", "libx", "/usr/lib/libx.so", "-- Create library\ncreate or replace library SCOTT.LIBX\n as '/usr/lib/libx.so';"},
        {igLibrary, "  ", "libx", "/o'k.so", "-- Create library\ncreate or replace library LIBX\n as '/o''k.so';"},
    };
    for (const auto& c : cases) {
        // Opened through the base class, since the table mixes two editors; the casts below pick
        // the fields that belong to the one opened.
        auto* e = Open<TFrmTemplateObjectEditor>(c.Kind, QString(), QString(), true);
        ASSERT_NE(e, nullptr);
        if (auto* d = dynamic_cast<TFrmEditorDirectory*>(e)) {
            Type(d->EDirectoryName, QLatin1String(c.Name));
            Type(d->EDirectoryPath, QLatin1String(c.Path));
        } else if (auto* l = dynamic_cast<TFrmEditorLibrary*>(e)) {
            l->CBOwner->setEditText(QLatin1String(c.Owner));
            Type(l->EName, QLatin1String(c.Name));
            Type(l->EDLLPath, QLatin1String(c.Path));
        }
        EXPECT_EQ(Script(e), QLatin1String(c.Script));
        Apply(e);
        EXPECT_TRUE(ErrorText().isEmpty()) << c.Script << ErrorText().toStdString();
        ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        // Found again after Apply, read back equal to the form.
        EXPECT_FALSE(e->bNewObject) << c.Script;
        EXPECT_TRUE(Script(e).startsWith(QLatin1String(c.Kind == igDirectory ? "-- Modify directory" : "-- Modify library"))) << c.Script;
        Close(e);
    }
    // The doubled apostrophe belongs to the SQL literal only, so the stored path has a single one.
    EXPECT_EQ(One(QStringLiteral("select directory_path from all_directories where directory_name = 'DATA_DIR'")),
              QStringLiteral("/srv/it's/in/"));
    // The row holds the path of the last case. This also shows that the script without an owner
    // reached the library of the connected user.
    EXPECT_EQ(One(QStringLiteral("select file_spec from user_libraries where library_name = 'LIBX'")), QStringLiteral("/o'k.so"));
}

TEST_F(SchemaObjectEditorTest, DirectoryAndLibraryRoundTripsAndTheirChoosers)
{
    Exec(QStringLiteral("create directory in_dir as '/data/in/'"));
    Exec(QStringLiteral("create library lib1 as '/opt/lib1.so'"));
    // Directories are opened without an owner, unlike the library further down.
    auto* d = Open<TFrmEditorDirectory>(igDirectory, QString(), QStringLiteral("IN_DIR"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->EDirectoryPath->text(), QStringLiteral("/data/in/"));
    EXPECT_TRUE(UEditorControls::IsFixed(d->EDirectoryName));
    // The folder chooser: a chosen folder ends in "/", a cancel keeps the path.
    Ui.CancelFile();
    QTest::mouseClick(d->bOpenDialog, Qt::LeftButton);
    EXPECT_EQ(d->EDirectoryPath->text(), QStringLiteral("/data/in/"));
    // The answer is queued before the click that opens the chooser. The folder is given without a
    // final slash and the editor adds it, as the path of this directory object was written with
    // one.
    Ui.AnswerFolder(QStringLiteral("/data/out"));
    QTest::mouseClick(d->bOpenDialog, Qt::LeftButton);
    EXPECT_EQ(d->EDirectoryPath->text(), QStringLiteral("/data/out/"));
    Apply(d);
    ASSERT_TRUE(testsupport::WaitUntil([d] { return d->bLoadDataComplete; }));
    EXPECT_EQ(d->EDirectoryPath->text(), QStringLiteral("/data/out/"));
    const QString dirScript = Script(d);
    Exec(QStringLiteral("drop directory in_dir"));
    // The heading comment is the first line and is dropped with section, then the ";" is cut off.
    // The directory is made again from the script alone, so the row proves that the script is
    // complete.
    Exec(dirScript.section(u'\n', 1).chopped(1));
    EXPECT_EQ(One(QStringLiteral("select directory_path from all_directories where directory_name = 'IN_DIR'")), QStringLiteral("/data/out/"));

    auto* l = Open<TFrmEditorLibrary>(igLibrary, QStringLiteral("SCOTT"), QStringLiteral("LIB1"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->EDLLPath->text(), QStringLiteral("/opt/lib1.so"));
    EXPECT_TRUE(l->CBOwner->ReadOnly);
    // Shown first, because otherwise the list would be invisible in any case and the check that a
    // read-only owner box does not open it would prove nothing.
    l->show();
    l->CBOwner->showPopup();
    EXPECT_FALSE(l->CBOwner->view()->isVisible());
    Ui.AnswerFile(QStringLiteral("/opt/lib2.so"));
    QTest::mouseClick(l->btnOpenDialog, Qt::LeftButton);
    EXPECT_EQ(l->EDLLPath->text(), QStringLiteral("/opt/lib2.so"));
    // The new path is not applied through the editor. The library is dropped and made from this
    // script, so the server has the new path while the editor has not read it yet.
    const QString libScript = Script(l);
    Exec(QStringLiteral("drop library lib1"));
    Exec(libScript.section(u'\n', 1).chopped(1));
    // The editor is still open, so this call returns the same object and does not load it anew;
    // the refresh below is what reads the library back.
    auto* again = Open<TFrmEditorLibrary>(igLibrary, QStringLiteral("SCOTT"), QStringLiteral("LIB1"));
    EXPECT_EQ(again, l) << "the open editor is brought to the front";
    QTest::mouseClick(l->bRefresh, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([l] { return l->bLoadDataComplete; }));
    EXPECT_EQ(l->EDLLPath->text(), QStringLiteral("/opt/lib2.so"));

    // A missing one opens as new, its name kept.
    auto* missing = Open<TFrmEditorDirectory>(igDirectory, QString(), QStringLiteral("GONE"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("Directory GONE not found in database")));
    // The name asked for is kept in the form, so the user can create the missing directory right
    // away.
    EXPECT_TRUE(Script(missing).startsWith(QLatin1String("-- Create directory\ncreate or replace directory GONE")));
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

TEST_F(SchemaObjectEditorTest, AnEmptyPathOrNameIsSentAndTheRefusalMarked)
{
    auto* d = Open<TFrmEditorDirectory>(igDirectory, QString(), QString(), true);
    ASSERT_NE(d, nullptr);
    Type(d->EDirectoryName, QStringLiteral("d1"));
    Apply(d);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ORA-22929"))) << ErrorText().toStdString();
    EXPECT_TRUE(d->SMSQLWin->markersAtLine(1) != 0);
    // After a refusal the object does not exist, so the editor must stay in the state of a new
    // one; otherwise the next script would treat it as loaded.
    EXPECT_TRUE(d->bNewObject);

    // Emptied so that the ORA- of the directory cannot pass for the error of the nameless sequence
    // that follows.
    Ui.Messages.clear();
    auto* s = Open<TFrmEditorSequence>(igSequence, QString(), QString(), true);
    ASSERT_NE(s, nullptr);
    Apply(s);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ORA-"))) << ErrorText().toStdString();
    EXPECT_TRUE(s->SMSQLWin->markersAtLine(1) != 0);
    EXPECT_TRUE(s->bNewObject);
}

// ---------------------------------------------------------------------------------------------
// Database links

TEST_F(SchemaObjectEditorTest, LinkScriptsFollowTheForm)
{
    // The expected scripts show which clause depends on which field. An empty password leaves out
    // "identified by", an empty database leaves out "using", and a password that is filled in
    // appears as eight asterisks whatever its length, so the script shown never has it in clear
    // text.
    const struct {
        std::function<void(TFrmEditorDB_Link*)> Edit;
        const char* Script;
    } cases[] = {
        {[](TFrmEditorDB_Link* e) { Type(e->EName, QStringLiteral("l1")); }, "-- Create database link\ncreate database link L1{D}"},
        {[](TFrmEditorDB_Link* e) {
             // A name with dots is a global name and stays unquoted. The drop comes before the
             // create and has to say public as well, because a public link is not found by a plain
             // drop database link.
             Type(e->EName, QStringLiteral("sales.example.com"));
             e->CBPublic->setChecked(true);
             e->CBShared->setChecked(true);
             e->CBAddDropScriptBeforeCreate->setChecked(true);
             Type(e->EConnToUsername, QStringLiteral("app"));
             Type(e->EConnToDatabase, QStringLiteral("SALES'DB"));
         },
         "-- Drop database link\ndrop public database link SALES.EXAMPLE.COM{D}\n\n-- Create database link\n"
         "create shared public database link SALES.EXAMPLE.COM\n  connect to APP\n  using 'SALES''DB'{D}"},
        {[](TFrmEditorDB_Link* e) {
             Type(e->EName, QStringLiteral("Lnk"));
             // With this box ticked the link uses CURRENT_USER in place of a user name and has no
             // password of its own. The one masked password belongs to the authentication clause.
             e->CBCurrent->setChecked(true);
             Type(e->EAuthenticatedByUsername, QStringLiteral("auth"));
             Type(e->EAuthenticatedByPassword, QStringLiteral("p2"));
         },
         "-- Create database link\ncreate database link LNK\n  connect to CURRENT_USER\n  authenticated by AUTH identified by ********{D}"},
        {[](TFrmEditorDB_Link* e) {
             Type(e->EName, QStringLiteral("l2"));
             // A user name with a space is quoted and keeps its case, while "app" in the case
             // above becomes APP.
             Type(e->EConnToUsername, QStringLiteral("Mixed User"));
             Type(e->EConnToPassword, QStringLiteral("secret"));
         },
         "-- Create database link\ncreate database link L2\n  connect to \"Mixed User\" identified by ********{D}"},
    };
    for (bool slash : {false, true}) {
        Terminators(slash);
        for (const auto& c : cases) {
            auto* e = Open<TFrmEditorDB_Link>(igDatabase_Link, QString(), QString(), true);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->CBOwner->text(), QStringLiteral("SCOTT"));
            c.Edit(e);
            EXPECT_EQ(Script(e), Expected(c.Script, slash));
            Close(e);
        }
    }
}

TEST_F(SchemaObjectEditorTest, LinkPasswordsAreMaskedInMemoAndMonitorYetReachTheServer)
{
    // The monitor is active before the editor opens, so all SQL of this test passes through its
    // trace and can be searched for the passwords.
    dac::TOraSQLMonitor monitor;
    QStringList traced;
    monitor.OnSQL = [&traced](dac::TOraSQLMonitor*, const QString& text, unsigned) { traced << text; };
    monitor.SetActive(true);
    auto* e = Open<TFrmEditorDB_Link>(igDatabase_Link, QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EConnToPassword->echoMode(), QLineEdit::Password);
    e->CBShowChars->setChecked(true);
    EXPECT_EQ(e->EConnToPassword->echoMode(), QLineEdit::Normal);
    Type(e->EName, QStringLiteral("rl"));
    Type(e->EConnToUsername, QStringLiteral("app"));
    Type(e->EConnToPassword, QStringLiteral("s3cr3t"));
    Type(e->EAuthenticatedByUsername, QStringLiteral("au"));
    Type(e->EAuthenticatedByPassword, QStringLiteral("pw2"));
    Type(e->EConnToDatabase, QStringLiteral("REMOTE"));
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    const QStringList sent = Server->Statements().filter(QStringLiteral("create database link"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QLatin1String("connect to APP identified by \"s3cr3t\""))) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains(QLatin1String("authenticated by AU identified by \"pw2\""))) << sent[0].toStdString();
    // Pending events run before the trace is read, so trace text that arrives through the event
    // loop is searched too.
    QCoreApplication::processEvents();
    const QString all = traced.join(u'\n');
    EXPECT_TRUE(all.contains(QLatin1String("identified by ********"))) << all.toStdString();
    // Checked next to the presence of the mask above: without that check an empty trace would pass
    // as well.
    EXPECT_FALSE(all.contains(QLatin1String("s3cr3t")) || all.contains(QLatin1String("pw2"))) << all.toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->EConnToUsername->text(), QStringLiteral("APP"));
    EXPECT_EQ(e->EConnToDatabase->text(), QStringLiteral("REMOTE"));
    EXPECT_FALSE(e->SMSQLWin->Text().contains(QLatin1String("s3cr3t")));
    // A password holding a double quote is refused before anything is made.
    Type(e->EConnToPassword, QStringLiteral("a\"b"));
    Server->ClearLog();
    Apply(e);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("A password cannot hold a double quote"))) << ErrorText().toStdString();
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("database link")).isEmpty());
}

TEST_F(SchemaObjectEditorTest, LinksLoadPublicOrForeignAndTheDropAsksForTheLostPassword)
{
    Exec(QStringLiteral("create user hr identified by hr"));
    Exec(QStringLiteral("create public database link pub_link connect to app identified by x using 'PUB'"));
    Exec(QStringLiteral("create database link my_link connect to app identified by x using 'MINE'"));
    // The public link: Public ticked, drop and create stay public.
    auto* pub = Open<TFrmEditorDB_Link>(igDatabase_Link, QStringLiteral("PUBLIC"), QStringLiteral("PUB_LINK"));
    ASSERT_NE(pub, nullptr);
    EXPECT_TRUE(pub->CBPublic->isChecked());
    EXPECT_EQ(pub->EConnToDatabase->text(), QStringLiteral("PUB"));
    pub->CBAddDropScriptBeforeCreate->setChecked(true);
    // With the password typed in again nothing is lost by the drop, so this Apply goes through
    // without the question that the next link raises.
    Type(pub->EConnToPassword, QStringLiteral("y"));
    EXPECT_TRUE(Script(pub).startsWith(QLatin1String("-- Drop database link\ndrop public database link PUB_LINK;\n\n"
                                                     "-- Create database link\ncreate public database link PUB_LINK")));
    Apply(pub);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_EQ(One(QStringLiteral("select owner || ' ' || host from all_db_links where db_link = 'PUB_LINK'")), QStringLiteral("PUBLIC PUB"));

    // The drop would lose the password: asked, and No makes nothing.
    auto* mine = Open<TFrmEditorDB_Link>(igDatabase_Link, QStringLiteral("SCOTT"), QStringLiteral("MY_LINK"));
    ASSERT_NE(mine, nullptr);
    mine->CBAddDropScriptBeforeCreate->setChecked(true);
    // The answer is queued before Apply asks. No password has been typed here and the server does
    // not give the old one back, so dropping the link would lose it for good; No must leave the
    // server untouched.
    Ui.Answer(vcl::IDNO);
    Server->ClearLog();
    Apply(mine);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("question")).contains(
        QStringLiteral("The password of MY_LINK cannot be read back. Re-create it without a password?")));
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("database link")).isEmpty());
    // Yes: re-created without the connect-to clause, which needs the password.
    Ui.Answer(vcl::IDYES);
    Apply(mine);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    const QStringList sent = Server->Statements().filter(QStringLiteral("database link"));
    // The log was cleared before the first Apply, which sent nothing, so these two are the drop
    // and the create of the second one. The user name goes along with the password, since the
    // server refuses a connect-to clause without one.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[1].contains(QLatin1String("connect to"))) << sent[1].toStdString();
    // The nvl makes the missing user name visible as "-"; the host MINE has survived the
    // re-creation.
    EXPECT_EQ(One(QStringLiteral("select nvl(username, '-') || ' ' || host from user_db_links where db_link = 'MY_LINK'")),
              QStringLiteral("- MINE"));

    // Another user's private link shows its owner and is refused.
    auto* foreign = Open<TFrmEditorDB_Link>(igDatabase_Link, QStringLiteral("HR"), QStringLiteral("SALES_LINK"));
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(foreign->CBOwner->text(), QStringLiteral("HR"));
    Ui.Messages.clear();
    // Clicked directly, as the refusal is the point here. A private link can only be made in its
    // owner's own schema, so no script is offered and the form stays as it is.
    QTest::mouseClick(foreign->bSQLMode, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("Database link HR.SALES_LINK belongs to another user"))) << ErrorText().toStdString();
    EXPECT_FALSE(foreign->bSQLCodeMode);
}

TEST_F(SchemaObjectEditorTest, LinkTestAndGlobalNamesReportWhatTheServerSays)
{
    auto* e = Open<TFrmEditorDB_Link>(igDatabase_Link, QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    Type(e->EName, QStringLiteral("far"));
    // The answer for the query over the link is set by hand, as there is no remote database. The
    // pattern also proves that the typed name reaches the query in upper case.
    Server->OnMatch(QStringLiteral("global_name@FAR"),
                    TStandinAnswer::Query({{QStringLiteral("GLOBAL_NAME"), QStringLiteral("VARCHAR2")}, {QStringLiteral("BANNER"), QStringLiteral("VARCHAR2")}},
                                          {{QStringLiteral("FARDB"), QStringLiteral("Oracle Database 19c")}}));
    Ui.Messages.clear();
    QTest::mouseClick(e->LabelTestConnDBLink, Qt::LeftButton);
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")).join(u'|'),
              QStringLiteral("DBLink name : FAR\r\nConnection  : Successful\r\nDB Name     : FARDB\r\nDB Version  : Oracle Database 19c"));
    // The filter looks for the text anywhere in a statement, so both the setting of the savepoint
    // and a rollback to it would count. The test of a link opens a transaction, and the savepoint
    // keeps that apart from the user's own work.
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("savepoint kestrin_Test_DBLink")).size(), 2);

    Ui.Messages.clear();
    QTest::mouseClick(e->LabelShowGNParam, Qt::LeftButton);
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")).join(u'|'), QStringLiteral("global_names = FALSE"));
    // With global_names on, a link must have the name of the remote database, so the message then
    // adds the local global_name as well. The handler's number is kept so that it can be removed
    // before the failing answer takes its place.
    const int on = Server->OnMatch(QStringLiteral("v_\\$parameter"),
                                   TStandinAnswer::Query({{QStringLiteral("VALUE"), QStringLiteral("VARCHAR2")}}, {{QStringLiteral("true")}}));
    Ui.Messages.clear();
    QTest::mouseClick(e->LabelShowGNParam, Qt::LeftButton);
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")).join(u'|'), QStringLiteral("global_names = TRUE\r\nglobal_name = STANDIN"));
    Server->RemoveHandler(on);
    Server->OnMatch(QStringLiteral("v_\\$parameter"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Ui.Messages.clear();
    QTest::mouseClick(e->LabelShowGNParam, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ORA-00942"))) << ErrorText().toStdString();
    // An error must not be followed by a message with an empty or earlier value.
    EXPECT_TRUE(Ui.Texts(QStringLiteral("information")).isEmpty());

    DM->OraSessionMain->Disconnect();
    Ui.Messages.clear();
    QTest::mouseClick(e->LabelTestConnDBLink, Qt::LeftButton);
    EXPECT_TRUE(Ui.Texts().join(u'\n').contains(QLatin1String("You haven't connected to database"))) << Ui.Texts().join(u'\n').toStdString();
}

TEST_F(SchemaObjectEditorTest, WhileALoadHoldsTheSessionTheWindowDoesNotWaitForIt)
{
    Exec(QStringLiteral("create database link held using 'H'"));
    Exec(QStringLiteral("create synonym held_syn for t"));
    // Held is a part of the query each editor sends while loading; the latch stops the load at
    // that statement and so keeps the session busy.
    const struct {
        TObjectTypeIg Kind;
        const char* Name;
        const char* Held;   // the load's query
    } cases[] = {{igDatabase_Link, "HELD", "all_db_links"}, {igSynonym, "HELD_SYN", "user_synonyms"}};
    for (const auto& c : cases) {
        auto latch = Server->BlockNextCall(QLatin1String(c.Held));
        // Open() is not used here because it waits for the load to end, which cannot happen before
        // the latch is released. For the same reason the latch has to be set before the editor
        // opens.
        auto* e = qobject_cast<TFrmTemplateObjectEditor*>(UObjectEditors::OpenObjectEditor(
            c.Kind, QStringLiteral("SCOTT"), QLatin1String(c.Name), QString(), false, false, QString()));
        ASSERT_NE(e, nullptr);
        // Only from here on is the session known to be held. Clearing the log before this point
        // could let the load's own query appear among the statements checked below.
        ASSERT_TRUE(latch->WaitUntilBlocked());
        Server->ClearLog();
        Ui.Messages.clear();
        if (auto* link = qobject_cast<TFrmEditorDB_Link*>(e)) {
            // The release comes after these clicks on the same thread, so a click that waited for
            // the session would never return. Each of the two must answer at once with the notice
            // to wait.
            QTest::mouseClick(link->LabelTestConnDBLink, Qt::LeftButton);
            QTest::mouseClick(link->LabelShowGNParam, Qt::LeftButton);
            EXPECT_EQ(Ui.Texts(QStringLiteral("information")),
                      QStringList(2, QStringLiteral("Please wait a moment while all data will be load")));
        } else if (auto* syn = qobject_cast<TFrmEditorSynonym*>(e)) {
            syn->CBObjectOwner->setEditText(QStringLiteral("SCOTT"));
            // The focus event is what makes the synonym editor read the objects of the chosen
            // owner. While the session is held it must skip the read and leave LastSelectedUser
            // empty, so that a later focus still fetches the list.
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(syn->CBObjectName, &in);
            EXPECT_TRUE(syn->LastSelectedUser.isEmpty());
        }
        EXPECT_TRUE(Server->Statements().isEmpty()) << Server->Statements().join(u'\n').toStdString();
        // The load has to finish before the editor is closed and the next case takes the session.
        latch->Release();
        EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; })) << c.Name;
        Close(e);
    }
}

TEST_F(SchemaObjectEditorTest, LinkRoundTripLoadsEqual)
{
    Exec(QStringLiteral("create database link rt_link connect to app identified by pw using 'RT'"));
    auto* e = Open<TFrmEditorDB_Link>(igDatabase_Link, QStringLiteral("SCOTT"), QStringLiteral("RT_LINK"));
    ASSERT_NE(e, nullptr);
    const QString script = Script(e);
    // The script names the user but has no password clause, since the load cannot read the
    // password back. It is therefore not enough to make the link again, as the next steps show.
    EXPECT_EQ(script, QStringLiteral("-- Create database link\ncreate database link RT_LINK\n  connect to APP\n  using 'RT';"));
    Close(e);
    Exec(QStringLiteral("drop database link rt_link"));
    // Without a password the server refuses the connect-to clause, as Oracle does.
    EXPECT_THROW(Exec(script.section(u'\n', 1).chopped(1)), rtl::EOraError);
    // Made by hand with the password the script lacks. The second editor must then show the same
    // script, so all that can be read back is equal.
    Exec(QStringLiteral("create database link rt_link connect to APP identified by \"pw\" using 'RT'"));
    auto* again = Open<TFrmEditorDB_Link>(igDatabase_Link, QStringLiteral("SCOTT"), QStringLiteral("RT_LINK"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Script(again), script);
}

// ---------------------------------------------------------------------------------------------
// Synonyms

TEST_F(SchemaObjectEditorTest, SynonymScriptsFollowOwnerPublicAndTarget)
{
    // The owner "public" in any case gives a public synonym without a schema in front, and an
    // empty owner leaves the prefix out on either side. Mixed is stored in upper case, but a
    // target typed with its own double quotes is kept as written.
    const struct {
        const char* Owner;
        const char* Name;
        const char* TargetOwner;
        const char* Target;
        const char* Link;
        const char* Script;
    } cases[] = {
        {"public", "emp", "scott", "emp", "", "-- Create the synonym\ncreate or replace public synonym EMP\n  for SCOTT.EMP{D}"},
        {"HR", "remote_emp", "scott", "emp", "SALES_LINK",
         "-- Create the synonym\ncreate or replace synonym HR.REMOTE_EMP\n  for SCOTT.EMP@SALES_LINK{D}"},
        {"", "bare", "", "t", "", "-- Create the synonym\ncreate or replace synonym BARE\n  for T{D}"},
        {"scott", "Mixed", "scott", "\"lower\"", "", "-- Create the synonym\ncreate or replace synonym SCOTT.MIXED\n  for SCOTT.\"lower\"{D}"},
    };
    for (bool slash : {false, true}) {
        Terminators(slash);
        for (const auto& c : cases) {
            auto* e = Open<TFrmEditorSynonym>(igSynonym, QString(), QString(), true);
            ASSERT_NE(e, nullptr);
            e->CBOwner->setEditText(QLatin1String(c.Owner));
            Type(e->EName, QLatin1String(c.Name));
            e->CBObjectOwner->setEditText(QLatin1String(c.TargetOwner));
            e->CBObjectName->setEditText(QLatin1String(c.Target));
            e->CBDatabaseLink->setEditText(QLatin1String(c.Link));
            EXPECT_EQ(Script(e), Expected(c.Script, slash));
            Close(e);
        }
    }
}

TEST_F(SchemaObjectEditorTest, ANewObjectStartsWithTheBrowsersSingleUserElseTheConnectedOne)
{
    // Entries 0 and 1 of the browser's owner list are no single user, so a new object falls back
    // to the connected SCOTT. Entries 2 and 5 are real names and are taken over.
    const struct {
        int Index;
        const char* Text;
        const char* Owner;
    } cases[] = {{0, "<CURRENT USER>", "SCOTT"}, {1, "<ALL USERS>", "SCOTT"}, {2, "HR", "HR"}, {5, "PUBLIC", "PUBLIC"}};
    for (const auto& c : cases) {
        // The route keeps the lambda beyond this round of the loop, so it captures copies by value
        // and not the case itself.
        const int index = c.Index;
        const QString text = QLatin1String(c.Text);
        Routes().BrowserOwnerList = [index, text](int& i, QString& t) {
            i = index;
            t = text;
            return true;
        };
        auto* seq = Open<TFrmEditorSequence>(igSequence, QString(), QString(), true);
        auto* lib = Open<TFrmEditorLibrary>(igLibrary, QString(), QString(), true);
        auto* syn = Open<TFrmEditorSynonym>(igSynonym, QString(), QString(), true);
        ASSERT_TRUE(seq && lib && syn);
        EXPECT_EQ(seq->CBOwner->currentText(), QLatin1String(c.Owner)) << c.Text;
        EXPECT_EQ(lib->CBOwner->currentText(), QLatin1String(c.Owner)) << c.Text;
        EXPECT_EQ(syn->CBOwner->currentText(), QLatin1String(c.Owner)) << c.Text;
        EXPECT_EQ(syn->CBPublic->isChecked(), c.Index == 5) << c.Text;
        // The casts give the list one common type, as an initializer list cannot be deduced from
        // three different pointer types.
        for (TFrmTemplateObjectEditor* e : {static_cast<TFrmTemplateObjectEditor*>(seq), static_cast<TFrmTemplateObjectEditor*>(lib),
                                            static_cast<TFrmTemplateObjectEditor*>(syn)})
            Close(e);
    }
}

TEST_F(SchemaObjectEditorTest, SynonymPublicAndOwnerFollowEachOther)
{
    auto* e = Open<TFrmEditorSynonym>(igSynonym, QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->CBOwner->currentText(), QStringLiteral("SCOTT"));
    EXPECT_FALSE(e->CBPublic->isChecked());
    // The comparison with PUBLIC ignores case. The box and the owner follow each other, so both
    // must change without setting each other off again.
    e->CBOwner->setEditText(QStringLiteral("PuBlIc"));
    EXPECT_TRUE(e->CBPublic->isChecked());
    QTest::mouseClick(e->CBPublic, Qt::LeftButton);
    EXPECT_FALSE(e->CBPublic->isChecked());
    // Unticking clears the owner instead of bringing back SCOTT: the former owner is not
    // remembered.
    EXPECT_EQ(e->CBOwner->currentText(), QString());
    QTest::mouseClick(e->CBPublic, Qt::LeftButton);
    EXPECT_EQ(e->CBOwner->currentText(), QStringLiteral("PUBLIC"));
}

TEST_F(SchemaObjectEditorTest, SynonymLoadShowsItsTargetWithOpenAndQueryAndRoundTrips)
{
    Exec(QStringLiteral("create synonym syn_t for scott.t"));
    Exec(QStringLiteral("create public synonym pub_remote for scott.emp@far"));
    QStringList calls;
    // The route records the call and returns true in place of opening an editor. Both lambdas
    // refer to the local list, which lives as long as the test body; TearDown puts the saved
    // routes back.
    Routes().GlobOpenObjectEditor = [&calls](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&,
                                             const QString& link, bool) {
        calls << QStringLiteral("open %1 %2.%3%4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name, link);
        return true;
    };
    Routes().QueryObject = [&calls](TObjectTypeIg kind, const QString& owner, const QString& name, bool, const QString&,
                                    const QString& link) {
        calls << QStringLiteral("query %1 %2.%3%4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name, link);
    };
    auto* e = Open<TFrmEditorSynonym>(igSynonym, QStringLiteral("SCOTT"), QStringLiteral("SYN_T"));
    ASSERT_NE(e, nullptr);
    e->show();
    EXPECT_EQ(e->CBObjectOwner->currentText(), QStringLiteral("SCOTT"));
    EXPECT_EQ(e->CBObjectName->currentText(), QStringLiteral("T"));
    EXPECT_EQ(e->LabelObjectType->text(), QStringLiteral("TABLE"));
    // This editor was shown, so isVisible can be used for the two links. They appear because the
    // target was found as a TABLE, and that kind is passed on to the routes.
    EXPECT_TRUE(e->LabelOpen->isVisible());
    EXPECT_TRUE(e->LabelQuery->isVisible());
    QTest::mouseClick(e->LabelOpen, Qt::LeftButton);
    QTest::mouseClick(e->LabelQuery, Qt::LeftButton);
    EXPECT_EQ(calls.join(u'|'), QStringLiteral("open TABLE SCOTT.T|query TABLE SCOTT.T"));
    // A changed target applied and read back equal to the form.
    e->CBObjectName->setEditText(QStringLiteral("dual"));
    e->CBObjectOwner->setEditText(QStringLiteral("sys"));
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->CBObjectOwner->currentText() + u'.' + e->CBObjectName->currentText(), QStringLiteral("SYS.DUAL"));
    EXPECT_EQ(One(QStringLiteral("select table_owner || '.' || table_name from user_synonyms where synonym_name = 'SYN_T'")),
              QStringLiteral("SYS.DUAL"));

    // Behind a link: no kind, no links; public: Public ticked and fixed. Its script round-trips.
    auto* remote = Open<TFrmEditorSynonym>(igSynonym, QStringLiteral("PUBLIC"), QStringLiteral("PUB_REMOTE"));
    ASSERT_NE(remote, nullptr);
    EXPECT_TRUE(remote->CBPublic->isChecked());
    // Public cannot be changed on a loaded synonym, because a public and a private synonym of one
    // name are two different objects and the script would create a second one.
    EXPECT_FALSE(remote->CBPublic->isEnabled());
    EXPECT_EQ(remote->CBDatabaseLink->currentText(), QStringLiteral("FAR"));
    // The kind of an object behind a link is not known here, so there is nothing to show, open or
    // query.
    EXPECT_TRUE(remote->LabelObjectType->isHidden());
    EXPECT_TRUE(remote->LabelOpen->isHidden());
    const QString script = Script(remote);
    EXPECT_EQ(script, QStringLiteral("-- Create the synonym\ncreate or replace public synonym PUB_REMOTE\n  for SCOTT.EMP@FAR;"));
    Close(remote);
    Exec(QStringLiteral("drop public synonym pub_remote"));
    Exec(script.section(u'\n', 1).chopped(1));
    auto* again = Open<TFrmEditorSynonym>(igSynonym, QStringLiteral("PUBLIC"), QStringLiteral("PUB_REMOTE"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Script(again), script);
}

TEST_F(SchemaObjectEditorTest, SynonymObjectListIsReadOncePerOwner)
{
    // A table whose name needs quotes, to show that the list offers names in the form that a
    // script can use.
    Exec(QStringLiteral("create table \"lower\" (x number)"));
    auto* e = Open<TFrmEditorSynonym>(igSynonym, QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    e->show();
    e->CBObjectOwner->setEditText(QStringLiteral("scott"));
    Server->ClearLog();
    // Sends the event straight to the box, so the test does not depend on the window really
    // getting the keyboard focus.
    const auto enter = [e] {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(e->CBObjectName, &in);
    };
    enter();
    // The same owner in other letters. The second entry must not read the list again, so the
    // editor has to compare with LastSelectedUser without regard to case.
    e->CBObjectOwner->setEditText(QStringLiteral("SCOTT"));
    enter();
    const QStringList reads = Server->Statements().filter(QStringLiteral("object_name not like"));
    EXPECT_EQ(reads.size(), 1) << Ui.Texts().join(u'\n').toStdString();
    QStringList items;
    for (int i = 0; i < e->CBObjectName->count(); ++i) items << e->CBObjectName->itemText(i);
    EXPECT_EQ(items.join(u' '), QStringLiteral("T \"lower\""));
    // Still the spelling of the first entry, which confirms that the second one did not go through
    // the read.
    EXPECT_EQ(e->LastSelectedUser, QStringLiteral("scott"));
}

TEST_F(SchemaObjectEditorTest, CreateSynonymFillsTheTargetAndTheNewCommandsOpenCreateEditors)
{
    // Goes through the public operation and not the Open helper, so the editor is found as the
    // content of the window that became active.
    UObjectsOperations::CreateNewSynonymForObject(QStringLiteral("SCOTT"), QStringLiteral("T"));
    auto* e = qobject_cast<TFrmEditorSynonym*>(FrmMain->MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->bNewObject);
    EXPECT_EQ(e->CBObjectOwner->currentText() + u'.' + e->CBObjectName->currentText(), QStringLiteral("SCOTT.T"));
    Close(e);
    const struct {
        const char* Action;
        const char* Caption;
    } commands[] = {{"NewSequence", "Create sequence "}, {"NewSynonym", "Create synonym "}, {"NewLibrary", "Create library "},
                    {"NewDirectory", "Create directory "}, {"NewDatabaseLink", "Create database link "},
                    {"NewRole", "Create role "},           {"NewUser", "Create user "}};
    for (const auto& c : commands) {
        QAction* a = FrmMain->findChild<QAction*>(QLatin1String(c.Action));
        // Found by object name in the main window, so a renamed or missing action is reported here
        // with its name and not as a crash on the next line.
        ASSERT_NE(a, nullptr) << c.Action;
        EXPECT_TRUE(a->isEnabled()) << c.Action;
        a->trigger();
        auto* w = qobject_cast<TFrmTemplateObjectEditor*>(FrmMain->MdiArea()->activeSubWindow()->widget());
        ASSERT_NE(w, nullptr) << c.Action;
        // Numbered ("[2] ...") when a window of the same caption was there before.
        EXPECT_TRUE(w->windowTitle().trimmed().endsWith(QString::fromLatin1(c.Caption).trimmed())) << w->windowTitle().toStdString();
        EXPECT_TRUE(w->bNewObject);
        // A new user's editor reads its lists in the background: closed once they are read.
        EXPECT_TRUE(testsupport::WaitUntil([w] { return w->bLoadDataComplete; })) << c.Action;
        Close(w);
    }
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

} // namespace
