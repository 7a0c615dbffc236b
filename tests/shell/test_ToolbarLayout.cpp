// The main toolbar's layout ("ToolbarButtons.ini" or the default one) and the preferences'
// Toolbar page that edits it: the two lists, their five buttons, drags, searches, Apply and
// Close.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

#include "ShellFixture.h"
#include "core/UFunc_Files.h"
#include "core/UPreferences.h"
#include "platform/rtl/TextEncoding.h"
#include "shell/UFrmPreferences.h"
#include "shell/UMainToolbar.h"
#include "support/ScriptedUI.h"

namespace {

// The name a separator has in the layout file. The preferences' lists show the same entry under
// the caption "Separator".
const QString kSeparator = QStringLiteral("ToolBarSeparator");

QString ToolbarFile()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("ToolbarButtons.ini");
}

// Goes through FrmMain, which is null once the shared forms are freed, so Panel(), Lines() and
// Shown() can be used only between a start and that point.
QWidget* Panel()
{
    return FrmMain->findChild<QWidget*>(QStringLiteral("PanelMainMenu"));
}

// Searches the whole tree below the panel, because the lines are not its direct children. Hidden
// lines are found too, so the count also reveals an old line that was merely hidden.
QList<QWidget*> Lines()
{
    return Panel()->findChildren<QWidget*>(UMainToolbar::kSeparatorLineName);
}

// What the toolbar shows, left to right and row by row: toolbar names, "ToolBarSeparator" for a line.
QStringList Shown()
{
    // Toolbars are direct children of the panel, while the lines sit one level deeper on a holder.
    // The two are gathered separately and then sorted together; the holder itself is no entry and
    // is left out.
    QList<QWidget*> shown;
    for (QObject* o : Panel()->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisibleTo(Panel()) && w->objectName() != UMainToolbar::kSeparatorHolderName) shown << w;
    // The separator lines lie on a widget over the whole panel: their places are the panel's.
    for (QWidget* line : Lines())
        if (line->isVisibleTo(Panel())) {
            EXPECT_EQ(line->parentWidget()->pos(), QPoint(0, 0));
            shown << line;
        }
    // Tops that are equal or exactly 2 pixels apart count as one row and are ordered by x; any
    // other pair is ordered by y. A line at y 5 beside a toolbar at y 3 is thus placed by x, while
    // a toolbar at y 30 comes after both.
    std::stable_sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) {
        return a->y() != b->y() && a->y() + 2 != b->y() && a->y() != b->y() + 2 ? a->y() < b->y() : a->x() < b->x();
    });
    QStringList names;
    // Lines get the name used in the layout file, so the result can be compared directly with
    // DefListToolbar().
    for (QWidget* w : shown) names << (w->objectName() == UMainToolbar::kSeparatorLineName ? kSeparator : w->objectName());
    return names;
}

QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// Joins the selected captions with commas, so a comparison with one caption also proves that
// nothing else is selected. No selection gives an empty text.
QString Selected(const QListWidget* list)
{
    QStringList items;
    for (QListWidgetItem* i : list->selectedItems()) items << i->text();
    return items.join(u',');
}

