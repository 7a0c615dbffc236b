// The watch settings dialog: the settings text it stores, the child watch rows of a record,
// the fields read from the dictionary, its refusals, and the collection settings read back.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "plsql/UFrmSettingsTypeVariable.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

// Drives the watch settings dialog over a live test window and checks what it leaves in that
// window's watch list. Setup opens the window, waits out its session connect and adds one watch
// named "r". A test then hands Show an action that fills in and closes the dialog, and afterwards
// reads the stored text and the child rows back. All of them work on the one MT_WatchList and move
// its current row, so Show and Settings locate the watch by its ID before they use it.
class SettingsTypeVariable : public testsupport::TSQLWindowFixture {
protected:
    // The window connects its session in the background, so the row is added after
    // SessionConnectRunning has turned false. A failed ASSERT here makes GoogleTest skip the test
    // body, which is why the tests use W without checking it.
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        FrmMain->NewTestWindowAction->trigger();
        W = qobject_cast<TFrmTestWindow*>(FrmMain->ActiveMDIChild());
        ASSERT_NE(W, nullptr);
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->SessionConnectRunning(); }));
        Watch = AddWatch(QStringLiteral("r"), QVariant());
    }

    // A top-level (or child) watch row; its ID.
    int AddWatch(const QString& name, const QVariant& parent)
    {
        // The ID is not set here: the table has to supply it, and it is read from the row just
        // posted, which is still current. An invalid QVariant as parent makes a top-level row; an
        // ID makes a child of that row.
        db::TMemTableEh* t = W->MT_WatchList;
        t->Append();
        t->FieldByName(QStringLiteral("VarName"))->SetAsString(name);
        t->FieldByName(QStringLiteral("Parent_ID"))->SetValue(parent);
        t->Post();
        return t->FieldByName(QStringLiteral("ID"))->AsInteger();
    }

    // Opens the dialog on the watch row; Act runs in it while it is shown.
    bool Show(TTWVariableType kind, const QString& dataType, std::function<void(TFrmSettingsTypeVariable*)> act)
    {
        // The dialog is given the table and no row ID, so it works on whichever row is current.
        // This is an EXPECT because ASSERT macros need a function returning void, and this one
        // returns bool.
        EXPECT_TRUE(W->MT_WatchList->Locate(QStringLiteral("ID"), Watch));
        // The action has to be registered before the dialog opens, since the call below does not
        // return until the dialog is closed. An action must therefore end by pressing OK, Cancel
        // or calling reject.
        Ui.OnDialog([act](QDialog* d) {
            auto* dlg = qobject_cast<TFrmSettingsTypeVariable*>(d);
            ASSERT_NE(dlg, nullptr);
            act(dlg);
        });
        // True means the dialog was confirmed, false that it was cancelled. Tests pass vtUnknown
        // with an empty data type to let the text already stored in the row decide what is shown.
        return UFrmSettingsTypeVariable::ShowFrmSettingsTypeVariable(W->MT_WatchList, kind, dataType);
    }

    QString Settings()
    {
        EXPECT_TRUE(W->MT_WatchList->Locate(QStringLiteral("ID"), Watch));
        return W->MT_WatchList->FieldByName(QStringLiteral("ExtVarSettings"))->AsString();
    }

    // The names of the watch's child rows, in order.
    QStringList Children()
    {
        // A row counts as a child when its parent ID equals Watch and is not null, so a top-level
        // row is not taken for one. Each child must also be ticked. The loop leaves the table at
        // its end, so whoever needs the watch row next has to locate it again.
        QStringList names;
        db::TMemTableEh* t = W->MT_WatchList;
        for (t->First(); !t->Eof(); t->Next())
            if (t->FieldByName(QStringLiteral("Parent_ID"))->AsInteger() == Watch && !t->FieldByName(QStringLiteral("Parent_ID"))->IsNull()) {
                EXPECT_TRUE(t->FieldByName(QStringLiteral("CheckedVar"))->AsBoolean());
                names << t->FieldByName(QStringLiteral("VarName"))->AsString();
            }
        return names;
    }

    // "checked;name;type;comment" of each field row.
    static QStringList Fields(TFrmSettingsTypeVariable* d)
    {
        // An empty comment still gives its separator, so a ticked column id without a comment
        // reads "1;id;number(5);". The walk ends past the last field row.
        QStringList rows;
        for (d->MT_Fields->First(); !d->MT_Fields->Eof(); d->MT_Fields->Next())
            rows << QStringList{d->MT_Fields->FieldByName(QStringLiteral("Ch"))->AsBoolean() ? "1" : "0",
                                d->MT_Fields->FieldByName(QStringLiteral("ColName"))->AsString(),
                                d->MT_Fields->FieldByName(QStringLiteral("DataType"))->AsString(),
                                d->MT_Fields->FieldByName(QStringLiteral("Comment"))->AsString()}
                        .join(u';');
        return rows;
    }

    static void Check(TFrmSettingsTypeVariable* d, const QStringList& names)
    {
        // Every row is written, not just the named ones, so the list passed in is the complete
        // choice and earlier ticks do not survive. A name that matches no row is passed over
        // without an error.
        for (d->MT_Fields->First(); !d->MT_Fields->Eof(); d->MT_Fields->Next()) {
            d->MT_Fields->Edit();
            d->MT_Fields->FieldByName(QStringLiteral("Ch"))->SetAsBoolean(
                names.contains(d->MT_Fields->FieldByName(QStringLiteral("ColName"))->AsString()));
            d->MT_Fields->Post();
        }
    }

    // Emitting the signal takes the same path as a click on the link, without having to find the
    // link's position inside the label.
    static void RefreshFields(TFrmSettingsTypeVariable* d) { emit d->LabelLinkRefreshFields->linkActivated(QStringLiteral("refresh")); }

    // The main window made this window; the fixture just points to it and does not delete it.
    TFrmTestWindow* W = nullptr;
    // An ID and not a row position, because child rows come and go in the table while the watch
    // keeps its ID.
    int Watch = 0;
};

} // namespace

