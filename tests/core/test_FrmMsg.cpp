/*
 * Checks the error window TFrmMsg, the reading of error stacks behind its go-to-line button, and
 * the words for object types. ShowWindow opens a fresh window through TScriptedUI and runs a
 * callback while it is open; the callback clicks, types or copies results into locals, which the
 * test compares after the window is gone. Widgets are found by object name, so those names are
 * part of what the tests rely on. The table-driven tests share one pattern: a case struct, a
 * fixture taking it as parameter, and a list of rows whose names become test names.
 */
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "core/UFrmMsg.h"
#include "core/UObjectTypes.h"
#include "support/ScriptedUI.h"

// Readable failure output.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Shows a fresh error window and runs `inside` while it is open.
int ShowWindow(testsupport::TScriptedUI& ui, const QString& msg, bool withCancel,
               const std::function<void(TFrmMsg*)>& inside)
{
    // The callback must be registered, and the button choice made, before ShowAsError, which
    // returns only after the dialog has ended. The static_cast does no check, so the dialog shown
    // has to be a TFrmMsg. The result is the window's close code, 1 or 2 in the tests below.
    TFrmMsg frm(nullptr);
    frm.WithCancelButton = withCancel;
    ui.OnDialog([&](QDialog* d) { inside(static_cast<TFrmMsg*>(d)); });
    return frm.ShowAsError(msg);
}

// What the label shows, as plain text with "\n" line breaks.
QString ShownText(const QLabel* label)
{
    // Parsing the label's mark-up resolves tags and entities, so the outcome can be compared with
    // the raw message.
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText().replace(QChar::LineSeparator, u'\n');
}

} // namespace

// ---------------------------------------------------------------- mark-up

struct TMarkupCase {
    // Becomes part of the test's name, so it must be unique within the list and consist of
    // letters, digits or underscores.
    const char* Name;
    // GoogleTest finds this friend by argument type and prints the name instead of a dump of the
    // object's bytes.
    friend void PrintTo(const TMarkupCase& c, std::ostream* os) { *os << c.Name; }
    QString Message;
    QString Markup;
};

class FrmMsgMarkup : public ::testing::TestWithParam<TMarkupCase> {};

TEST_P(FrmMsgMarkup, FormatText)
{
    // The comparison is on the exact mark-up, so even a change in attribute order or in the form
    // of the line break fails.
    EXPECT_EQ(TFrmMsg::FormatText(GetParam().Message), GetParam().Markup);
}

// A code becomes a link if it starts a line, has a known upper-case prefix and is followed by a
// colon after its digits. CR LF counts as one break, like CR or LF alone, and each becomes one
// <br>. Text is escaped exactly once, so a written "&amp;" turns into "&amp;amp;", and quotes stay
// as they are. A bracket before the code still counts as text in front of it, although it is
// escaped to "&lt;".
INSTANTIATE_TEST_SUITE_P(
    Cases, FrmMsgMarkup,
    ::testing::Values(
        TMarkupCase{"CodeAtLineStart", "ORA-00942: table or view does not exist",
                    "<a href=\"ORA-00942\">ORA-00942</a>: table or view does not exist"},
        TMarkupCase{"CodeAfterText", "Error ORA-00942: x", "Error ORA-00942: x"},
        TMarkupCase{"LowerCaseCode", "ora-00942: x", "ora-00942: x"},
        TMarkupCase{"NoColonAfterDigits", "ORA-00942 x", "ORA-00942 x"},
        TMarkupCase{"UnknownPrefix", "ABC-00001: x", "ABC-00001: x"},
        TMarkupCase{"EveryLineBreakKind", "PLS-00201: a\r\nTNS-12541: b\rO2F-1: c\nVID-7: d",
                    "<a href=\"PLS-00201\">PLS-00201</a>: a<br><a href=\"TNS-12541\">TNS-12541</a>: b<br>"
                    "<a href=\"O2F-1\">O2F-1</a>: c<br><a href=\"VID-7\">VID-7</a>: d"},
        TMarkupCase{"AngleBracketsAndAmpersands", "a <b>x</b> & c &amp; d",
                    "a &lt;b&gt;x&lt;/b&gt; &amp; c &amp;amp; d"},
        TMarkupCase{"BracketBeforeCodeIsNotLineStart", "<ORA-00942: x", "&lt;ORA-00942: x"},
        TMarkupCase{"MarkupInMessageStaysText", "ORA-1: <a href=\"x\">y</a>",
                    "<a href=\"ORA-1\">ORA-1</a>: &lt;a href=\"x\"&gt;y&lt;/a&gt;"},
        TMarkupCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FrmMsg, LabelShowsTheMessageExactlyAsWritten)
{
    testsupport::TScriptedUI ui;
    // The message holds what rich text would normally swallow: comparison signs, double and
    // leading blanks, a tag and an entity. The code on its second line becomes a link, which must
    // not alter the visible text.
    const QString msg = QStringLiteral("if a < b && c > d\nORA-06550: line 1,  column 7:\n  <html>&nbsp;");
    QString shown;
    ShowWindow(ui, msg, false, [&](TFrmMsg* d) {
        shown = ShownText(d->findChild<QLabel*>(QStringLiteral("LabelMsg")));
    });
    EXPECT_EQ(shown, msg);
    // The recorded text is the raw message, not the label's mark-up.
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Last().Kind, QStringLiteral("errorwindow"));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Error"));
    EXPECT_EQ(ui.Last().Text, msg);
}