// Selects exactly the given captions, and the first match where a caption occurs more than once,
// as "Separator" does. A failed ASSERT leaves only this helper; the calling test goes on, with the
// failure recorded.
void Select(QListWidget* list, const QStringList& captions)
{
    list->clearSelection();
    for (const QString& c : captions) {
        const QList<QListWidgetItem*> found = list->findItems(c, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << c.toStdString();
        found.first()->setSelected(true);
    }
}

// visualItemRect() is relative to the visible part of the list and changes with scrolling. So the
// row is scrolled into view first, and the point holds only until the list next scrolls or
// changes.
QPoint At(QListWidget* list, int row)
{
    list->scrollToItem(list->item(row));
    return list->visualItemRect(list->item(row)).center();
}

// A point below the last item of the list.
QPoint Below(QListWidget* list)
{
    // Needs at least one item, as the point is measured from the last one: with its bottom at 400
    // the result is (5, 403). The case with an empty list passes a fixed point instead.
    list->scrollToBottom();
    return QPoint(5, list->visualItemRect(list->item(list->count() - 1)).bottom() + 3);
}

// The default layout's captions.
const QStringList kDefaultSelected = {
    "New",      "Separator", "Connection",      "Log Off Sessions", "Separator",           "Reopen",
    "Save",     "Separator", "Print",           "Separator",        "Execute",             "Break",
    "Commit",   "Rollback",  "Separator",       "Invalid Objects",  "Sessions",            "Find Database Objects",
    "Selection Comment", "Selection UnComment", "Explain Plan"};

// Starts each test without a layout file, so the default layout applies, and with start window 0,
// so that no child window opens.
class ToolbarLayout : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        QFile::remove(ToolbarFile());
        Prefs().Set(Pref::CBStartWindow, 0);
    }
    void TearDown() override
    {
        // Null when the test never opened the preferences or has freed the forms already. The two
        // files are removed after the base class's teardown, so that anything written during it
        // goes as well.
        if (FrmPreferences) FrmPreferences->hide();
        shelltest::TShellFixture::TearDown();
        QFile::remove(ToolbarFile());
        QFile::remove(UFrmPreferences::GetPreferencesFileName());
    }
    void StartQuiet()
    {
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        // Shown() goes by real positions, so the window has to be on screen before a test reads
        // them. nologon keeps the logon dialog from coming in between.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmMain));
    }
    // The preferences dialog shown (not modally) on its Toolbar page.
    TFrmPreferences* ShowPage()
    {
        // Makes the dialog at first use and returns the same one later. Calling show() on a dialog
        // that is still visible does nothing, so a test that wants the lists filled anew hides or
        // closes it first.
        TFrmPreferences* form = UFrmPreferences::Form();
        form->show();
        form->PanelPreferencesClick(form->PanelUIToolbar);
        return form;
    }

    testsupport::TScriptedUI Ui;
};

} // namespace

TEST_F(ToolbarLayout, WithoutAFileTheToolbarShowsTheDefault21EntriesWithFiveSeparators)
{
    StartQuiet();
    EXPECT_EQ(UMainToolbar::DefListToolbar().size(), 21);
    EXPECT_EQ(Shown(), UMainToolbar::DefListToolbar());
    EXPECT_EQ(Lines().size(), 5);
    // The preferences offer what is shown as selected, the rest sorted as available, never the
    // separator nor a shown button.
    TFrmPreferences* form = ShowPage();
    EXPECT_EQ(Items(form->LBSelectedButtons), kDefaultSelected);
    const QStringList available = Items(form->LBAvailableButtons);
    // 41 counts every possible entry, the separator included. The default's 21 entries less 5
    // separators are 16 buttons, so 41 - 16 - 1 = 24 remain available.
    EXPECT_EQ(available.size(), 41 - 16 - 1);
    QStringList sorted = available;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(available, sorted);
    for (const QString& caption : kDefaultSelected) EXPECT_FALSE(available.contains(caption)) << caption.toStdString();
    EXPECT_TRUE(available.contains(QStringLiteral("Notification")));
    // A caption names one toolbar: the lists are saved by caption.
    QStringList captions = available + kDefaultSelected;
    captions.removeAll(QStringLiteral("Separator"));
    // 24 available and 16 selected captions make 40. The set drops duplicates, so two toolbars
    // with one caption would give a smaller number.
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()).size(), 41 - 1);
    EXPECT_EQ(form->PCPreferences->currentWidget(), form->Page(QStringLiteral("TSUIToolbar")));
}