// Follows one collection setting all the way round: chosen in the dialog, stored as text, parsed
// by GetCollectionSettings and shown again by a second dialog.
TEST_F(SettingsTypeVariable, BetweenThreeAndSevenIsStoredAndReadBackAsACollection)
{
    const bool ok = Show(vtCollection, QString(), [](TFrmSettingsTypeVariable* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Settings Type Variable"));
        EXPECT_EQ(d->EVariableName->text(), QStringLiteral("r"));
        EXPECT_EQ(d->CBType->currentText(), QStringLiteral("Collection"));
        EXPECT_TRUE(d->PanelCollection->isVisible());
        EXPECT_FALSE(d->PanelVarType->isVisible());
        // "Min..Max" at first: no number edits.
        EXPECT_EQ(d->CBCollectionItemsType->currentText(), QStringLiteral("Min..Max"));
        EXPECT_FALSE(d->ECollectionN->isVisible());
        d->CBCollectionItemsType->setCurrentIndex(1);
        EXPECT_TRUE(d->ECollectionN->isVisible());
        EXPECT_FALSE(d->ECollectionM->isVisible());
        // "Between" has to be chosen before the typing below, because the second number edit stays
        // hidden for the other kinds tried here: "Min..Max" shows neither edit and index 1 shows
        // just the first.
        d->CBCollectionItemsType->setCurrentText(QStringLiteral("Between"));
        EXPECT_TRUE(d->ECollectionM->isVisible());
        EXPECT_TRUE(d->LabelBetween->isVisible());
        // Digits only.
        QTest::keyClicks(d->ECollectionN, QStringLiteral("3x"));
        QTest::keyClicks(d->ECollectionM, QStringLiteral("7"));
        EXPECT_EQ(d->ECollectionN->text(), QStringLiteral("3"));
        d->ChBoxCollectionShowOnlyExistingItems->setChecked(false);
        QTest::mouseClick(d->bOK, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    // Each setting is one Name=Value line, and the order of the lines is part of the check. The
    // items type is stored as its number, 3 for "Between", and the boxes as 1 or 0. DataType is
    // empty because Show was given no data type.
    EXPECT_EQ(Settings().split(QStringLiteral("\r\n")),
              (QStringList{"Type=Collection", "CollectionItemsType=3", "CollectionN=3", "CollectionM=7",
                           "ChBoxCollectionCount=1", "ChBoxCollectionShowOnlyExistingItems=0", "DataType=",
                           "ChBoxAllFields=1"}));
    TCollectionSettings s;
    EXPECT_TRUE(UFrmSettingsTypeVariable::GetCollectionSettings(Settings(), s));
    EXPECT_EQ(s.ColType, ctBetween);
    EXPECT_EQ(s.sItem, 3);
    EXPECT_EQ(s.eItem, 7);
    EXPECT_TRUE(s.ACount);
    EXPECT_FALSE(s.ShowOnlyExistingItems);
    EXPECT_TRUE(Children().isEmpty());
    // Opening again shows what was stored.
    Show(vtUnknown, QString(), [](TFrmSettingsTypeVariable* d) {
        EXPECT_EQ(d->CBCollectionItemsType->currentText(), QStringLiteral("Between"));
        EXPECT_EQ(d->ECollectionM->text(), QStringLiteral("7"));
        EXPECT_FALSE(d->ChBoxCollectionShowOnlyExistingItems->isChecked());
        d->reject();
    });
}

// Checks that parsing changes just the members whose lines are present, and that the text is
// refused unless its type is Collection.
TEST_F(SettingsTypeVariable, CollectionSettingsFollowTheirLines)
{
    // An items type of 0 gives ctAll and 2 gives ctLast, while 4 and -1, outside the known
    // numbers, both give ctMinMax. A value that is no integer counts as 0, so "x" gives ctAll, and
    // an empty CollectionN or a "y" in CollectionM gives 0.
    const struct {
        const char* Text;
        bool Result;
        TColType Type;
        int S, E;
        bool Count, Existing;
    } cases[] = {
        {"", false, ctFirst, 9, 9, false, true},
        {"Type=RowType\r\nCollectionItemsType=1", false, ctFirst, 9, 9, false, true},
        {"Type=Collection\r\nCollectionItemsType=0", true, ctAll, 9, 9, false, true},
        {"Type=Collection\r\nCollectionItemsType=2\r\nCollectionN=5", true, ctLast, 5, 9, false, true},
        {"Type=Collection\r\nCollectionItemsType=4", true, ctMinMax, 9, 9, false, true},
        {"Type=Collection\r\nCollectionItemsType=-1", true, ctMinMax, 9, 9, false, true},
        {"Type=Collection\r\nCollectionItemsType=x\r\nCollectionN=\r\nCollectionM=y", true, ctAll, 0, 0, false, true},
        {"Type=Collection\r\nChBoxCollectionCount=1\r\nChBoxCollectionShowOnlyExistingItems=0", true, ctFirst, 9, 9, true, false},
    };
    for (const auto& c : cases) {
        TCollectionSettings s;
        // These presets act as markers: a member whose line is missing must still hold them
        // afterwards. With CollectionN=5 and no CollectionM, for example, sItem becomes 5 and
        // eItem stays 9.
        s.ColType = ctFirst;
        s.sItem = s.eItem = 9;
        s.ShowOnlyExistingItems = true;
        EXPECT_EQ(UFrmSettingsTypeVariable::GetCollectionSettings(QString::fromLatin1(c.Text), s), c.Result) << c.Text;
        EXPECT_EQ(s.ColType, c.Type) << c.Text;
        EXPECT_EQ(s.sItem, c.S) << c.Text;
        EXPECT_EQ(s.eItem, c.E) << c.Text;
        EXPECT_EQ(s.ACount, c.Count) << c.Text;
        EXPECT_EQ(s.ShowOnlyExistingItems, c.Existing) << c.Text;
    }
}

// Confirms three times on the same watch, because each confirmation has to start from what the
// previous one left in the row and in its children.
TEST_F(SettingsTypeVariable, ChosenFieldsBecomeChildRowsThatConfirmingAgainReplacesAndCollectionRemoves)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table five (a number, b varchar2(10), c date, d number(5,2), e char(1))"));
    // A second watch with its own child shows that replacing and removing children is limited to
    // the watch being edited.
    const int other = AddWatch(QStringLiteral("other"), QVariant());
    AddWatch(QStringLiteral("other.x"), other);
    EXPECT_TRUE(Show(vtRowType, QStringLiteral("five"), [](TFrmSettingsTypeVariable* d) {
        EXPECT_EQ(d->CBType->currentText(), QStringLiteral("RowType"));
        EXPECT_FALSE(d->PanelCollection->isVisible());
        EXPECT_TRUE(d->PanelVarType->isVisible());
        RefreshFields(d);
        EXPECT_EQ(d->MT_Fields->RecordCount(), 5);
        Check(d, {"b", "d"});
        QTest::mouseClick(d->bOK, Qt::LeftButton);
    }));
    EXPECT_EQ(Children(), (QStringList{"r.b", "r.d"}));
    // All five fields are stored, not just the ticked b and d, so the text ends with the unticked
    // e. The parts are tick, name, type and comment, and the comment is empty here.
    EXPECT_TRUE(Settings().endsWith(QStringLiteral("MT_Fields=False;e;char(1);")));
    // The row the dialog edited stays the current one.
    EXPECT_EQ(W->MT_WatchList->FieldByName(QStringLiteral("ID"))->AsInteger(), Watch);

    // The five fields are there without a refresh, so they come from the stored text. Ticking a, c
    // and e must drop r.b and r.d, not add to them.
    EXPECT_TRUE(Show(vtUnknown, QString(), [](TFrmSettingsTypeVariable* d) {
        EXPECT_EQ(d->MT_Fields->RecordCount(), 5);
        Check(d, {"a", "c", "e"});
        QTest::mouseClick(d->bOK, Qt::LeftButton);
    }));
    EXPECT_EQ(Children(), (QStringList{"r.a", "r.c", "r.e"}));

    EXPECT_TRUE(Show(vtUnknown, QString(), [](TFrmSettingsTypeVariable* d) {
        d->CBType->setCurrentText(QStringLiteral("Collection"));
        QTest::mouseClick(d->bOK, Qt::LeftButton);
    }));
    EXPECT_TRUE(Children().isEmpty());
    // Another watch's children are not touched.
    EXPECT_TRUE(W->MT_WatchList->Locate(QStringLiteral("VarName"), QStringLiteral("other.x")));

    // Cancel changes nothing.
    const QString before = Settings();
    EXPECT_FALSE(Show(vtUnknown, QString(), [](TFrmSettingsTypeVariable* d) {
        d->CBType->setCurrentText(QStringLiteral("Type"));
        QTest::mouseClick(d->bCancel, Qt::LeftButton);
    }));
    EXPECT_EQ(Settings(), before);
    for (const QString& m : Ui.Texts(QStringLiteral("errorwindow"))) ADD_FAILURE() << m.toStdString();
}

// The dictionary lookup has to handle each kind of object a variable's type can name here, and to
// report a name it cannot use in an error window while the dialog stays open.
TEST_F(SettingsTypeVariable, RefreshFieldsReadsTablesViewsAndObjectTypes)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table emp_f (id number(5), name varchar2(20))"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("comment on column emp_f.name is 'The name\nof one'"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("create view emp_v as select id from emp_f"));
    // The attributes are declared as y, x but expected as x, y, so for object types the list does
    // not follow the order of declaration.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create type point_t as object (y varchar2(10), x number(3))"));
    const struct {
        const char* Word;
        QStringList Fields;
        bool Comments;
        const char* Error;
    } cases[] = {
        {"emp_f", {"1;id;number(5);", "1;name;varchar2(20);The name\nof one"}, true, nullptr},
        {"emp_v", {"1;id;number(5);"}, false, nullptr},
        {"point_t", {"1;x;number(3);", "1;y;varchar2(10);"}, false, nullptr},
        {"no_such_thing", {}, false, "Data type of object is unknown"},
        {"  ", {}, false, "Data type is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        Show(vtType, QString::fromLatin1(c.Word), [&c](TFrmSettingsTypeVariable* d) {
            RefreshFields(d);
            EXPECT_EQ(Fields(d), c.Fields);
            // The comment column is shown when some field has a comment: emp_f has one on name,
            // while the view and the object type have none.
            EXPECT_EQ(d->DBGridFields->FindFieldColumn(QStringLiteral("Comment"))->Visible(), c.Comments);
            d->reject();
        });
        // Comparing the whole list also catches a second error window, or one in a case that
        // expects none.
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), c.Error ? QStringList{QString::fromLatin1(c.Error)} : QStringList());
        for (const auto& m : Ui.Messages)
            if (m.Kind != QLatin1String("dialog") && m.Kind != QLatin1String("errorwindow")) ADD_FAILURE() << m.Text.toStdString();
        // Messages pile up over the cases, so without this the error of "no_such_thing" would
        // still be in the list when the next case compares it.
        Ui.Messages.clear();
    }
    // A comment's line break is stored as a blank; "All fileds" unticks every field.
    Show(vtType, QStringLiteral("emp_f"), [](TFrmSettingsTypeVariable* d) {
        RefreshFields(d);
        // The box starts ticked, so this first click unticks both fields. The second click ticks
        // them again, and that is why both id and name become children below.
        d->ChBoxAllFields->click();
        EXPECT_EQ(Fields(d), (QStringList{"0;id;number(5);", "0;name;varchar2(20);The name\nof one"}));
        d->ChBoxAllFields->click();
        QTest::mouseClick(d->bOK, Qt::LeftButton);
    });
    // The settings text holds one entry per line, so a break inside a comment would split its
    // entry. The dialog's own table still shows the break, as the check above expects.
    EXPECT_TRUE(Settings().endsWith(QStringLiteral("MT_Fields=True;name;varchar2(20);The name of one")));
    EXPECT_EQ(Children(), (QStringList{"r.id", "r.name"}));
}