TEST(FrmMsg, ClickOnACodeSearchesTheWebForIt)
{
    testsupport::TScriptedUI ui;
    bool clickedGrey = false;
    // Leading blanks and line breaks go, so the code starts the first line.
    ShowWindow(ui, QStringLiteral("\r\n  ORA-00942: table or view does not exist"), false, [&](TFrmMsg* d) {
        auto* label = d->findChild<QLabel*>(QStringLiteral("LabelMsg"));
        // The code is the first word of the only line.
        const QPoint onCode(4, label->height() / 2);
        // The first click hits the code at the left edge, the second the plain text at the right
        // edge. Just one opened URL afterwards shows that the second did nothing.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, onCode);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier,
                          QPoint(label->width() - 2, label->height() / 2));   // plain text: nothing
        // Lets queued events run before the label's text is read for the grey colour.
        QCoreApplication::processEvents();
        clickedGrey = label->text().contains(QLatin1String("href=\"ORA-00942\" style=\"color:#808080"));
    });
    EXPECT_TRUE(clickedGrey) << "a clicked link turns grey";
    ASSERT_EQ(ui.OpenedUrls.size(), 1);
    EXPECT_EQ(ui.OpenedUrls[0], QUrl(QStringLiteral("https://www.google.com/search?q=ORA-00942")));
}

// ---------------------------------------------------------------- buttons and size

struct TPanelCase {
    const char* Name;
    friend void PrintTo(const TPanelCase& c, std::ostream* os) { *os << c.Name; }
    // Input for the window; the three flags below are what must be visible as a result.
    bool WithCancel;
    QString Message;
    bool Ok, Go, OkCancel;   // PanelButtons, btnGoToErrLine, PanelBtnGo
};

class FrmMsgPanels : public ::testing::TestWithParam<TPanelCase> {};

TEST_P(FrmMsgPanels, ExactlyOnePanelShows)
{
    // isVisible also needs the parents to be shown, so these states are only meaningful while the
    // window is open and are copied out in the callback.
    const TPanelCase& c = GetParam();
    testsupport::TScriptedUI ui;
    bool ok = false, go = false, okCancel = false;
    int width = 0;
    ShowWindow(ui, c.Message, c.WithCancel, [&](TFrmMsg* d) {
        ok = d->findChild<QWidget*>(QStringLiteral("PanelButtons"))->isVisible()
             && d->findChild<QPushButton*>(QStringLiteral("btnOk"))->isVisible();
        // Both buttons must show along with their panel; a panel with one of them missing counts
        // as not shown.
        okCancel = d->findChild<QWidget*>(QStringLiteral("PanelBtnGo"))->isVisible()
                   && d->findChild<QPushButton*>(QStringLiteral("btnOk2"))->isVisible()
                   && d->findChild<QPushButton*>(QStringLiteral("btnCancel2"))->isVisible();
        go = d->findChild<QPushButton*>(QStringLiteral("btnGoToErrLine"))->isVisible();
        width = d->width();
    });
    EXPECT_EQ(ok, c.Ok);
    EXPECT_EQ(okCancel, c.OkCancel);
    EXPECT_EQ(go, c.Go);
    // With the extra button the window may not be narrower than 333, whatever the length of the
    // message.
    if (c.Go) {
        EXPECT_GE(width, 333);
    }
}