TEST_F(ToolbarLayout, AFileShowsWhatItCanOfItsNames)
{
    // The rows fix how the file is read. Spaces around a name are trimmed, blank lines and unknown
    // names are skipped, and a toolbar named twice appears once, while separators may repeat. A
    // lone CR ends a line just as LF and CR LF do. A file with unknown names only gives an empty
    // toolbar, not the default one.
    const struct {
        const char* What;
        QByteArray File;
        QStringList Shown;
        QStringList Selected;   // the preferences' list
    } cases[] = {
        {"blank lines, CR LF, spaces, an unknown name and a name twice",
         "ToolBarExecute\r\n\r\nToolBarNope\r\n  ToolBarCommit  \r\nToolBarExecute\r\n",
         {"ToolBarExecute", "ToolBarCommit"},
         {"Execute", "Commit"}},
        {"only unknown names", "ToolBarNope\nToolBarAlso\n", {}, {}},
        {"separators in a row", "ToolBarSeparator\nToolBarSeparator\rToolBarNew", {kSeparator, kSeparator, "ToolBarNew"},
         {"Separator", "Separator", "New"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        {
            // The inner block closes the file, which writes its contents out before the start
            // reads them.
            QFile f(ToolbarFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.File);
        }
        StartQuiet();
        EXPECT_EQ(Shown(), c.Shown);
        EXPECT_EQ(Items(ShowPage()->LBSelectedButtons), c.Selected);
        // The next round needs newly created forms to take up its own file.
        UProgram::FreeSharedForms();
    }
    // Two separators in a row: two lines 8 pixels apart, the first 3 pixels in.
    StartQuiet();
    const QList<QWidget*> lines = Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0)->x(), 3);
    EXPECT_EQ(lines.at(1)->x() - lines.at(0)->x(), 8);
    EXPECT_EQ(lines.at(0)->width(), 3);
    EXPECT_EQ(FrmMain->findChild<QWidget*>(QStringLiteral("ToolBarNew"))->x(), 16);
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(ToolbarLayout, ApplyWritesTheSelectedListAndRebuildsTheToolbarWithoutAnOldLine)
{
    StartQuiet();
    TFrmPreferences* form = ShowPage();
    // Builds the list up from empty, each step adding at the end. The file must then hold the
    // three entries in that order, by toolbar name and not by caption, with CR LF after the last
    // one too.
    form->btnToolbarAllItemsFromSelected->click();
    Select(form->LBAvailableButtons, {QStringLiteral("Execute")});
    form->btnToolbarItemToSelected->click();
    form->btnAddSeparator->click();
    Select(form->LBAvailableButtons, {QStringLiteral("Commit")});
    form->btnToolbarItemToSelected->click();
    form->tbApply->click();
    EXPECT_EQ(rtl::LoadTextFile(ToolbarFile()), QStringLiteral("ToolBarExecute\r\nToolBarSeparator\r\nToolBarCommit\r\n"));
    EXPECT_EQ(Shown(), QStringList({"ToolBarExecute", kSeparator, "ToolBarCommit"}));
    EXPECT_EQ(Lines().size(), 1);
    EXPECT_FALSE(form->bToolbarButtonsListChanged);
    // The next show offers what the toolbar now shows.
    form->hide();
    ShowPage();
    EXPECT_EQ(Items(form->LBSelectedButtons), QStringList({"Execute", "Separator", "Commit"}));
    // 41 entries less the two selected buttons and the separator leave 38.
    EXPECT_EQ(form->LBAvailableButtons->count(), 41 - 2 - 1);
}

TEST_F(ToolbarLayout, CloseWithoutApplyLeavesTheToolbarAndTheNextShowRefillsTheLists)
{
    StartQuiet();
    TFrmPreferences* form = ShowPage();
    form->btnToolbarAllItemsFromSelected->click();
    // The flag marks edits that are not applied yet: changing the lists sets it, and Apply or a
    // new show of the page clears it.
    EXPECT_TRUE(form->bToolbarButtonsListChanged);
    form->tbClose->click();
    EXPECT_EQ(Shown(), UMainToolbar::DefListToolbar());
    EXPECT_FALSE(QFile::exists(ToolbarFile()));
    ShowPage();
    EXPECT_EQ(Items(form->LBSelectedButtons), kDefaultSelected);
    EXPECT_FALSE(form->bToolbarButtonsListChanged);
}

TEST_F(ToolbarLayout, TheToolbarsMenuOpensTheToolbarPage)
{
    StartQuiet();
    QString page;
    // No count can be -1, so the check below fails if the dialog never opens.
    int selected = -1;
    // Runs while the dialog is up, inside trigger(), which is when the current page and the filled
    // list can be read.
    Ui.OnDialog([&](QDialog*) {
        page = FrmPreferences->PCPreferences->currentWidget()->objectName();
        selected = FrmPreferences->LBSelectedButtons->count();
    });
    for (QAction* a : FrmMain->PMtbarMain->actions())
        if (a->objectName() == QLatin1String("NPMtabrMainCustomize")) a->trigger();
    EXPECT_EQ(page, QStringLiteral("TSUIToolbar"));
    EXPECT_EQ(selected, 21);
}

TEST_F(ToolbarLayout, TheListsEditAsTheButtonsDragsAndSearchesSay)
{
    StartQuiet();
    TFrmPreferences* form = ShowPage();
    QListWidget* available = form->LBAvailableButtons;
    QListWidget* selected = form->LBSelectedButtons;
    const int availableAtStart = available->count();
    QString dragged;   // the caption a drag took
    // Tall enough that no list scrolls: a press's place then names the same item at the drop.
    selected->setMinimumHeight(60 * 26);
    // Room for 60 rows of 26 pixels. The longest list in these cases has 21 + 24 = 45 entries.
    available->setMinimumHeight(60 * 26);
    form->resize(form->width(), 1800);
    // The new sizes take effect when the pending events are handled, and the points from At() and
    // Below() depend on them.
    QApplication::processEvents();
    const struct {
        const char* What;
        std::function<void()> Edit;
        std::function<void()> Check;
    } cases[] = {
        {"> with several selected",
         [&] {
             Select(available, {QStringLiteral("Goto line"), QStringLiteral("Clear")});
             form->btnToolbarItemToSelected->click();
         },
         [&] {
             // The items arrive in the order of the available list, not in the order they were
             // selected: "Goto line" was selected first but comes second. mid(21) skips the 21
             // default entries.
             EXPECT_EQ(Items(selected).mid(21), QStringList({"Clear", "Goto line"}));
             EXPECT_EQ(available->count(), availableAtStart - 2);
         }},
        {"< with a separator",
         [&] {
             Select(selected, {QStringLiteral("Separator"), QStringLiteral("Execute")});
             form->btnToolbarItemFromSelected->click();
         },
         [&] {
             // Both entries leave the list, 21 - 2 = 19, but only Execute returns to the available
             // one. The separator just disappears, so four of five remain.
             EXPECT_EQ(selected->count(), 19);
             EXPECT_EQ(Items(selected).count(QStringLiteral("Separator")), 4);
             EXPECT_TRUE(Items(available).contains(QStringLiteral("Execute")));
             EXPECT_FALSE(Items(available).contains(QStringLiteral("Separator")));
         }},
        {">>", [&] { form->btnToolbarAllItemsToSelected->click(); },
         [&] {
             EXPECT_EQ(available->count(), 0);
             EXPECT_EQ(selected->count(), 21 + availableAtStart);
         }},
        {"<<", [&] { form->btnToolbarAllItemsFromSelected->click(); },
         [&] {
             EXPECT_EQ(selected->count(), 0);
             // Of the 21 entries the 5 separators are dropped, and the 16 buttons join the
             // available list.
             EXPECT_EQ(available->count(), availableAtStart + 16);
         }},
        {"Add Separator", [&] { form->btnAddSeparator->click(); },
         [&] {
             EXPECT_EQ(Items(selected).last(), QStringLiteral("Separator"));
             // Rows count from 0, so 21 is the new separator after the 21 default entries.
             EXPECT_EQ(selected->currentRow(), 21);
         }},
        {"a separator dragged back",
         [&] {
             // The handlers are called directly in place of a real drag.
             // LBSelectedButtonsMouseDown takes the source list and the point pressed;
             // LBSelectedButtonsDragDrop takes the target, the source and the point in the target.
             form->LBSelectedButtonsMouseDown(selected, At(selected, 1));
             form->LBSelectedButtonsDragDrop(available, selected, At(available, 0));
         },
         [&] {
             EXPECT_EQ(Items(selected).mid(0, 2), QStringList({"New", "Connection"}));
             EXPECT_EQ(available->count(), availableAtStart);
         }},
        {"dropped below the last selected item",
         [&] {
             dragged = available->item(3)->text();
             form->LBSelectedButtonsMouseDown(available, At(available, 3));
             form->LBSelectedButtonsDragDrop(selected, available, Below(selected));
         },
         [&] {
             EXPECT_EQ(selected->count(), 22);
             EXPECT_EQ(Items(selected).last(), dragged);
             EXPECT_FALSE(Items(available).contains(dragged));
         }},
        {"dropped onto an item of the other list",
         [&] {
             dragged = available->item(0)->text();
             form->LBSelectedButtonsMouseDown(available, At(available, 0));
             // Row 2 is "Connection". An entry from the other list goes in before the item it is
             // dropped on, so it lands between the separator and "Connection".
             form->LBSelectedButtonsDragDrop(selected, available, At(selected, 2));
         },
         [&] { EXPECT_EQ(Items(selected).mid(1, 3), QStringList({"Separator", dragged, "Connection"})); }},
        {"dropped onto an empty list",
         [&] {
             form->btnToolbarAllItemsFromSelected->click();
             // Emptying the list has set the flag already. It is cleared so that the check after
             // the case proves that the drop sets it.
             form->bToolbarButtonsListChanged = false;
             dragged = available->item(available->count() - 1)->text();
             form->LBSelectedButtonsMouseDown(available, At(available, available->count() - 1));
             form->LBSelectedButtonsDragDrop(selected, available, QPoint(5, 5));
         },
         [&] { EXPECT_EQ(Items(selected), QStringList{dragged}); }},
        {"moved within the list",
         [&] {
             form->LBSelectedButtonsMouseDown(selected, At(selected, 0));
             // Within one list the entry takes over the row it is dropped on. Removing "New" from
             // row 0 moves "Connection" from row 2 to row 1, and "New" then goes in at row 2,
             // after it.
             form->LBSelectedButtonsDragDrop(selected, selected, At(selected, 2));
         },
         [&] { EXPECT_EQ(Items(selected).mid(0, 3), QStringList({"Separator", "Connection", "New"})); }},
        {"moved below the last item of its list",
         [&] {
             form->LBSelectedButtonsMouseDown(selected, At(selected, 0));
             form->LBSelectedButtonsDragDrop(selected, selected, Below(selected));
         },
         [&] {
             EXPECT_EQ(Items(selected).mid(19), QStringList({"Explain Plan", "New"}));
             EXPECT_EQ(selected->count(), 21);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        form->PanelPreferencesClick(form->PanelUIToolbar);
        // Refills both lists from the toolbar, which no case changes because none applies its
        // edits. So each case starts from the default lists whatever the one before did.
        UMainToolbar::PaintPreferencesToolbarListBoxs();
        form->bToolbarButtonsListChanged = false;
        c.Edit();
        c.Check();
        EXPECT_TRUE(form->bToolbarButtonsListChanged);
    }
    // The available list keeps its order: a drag within it is refused, every other accepted.
    EXPECT_FALSE(form->LBSelectedButtonsDragOver(available, available));
    EXPECT_TRUE(form->LBSelectedButtonsDragOver(selected, available));
    EXPECT_TRUE(form->LBSelectedButtonsDragOver(available, selected));
    EXPECT_TRUE(form->LBSelectedButtonsDragOver(selected, selected));
    // A source that is neither of the two lists is refused as well.
    EXPECT_FALSE(form->LBSelectedButtonsDragOver(selected, FrmMain));
}

TEST_F(ToolbarLayout, EnterInASearchFieldWalksToTheNextMatchAndWraps)
{
    StartQuiet();
    TFrmPreferences* form = ShowPage();
    QLineEdit* search = form->EToolbarSelectedButtonsSearch;
    search->setText(QStringLiteral("sel"));
    QStringList walk;
    // Two captions match, whatever their case, so the third Return has to come back to the first.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(search, Qt::Key_Return);
        walk << Selected(form->LBSelectedButtons);
    }
    EXPECT_EQ(walk, QStringList({"Selection Comment", "Selection UnComment", "Selection Comment"}));
    // Nothing found: nothing stays selected.
    search->setText(QStringLiteral("no such button"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(form->LBSelectedButtons->selectedItems().isEmpty());
    // The available list the same way.
    form->EToolbarAvailableButtonsSearch->setText(QStringLiteral("selection"));
    QTest::keyClick(form->EToolbarAvailableButtonsSearch, Qt::Key_Return);
    // "Selection Comment" and "Selection UnComment" are on the toolbar by default and so not in
    // this list, which makes "Selection Indent" its first match.
    EXPECT_EQ(Selected(form->LBAvailableButtons), QStringLiteral("Selection Indent"));
}