// Covers a dialog that opens with no type chosen and a stored text with broken or missing entries;
// neither may keep it from opening.
TEST_F(SettingsTypeVariable, OkWithoutATypeIsRefusedAndDamagedTextsOpen)
{
    EXPECT_TRUE(Show(vtAny, QString(), [this](TFrmSettingsTypeVariable* d) {
        EXPECT_EQ(d->CBType->currentIndex(), -1);
        // No type: the record's panel shows.
        EXPECT_TRUE(d->PanelVarType->isVisible());
        QTest::mouseClick(d->bOK, Qt::LeftButton);
        // The refused OK must leave the dialog open, so that the same action can pick a type and
        // press OK again.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Please select type of variable")});
        // The expected refusal is dropped here because the test ends by failing on any error
        // window still in the list.
        Ui.Messages.clear();
        d->CBType->setCurrentText(QStringLiteral("Type"));
        QTest::mouseClick(d->bOK, Qt::LeftButton);
    }));
    EXPECT_TRUE(Settings().startsWith(QStringLiteral("Type=Type\r\n")));

    // A text without ChBoxAllFields leaves the box ticked; an items type that is no integer chooses nothing.
    W->MT_WatchList->Locate(QStringLiteral("ID"), Watch);
    W->MT_WatchList->Edit();
    // Written straight into the row, since the dialog itself would not produce such a text. The
    // items type "abc" leaves the combo box without a choice, whereas GetCollectionSettings reads
    // a non-integer as 0.
    W->MT_WatchList->FieldByName(QStringLiteral("ExtVarSettings"))
        ->SetAsString(QStringLiteral("Type=Collection\r\nCollectionItemsType=abc\r\nMT_Fields=True;f;number;a;b"));
    W->MT_WatchList->Post();
    Show(vtUnknown, QString(), [](TFrmSettingsTypeVariable* d) {
        EXPECT_TRUE(d->ChBoxAllFields->isChecked());
        EXPECT_EQ(d->CBCollectionItemsType->currentIndex(), -1);
        // Just the first three semicolons separate parts, so the comment is "a;b". Had it been cut
        // at the next semicolon, the row would read "1;f;number;a".
        EXPECT_EQ(Fields(d), QStringList{QStringLiteral("1;f;number;a;b")});
        d->reject();
    });
    for (const QString& m : Ui.Texts(QStringLiteral("errorwindow"))) ADD_FAILURE() << m.toStdString();
}