// Either a requested cancel button or an ORA-06512 line is enough to bring up the panel with OK
// and Cancel; the plain OK panel remains for messages with neither. The go-to-line button depends
// on the stack line alone, which is why "Continue?" does not get it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrmMsgPanels,
    ::testing::Values(
        TPanelCase{"PlainError", false, "ORA-00942: table or view does not exist", true, false, false},
        TPanelCase{"DialogWithoutStack", true, "Continue?", false, false, true},
        TPanelCase{"ErrorWithStack", false, "ORA-06512: at line 3", false, true, true},
        TPanelCase{"DialogWithStack", true, "x\nORA-06512: at \"A.B\", line 2", false, true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FrmMsg, SizeFollowsTheTextWithinItsLimits)
{
    testsupport::TScriptedUI ui;
    // Equal minimum and maximum demand an exact size; a range is used where the height depends on
    // the font.
    struct TCase { QString Message; int MinW, MaxW, MinH, MaxH; bool Scrolls; };
    QStringList many;
    for (int i = 0; i < 60; ++i) many << QStringLiteral("line %1").arg(i);
    const QString medium = QStringLiteral("ORA-00942: table or view does not exist at all");
    // Measured with the window's own font, so the row fits whatever font the machine has. It shows
    // the effect of the longest line only while the sum lies between the limits 250 and 800.
    const int mediumWidth = QFontMetrics(TFrmMsg(nullptr).font()).horizontalAdvance(medium) + 52 + 70;
    // The rows pin the limits from both sides: width from 250 to 800, height from 150 to 500.
    // Sixty short lines reach the greatest height and scroll, while ten stay strictly between the
    // limits and must fit without scrolling.
    const TCase cases[] = {
        {QString(), 250, 250, 150, 150, false},                        // empty: minimum size
        {QString(400, u'x'), 800, 800, 150, 150, false},               // one long word: widest
        {many.join(u'\n'), 250, 250, 500, 500, true},                  // many lines: highest, scrolls
        {medium, mediumWidth, mediumWidth, 150, 150, false},           // the longest line decides
        {many.mid(0, 10).join(u'\n'), 250, 250, 151, 499, false},      // ten lines: all visible
    };
    for (const TCase& c : cases) {
        // The starting values are wrong on purpose of the check: an unset QSize is -1 by -1, so a
        // callback that never ran would fail the row.
        QSize size;
        bool scrolls = true;
        ShowWindow(ui, c.Message, false, [&](TFrmMsg* d) {
            size = d->size();
            // The text is taller than the scroll box exactly when it can scroll.
            scrolls = d->findChild<QScrollArea*>(QStringLiteral("sbMain"))->verticalScrollBar()->maximum() > 0;
        });
        // Adds the start of the message to any failure in this round, since the rows have no
        // names.
        SCOPED_TRACE(c.Message.left(40).toStdString());
        EXPECT_GE(size.width(), c.MinW);
        EXPECT_LE(size.width(), c.MaxW);
        EXPECT_GE(size.height(), c.MinH);
        EXPECT_LE(size.height(), c.MaxH);
        EXPECT_EQ(scrolls, c.Scrolls);
    }
}

TEST(FrmMsg, WheelScrollsFiftyPixelsPerNotch)
{
    testsupport::TScriptedUI ui;
    QStringList many;
    // Enough lines to leave at least 100 pixels of scroll range, otherwise the second step would
    // stop at the end of the bar.
    for (int i = 0; i < 80; ++i) many << QStringLiteral("line %1").arg(i);
    QList<int> positions;
    ShowWindow(ui, many.join(u'\n'), false, [&](TFrmMsg* d) {
        auto* sb = d->findChild<QScrollArea*>(QStringLiteral("sbMain"));
        auto wheel = [&](int delta) {
            const QPointF at(10, 10);
            // The pixel delta is left empty and the movement given as an angle, where 120 is one
            // notch and a negative value scrolls down.
            QWheelEvent e(at, sb->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers at once, so the bar's new value can be read on the next line.
            QApplication::sendEvent(sb->viewport(), &e);
            positions << sb->verticalScrollBar()->value();
        };
        // Only the sign of the delta counts: -120 moves from 0 to 50, -360 to 100 and not to 200,
        // and 120 back to 50.
        wheel(-120);
        wheel(-360);   // a large delta is still one step
        wheel(120);
    });
    EXPECT_EQ(positions, (QList<int>{50, 100, 50}));
}

// ---------------------------------------------------------------- keys and menu

struct TCloseCase {
    const char* Name;
    friend void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.Name; }
    // Has to close the window by itself; the test checks this right after the call.
    std::function<void(TFrmMsg*)> Act;
    // 1 stands for OK, 2 for Cancel and the other ways of closing listed below.
    int Result;
};

class FrmMsgClose : public ::testing::TestWithParam<TCloseCase> {};

TEST_P(FrmMsgClose, ResultOfShowErrorDlgWindow)
{
    testsupport::TScriptedUI ui;
    bool closedByAction = false;
    const int result = ShowWindow(ui, QStringLiteral("Continue?"), true, [&](TFrmMsg* d) {
        GetParam().Act(d);
        // Read inside the callback, so that the closing is credited to the action and not to
        // whatever ends the dialog later.
        closedByAction = !d->isVisible();
    });
    EXPECT_TRUE(closedByAction);
    EXPECT_EQ(result, GetParam().Result);
}

namespace {
// Gives null when no child has the name, so renaming a widget in the window means changing the
// callers here too.
QWidget* W(TFrmMsg* d, const char* name) { return d->findChild<QWidget*>(QLatin1String(name)); }
}

// Only the mouse click on btnOk2 gives 1. Enter gives 2 even when sent to that very button, the
// same as Escape and the close box.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrmMsgClose,
    ::testing::Values(
        TCloseCase{"OkButton", [](TFrmMsg* d) { QTest::mouseClick(W(d, "btnOk2"), Qt::LeftButton); }, 1},
        TCloseCase{"CancelButton", [](TFrmMsg* d) { QTest::mouseClick(W(d, "btnCancel2"), Qt::LeftButton); }, 2},
        TCloseCase{"EnterInText", [](TFrmMsg* d) { QTest::keyClick(W(d, "sbMain"), Qt::Key_Return); }, 2},
        TCloseCase{"KeypadEnter", [](TFrmMsg* d) { QTest::keyClick(W(d, "sbMain"), Qt::Key_Enter); }, 2},
        TCloseCase{"EscapeInText", [](TFrmMsg* d) { QTest::keyClick(W(d, "sbMain"), Qt::Key_Escape); }, 2},
        TCloseCase{"EnterOnOkButton", [](TFrmMsg* d) { QTest::keyClick(W(d, "btnOk2"), Qt::Key_Return); }, 2},
        TCloseCase{"CloseBox", [](TFrmMsg* d) { d->close(); }, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FrmMsg, CtrlCCopiesTheTextAndCtrlShiftCDoesNot)
{
    testsupport::TScriptedUI ui;
    QClipboard* clip = QGuiApplication::clipboard();
    QString afterShiftCopy, afterCopy;
    ShowWindow(ui, QStringLiteral("  ORA-01017: invalid username/password; logon denied \n"), false,
               [&](TFrmMsg* d) {
                   // A known text makes it visible that Ctrl+Shift+C left the clipboard alone.
                   // That key comes first, because after Ctrl+C the marker would be gone.
                   clip->setText(QStringLiteral("before"));
                   QTest::keyClick(W(d, "sbMain"), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
                   afterShiftCopy = clip->text();
                   // Sent to the button instead of the text area, so copying must work from there
                   // too. The copy lacks the blanks and the line break around the message.
                   QTest::keyClick(W(d, "btnOk"), Qt::Key_C, Qt::ControlModifier);
                   afterCopy = clip->text();
               });
    EXPECT_EQ(afterShiftCopy, QStringLiteral("before"));
    EXPECT_EQ(afterCopy, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
}

TEST(FrmMsg, PopupMenuCopiesTextAndImageAndPrints)
{
    testsupport::TScriptedUI ui;
    QClipboard* clip = QGuiApplication::clipboard();
    QSize windowSize;
    QString text;
    QImage image;
    ShowWindow(ui, QStringLiteral("ORA-00001: unique constraint violated"), false, [&](TFrmMsg* d) {
        windowSize = d->size();
        // The clipboard is shared by the whole process, so text left by an earlier test could
        // otherwise pass for a copy.
        clip->clear();
        d->findChild<QAction*>(QStringLiteral("CopyAsText1"))->trigger();
        text = clip->text();
        // The image takes the place of the text on the clipboard, so the text has to be read
        // before this action.
        d->findChild<QAction*>(QStringLiteral("CopyAsImage1"))->trigger();
        image = clip->image();
        d->findChild<QAction*>(QStringLiteral("PrintMsg1"))->trigger();
    });
    EXPECT_EQ(text, QStringLiteral("ORA-00001: unique constraint violated"));
    EXPECT_EQ(image.size(), windowSize);
    ASSERT_EQ(ui.Printed.size(), 1);
    // Print and image copy both cover the whole window, not just the message area.
    EXPECT_EQ(ui.Printed[0].size(), windowSize);
}

// ---------------------------------------------------------------- go to error line

namespace {

// Stands in for the server's name resolution: knows a package and a procedure.
TObjectTypeIg FakeResolve(const QString& word, QString& owner, QString& name, QString& dbLink)
{
    // Names are compared as a whole and in upper case. dbLink is not touched here, so the caller's
    // own empty value is what the test sees.
    if (word == QLatin1String("APP.PKG_A")) {
        owner = QStringLiteral("APP");
        name = QStringLiteral("PKG_A");
        return igPackage;
    }
    // The link belongs to the word to be resolved; the resolver is the one that splits it off.
    if (word == QLatin1String("APP.PROC_B@REMOTE")) {
        owner = QStringLiteral("APP");
        name = QStringLiteral("PROC_B");
        dbLink = QStringLiteral("REMOTE");
        return igProcedure;
    }
    // The output strings stay as they were, so for an unknown unit the target has to be filled
    // from the message itself.
    return igUnknown;
}

} // namespace

struct TStackCase {
    const char* Name;
    friend void PrintTo(const TStackCase& c, std::ostream* os) { *os << c.Name; }
    QString Message;
    // Name_ has the underscore because Name already holds the test's name.
    QString Kind, Owner, Name_, DBLink;
    int Line;
    // Whether the target is sufficient to open the unit at the line.
    bool Complete;
};

class FrmMsgErrorLine : public ::testing::TestWithParam<TStackCase> {};

TEST_P(FrmMsgErrorLine, ReadsTheStack)
{
    const TStackCase& c = GetParam();
    // The resolver is passed in as a function, so the parsing runs without a server.
    const UFrmMsg::TErrorLineTarget t = UFrmMsg::GetErrorLineTarget(c.Message, FakeResolve);
    EXPECT_EQ(t.KindText, c.Kind);
    EXPECT_EQ(t.Owner, c.Owner);
    EXPECT_EQ(t.Name, c.Name_);
    EXPECT_EQ(t.DBLink, c.DBLink);
    EXPECT_EQ(t.Line, c.Line);
    EXPECT_EQ(t.Complete(), c.Complete);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrmMsgErrorLine,
    ::testing::Values(
        TStackCase{"PackageOpensItsBody",
                   "ORA-01476: divisor is equal to zero\nORA-06512: at \"APP.PKG_A\", line 12\n"
                   "ORA-06512: at line 1",
                   "PACKAGE BODY", "APP", "PKG_A", "", 12, true},
        TStackCase{"AnonymousBlockFirstStopsTheSearch",
                   "ORA-01476: divisor is equal to zero\r\nORA-06512: at line 3\r\n"
                   "ORA-06512: at \"APP.PKG_A\", line 12",
                   "", "", "", "", 3, false},
        TStackCase{"PackageBodyWithErrors",
                   "ORA-04063: package body \"APP.P\" has errors\nORA-06508: PL/SQL: could not find\n"
                   "ORA-06512: at line 5",
                   "package body", "APP", "P", "", 5, true},
        TStackCase{"TypeBodyWinsOverType", "ORA-04063: type body \"T_OBJ\" has errors\nORA-06512: at line 2",
                   "type body", "", "T_OBJ", "", 2, true},
        TStackCase{"UnitWithErrorsBeatsTheStackName",
                   "ORA-04063: function \"APP.F\" has errors\nORA-06512: at \"APP.PKG_A\", line 7",
                   "function", "APP", "F", "", 7, true},
        TStackCase{"DatabaseLinkKept", "ORA-06512: at \"APP.PROC_B@REMOTE\", line 4", "PROCEDURE", "APP",
                   "PROC_B", "REMOTE", 4, true},
        TStackCase{"UnresolvedNameLeavesTheKindOpen",
                   "ORA-06512: at \"APP.GONE\", line 9\nORA-04063: procedure \"APP.GONE\" has errors",
                   "procedure", "APP", "GONE", "", 9, true},
        TStackCase{"LineNotANumber", "ORA-06512: at \"APP.PKG_A\", line x", "PACKAGE BODY", "APP", "PKG_A", "",
                   0, false},
        TStackCase{"NoStack", "ORA-00942: table or view does not exist", "", "", "", "", 0, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FrmMsg, GoToErrorLineClosesWithCancel)
{
    testsupport::TScriptedUI ui;
    bool hiddenAtOnce = false;
    const int result = ShowWindow(ui, QStringLiteral("ORA-06512: at \"APP.PKG_A\", line 12"), true, [&](TFrmMsg* d) {
        // Going to the line closes the window at once, and the caller gets 2 as if it had been
        // cancelled.
        QTest::mouseClick(W(d, "btnGoToErrLine"), Qt::LeftButton);
        hiddenAtOnce = !d->isVisible();
    });
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_EQ(result, 2);
}

// ---------------------------------------------------------------- object-type words

TEST(ObjectTypeWords, TextAndKind)
{
    using namespace UObjectTypes;
    // Pins the numbering of the kinds: 133 values, the last one 132. A kind inserted in the middle
    // shifts the later numbers and fails here.
    EXPECT_EQ(ObjectTypeIgCount, 133);
    EXPECT_EQ(int(igPercentSymbolAfterColumn), 132);
    EXPECT_EQ(int(igVarCursor), 118);
    for (const char* w : {"table", "Table", "TABLE"}) EXPECT_EQ(GetObjectTypeFromText(QLatin1String(w)), igTable);
    // Case is ignored, but blanks are not trimmed, so callers must pass the bare word.
    EXPECT_EQ(GetObjectTypeFromText(QStringLiteral(" TABLE")), igUnknown);
    EXPECT_EQ(GetObjectTypeFromText(QStringLiteral("package body")), igPackage_Body);
    EXPECT_EQ(GetObjectTypeFromText(QStringLiteral("PACKAGE HEADER")), igPackage_Header);
    // A kind may have no text at all, which the loop below has to skip.
    EXPECT_EQ(GetObjectTypeAsTextUpper(igColumns), QString());
    EXPECT_EQ(GetObjectTypeAsText(igPackage_Header, true), QStringLiteral("PACKAGE specification"));
    EXPECT_EQ(GetObjectTypeAsTextLower(igMaterialized_Views), QStringLiteral("materialized views"));

    // Text and word agree both ways, except for the kinds whose text is another's
    // word or no word at all.
    const QList<TObjectTypeIg> oneWay = {
        igDatabase, igDatabase_Link, igExternal_Database, igMaterialized_Views_Logs, igRollback_Segment,
        igSchema, igSnapshot, igSnapshot_Log, igCommit, igRollback, igSavePoint, igPackage_Header,
        igType_Header, igRecycle_Bin_Table};
    // Counts the kinds really compared, so that the loop cannot pass by skipping everything.
    int withText = 0;
    // Going through plain numbers covers each value from 0 to 132, so a new kind is checked
    // without being added here, unless it has no text or is listed in oneWay.
    for (int k = 0; k < ObjectTypeIgCount; ++k) {
        const auto kind = TObjectTypeIg(k);
        const QString text = GetObjectTypeAsTextUpper(kind);
        if (text.isEmpty() || oneWay.contains(kind)) continue;
        ++withText;
        EXPECT_EQ(GetObjectTypeFromText(text), kind) << text.toStdString();
    }
    // If the text function returned nothing for most kinds, the loop would find no mismatch; this
    // lower bound catches that.
    EXPECT_GT(withText, 60);
}
