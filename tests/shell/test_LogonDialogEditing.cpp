// The logon dialog's grid and edit panel: Test in every mode, the logon of a
// row without password, the save question, the colour box, the filtered save,
// the tool bar, the grid's grouping, search panel and kept layout; the docked
// connection list's menu tick.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>

#include "LogonDialogFixture.h"
#include "core/UFrmConnList.h"
#include "core/UFunc.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ColorBox.h"
#include "shell/UFrmMain.h"

using namespace logontest;

namespace {

class LogonDialogEditing : public LogonDialog {
protected:
    // A saved row as the edit panel makes it.
    void AddRow(const QString& user, const QString& password, const QString& type = QString())
    {
        FrmConnections->TBNewConnectionClick();
        FrmConnections->EUsername->setText(user);
        FrmConnections->EPassword->setText(password);
        // The tick follows the password: a row added with an empty one is saved as a row without a
        // password, which the ORA-01005 test relies on.
        FrmConnections->CBSavePassword->setChecked(!password.isEmpty());
        FrmConnections->CBDataBaseList->setCurrentText(kServer);
        FrmConnections->CBType->setCurrentText(type);
        FrmConnections->BtnConnSave->click();
    }
    db::TMemTableEh* T() const { return FrmConnections->MT_Connections; }
    QStringList SavedUsers() const
    {
        // What the file holds, read into a table of its own.
        TSavedConnections fresh;
        // Reading through a separate object shows what is really in the file, untouched by the
        // form's filter, and leaves the form's current row where it is.
        fresh.LoadMT();
        QStringList users;
        for (fresh.MT_Connections->First(); !fresh.MT_Connections->Eof(); fresh.MT_Connections->Next())
            users << fresh.MT_Connections->FieldByName("username")->AsString();
        // Sorted, so the expected lists do not depend on the order of the rows in the file.
        users.sort();
        return users;
    }
};

TEST_F(LogonDialogEditing, TestConnectsInEveryModeFromTheRowAndFromTheTypedFields)
{
    AddRow("scott", "tiger");
    // The order must match the entries of the mode list, because the same index i picks the list
    // entry and the expected value.
    const dac::TConnectMode modes[] = {dac::cmNormal, dac::cmSysDBA,    dac::cmSysOper, dac::cmSysASM,
                                       dac::cmSysBackup, dac::cmSysDG, dac::cmSysKM};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // The texts are compared as whole lists, so the messages of the pass before have to go
        // first.
        ui.Messages.clear();
        // The typed fields with the mode chosen in the list.
        FrmConnections->ClearAllFields();
        FrmConnections->EUsername->setText("scott");
        FrmConnections->EPassword->setText("tiger");
        FrmConnections->CBDataBaseList->setCurrentText(kServer);
        FrmConnections->CBConnectMode->setCurrentIndex(i);
        // With the fields filled in, the link tests them and not the saved row, although that row
        // is still the current one.
        QTest::mouseClick(FrmConnections->LTest, Qt::LeftButton);
        // The mode can still be read from the background session after the test has disconnected
        // it, which the last check of this half confirms.
        EXPECT_EQ(DM->OraSessionMainDop->ConnectMode(), modes[i]);
        EXPECT_EQ(ui.Texts("information"), QStringList{"scott@" + kServer + "\nSuccessfully connected!"});
        EXPECT_FALSE(DM->OraSessionMainDop->Connected());

        // The saved row with its stored mode, from the grid's menu.
        T()->Edit();
        // The row stores the mode as the list's text, for example "as Normal" for index 0, so the
        // test takes the text from the list itself.
        T()->FieldByName("mode")->SetAsString(FrmConnections->CBConnectMode->itemText(i));
        T()->Post();
        // Emptied so that the mode can come from nowhere but the row.
        FrmConnections->ClearAllFields();
        ui.Messages.clear();
        FrmConnections->miTest->trigger();
        EXPECT_EQ(DM->OraSessionMainDop->ConnectMode(), modes[i]);
        EXPECT_EQ(ui.Texts("information").size(), 1);
        EXPECT_FALSE(DM->OraSessionMainDop->Connected());
    }
    // The link with empty fields tests the row; a row the server refuses is reported.
    T()->Edit();
    // Coded like a saved password, so that the refusal comes from the wrong password and not from
    // an unreadable one.
    T()->FieldByName("password")->SetAsString(UFunc::CodePassw("lion"));
    T()->Post();
    ui.Messages.clear();
    QTest::mouseClick(FrmConnections->LTest, Qt::LeftButton);
    ASSERT_EQ(ui.Texts("errorwindow").size(), 1);
    EXPECT_TRUE(ui.Texts("errorwindow")[0].startsWith("scott@" + kServer + "\nORA-01017"));
    EXPECT_FALSE(DM->OraSessionMainDop->Connected());
    EXPECT_FALSE(DM->OraSessionMain->Connected());
}

TEST_F(LogonDialogEditing, ARowWithoutPasswordThatTheServerRefusesOpensItsEditorAtThePassword)
{
    AddRow("scott", QString());
    ASSERT_TRUE(T()->FieldByName("password")->AsString().isEmpty());
    FrmConnections->ClearAllFields();
    // Filled in by the handler and checked after the dialog has closed, because by then the editor
    // is shut and its state can no longer be read.
    bool passwordFocused = false, editorShown = false;
    ui.OnDialog([&](QDialog* d) {
        EXPECT_EQ(d, FrmConnections);
        // The password prompt is left empty: the server answers ORA-01005.
        ui.OnDialog([](QDialog* prompt) { prompt->accept(); });
        FrmConnections->ConnectByGridRow();
        editorShown = FrmConnections->SBConnAddProps->isVisible();
        // Asks the form for its own focus widget, which Qt keeps even while the window is not
        // active, so the check does not depend on the desktop's focus.
        passwordFocused = FrmConnections->focusWidget() == FrmConnections->EPassword;
        EXPECT_TRUE(d->isVisible());
        // The editor is closed first and the dialog after it; reject() ends the modal loop, so
        // that ShowLogonDialog can return.
        FrmConnections->BtnConnCancel->click();
        d->reject();
    });
    FrmConnections->ShowLogonDialog();
    EXPECT_FALSE(DM->OraSessionMain->Connected());
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(passwordFocused);
    ASSERT_EQ(ui.Texts("errorwindow").size(), 1);
    EXPECT_TRUE(ui.Texts("errorwindow")[0].startsWith("ORA-01005"));
    EXPECT_EQ(FrmConnections->EUsername->text(), "scott") << "the editor shows the row";
}

TEST_F(LogonDialogEditing, ASaveWhileTheGridIsFilteredKeepsEveryRow)
{
    AddRow("scott", "tiger");
    AddRow("adams", "wood");
    AddRow("blake", "fire");
    // Lets one row of three through, so the table counts 1 while the other two are still in it.
    T()->OnFilterRecord = [](db::TDataSet* t, bool& accept) { accept = t->FieldByName("username")->AsString() == "adams"; };
    T()->SetFiltered(true);
    ASSERT_EQ(T()->RecordCount(), 1);
    FrmConnections->TBEditConnectionClick();
    FrmConnections->EConnectionNote->setText("edited while filtered");
    FrmConnections->BtnConnSave->click();
    // The file must hold all three names: a save that walked the filtered view would write adams
    // alone and lose the other two.
    EXPECT_EQ(SavedUsers(), (QStringList{"adams", "blake", "scott"}));
    T()->SetFiltered(false);
    T()->OnFilterRecord = nullptr;
}

TEST_F(LogonDialogEditing, LeavingARowStillBeingEditedAsksSave)
{
    AddRow("scott", "tiger");
    AddRow("adams", "wood");
    T()->First();
    // Remembered rather than assumed, because the table's sort order decides which of the two rows
    // comes first.
    const QString first = T()->FieldByName("username")->AsString();
    // No is tried before Yes: it must leave the note empty, so the second pass starts from an
    // unchanged row.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        T()->First();
        T()->Edit();
        T()->FieldByName("note")->SetAsString("changed");
        ui.Answer(yes ? vcl::IDYES : vcl::IDNO);
        // Moving away is what raises the question. Yes posts the changed note, No throws it away,
        // and the move goes on in both cases.
        T()->Next();
        EXPECT_EQ(ui.Texts("question").last(), "Save?");
        T()->First();
        EXPECT_EQ(T()->FieldByName("username")->AsString(), first);
        EXPECT_EQ(T()->FieldByName("note")->AsString(), yes ? "changed" : "");
    }
    // Both answers have been used up, so the question was really asked in each pass.
    EXPECT_EQ(ui.PendingAnswers(), 0);
    // Moving through rows that are not being edited asks nothing.
    const int asked = ui.Texts("question").size();
    T()->Last();
    T()->First();
    EXPECT_EQ(ui.Texts("question").size(), asked);
}

TEST_F(LogonDialogEditing, TheColourBoxStoresTheRowColourAndTheGridPaintsTheRowWithIt)
{
    FrmConnections->show();
    vcl::TColorBox* box = FrmConnections->ColorBox1;
    FrmConnections->TBNewConnectionClick();
    EXPECT_FALSE(box->HasColor()) << "a new row has no colour";
    FrmConnections->EUsername->setText("scott");
    box->SetSelected(vcl::clRed);
    FrmConnections->BtnConnSave->click();
    // The colour is stored as a plain number, and the grid reads it back from the row to paint the
    // background of the cells.
    EXPECT_EQ(T()->FieldByName("RowColor")->AsInteger(), int(vcl::clRed));
    grid::TDBGridEh* g = FrmConnections->DBGridConnections;
    const QModelIndex cell = g->model()->index(0, g->ModelColumnOf(g->FindFieldColumn("username")));
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));

    // Editing shows the colour; a custom one is asked for; the table takes it at once.
    FrmConnections->TBEditConnectionClick();
    EXPECT_TRUE(box->HasColor());
    EXPECT_EQ(box->Selected(), vcl::clRed);
    // The table is put into edit state so that the box can write the colour into the field at
    // once, without the Save button; the Cancel below takes that change back.
    T()->Edit();
    ui.AnswerColor(0x123456);
    box->setCurrentIndex(box->findText("Custom..."));
    // Setting the index in code does not send activated, which Qt reserves for a choice by the
    // user, so the test sends it itself to open the colour question.
    emit box->activated(box->currentIndex());
    EXPECT_EQ(box->Selected(), 0x123456);
    EXPECT_EQ(T()->FieldByName("RowColor")->AsInteger(), 0x123456);
    T()->Cancel();
    // None clears the stored colour.
    box->SetNone();
    FrmConnections->BtnConnSave->click();
    // No colour is stored as null and not as a number, which would be a colour of its own; the
    // grid then stops painting the row.
    EXPECT_TRUE(T()->FieldByName("RowColor")->IsNull());
    EXPECT_FALSE(cell.data(Qt::BackgroundRole).value<QColor>() == QColor(Qt::red));
    FrmConnections->ClearAllFields();
    EXPECT_FALSE(box->HasColor());
    FrmConnections->hide();
}

TEST_F(LogonDialogEditing, TheToolBarEditsRowsAndHidesWithTheGrid)
{
    FrmConnections->show();
    QToolBar* bar = FrmConnections->findChild<QToolBar*>("TBConnBtns");
    ASSERT_TRUE(bar);
    QStringList names;
    for (QAction* a : bar->actions()) names << a->objectName() + "=" + a->text();
    // Name and caption are compared together, which fixes the order of the buttons as well.
    EXPECT_EQ(names, (QStringList{"TBNewConnection=New connection", "TBEditConnection=Edit connection",
                                  "TBDelConnection=Delete connection", "TBeditNewConnection=Edit New connection"}));
    FrmConnections->TBNewConnection->trigger();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(FrmConnections->SBConnAddProps->isVisible());
    FrmConnections->BtnConnCancel->click();
    EXPECT_TRUE(bar->isVisible());
    // "Edit New" makes a new row from the fields as they are.
    FrmConnections->EUsername->setText("adams");
    FrmConnections->TBeditNewConnection->trigger();
    EXPECT_EQ(FrmConnections->EUsername->text(), "adams");
    FrmConnections->BtnConnSave->click();
    EXPECT_EQ(T()->RecordCount(), 1);
    ui.Answer(vcl::IDYES);
    FrmConnections->TBDelConnection->trigger();
    EXPECT_EQ(T()->RecordCount(), 0);
    // With no row left there is nothing to edit, so a message is expected instead of an open
    // editor.
    FrmConnections->TBEditConnection->trigger();
    EXPECT_EQ(ui.Texts("errorwindow"), QStringList{"Connection list is empty."});
    FrmConnections->hide();
}

TEST_F(LogonDialogEditing, ThePreferenceChoosesTheDirectPage)
{
    Prefs().Set(Pref::CBDirectMode, true);
    FrmConnections->LoadPreferences();
    EXPECT_TRUE(FrmConnections->CBDirectMode->isChecked());
    // Pages made after the preference was read open on the page it chose.
    FrmConnections->CreateLogonPages();
    EXPECT_EQ(FrmConnections->NotebookConnectionMode->currentWidget()->objectName(), "Direct");
    // The pages already exist here, so the changed preference has to switch the page in view
    // instead of waiting for new pages.
    Prefs().Set(Pref::CBDirectMode, false);
    FrmConnections->LoadPreferences();
    EXPECT_FALSE(FrmConnections->CBDirectMode->isChecked());
    EXPECT_EQ(FrmConnections->NotebookConnectionMode->currentWidget()->objectName(), "TNS");
}

TEST_F(LogonDialogEditing, TheGridGroupsByTypeSearchesAndKeepsItsLayout)
{
    // The types are added out of order, with Test on both sides of Production, so the two groups
    // can only come from sorting and merging.
    AddRow("scott", "tiger", "Test");
    AddRow("adams", "wood", "Production");
    AddRow("blake", "fire", "Test");
    FrmConnections->show();
    grid::TDBGridEh* g = FrmConnections->DBGridConnections;
    grid::TGridDataGroupingEh& groups = g->DataGrouping();
    EXPECT_TRUE(groups.GroupPanelVisible());
    ASSERT_EQ(groups.Groups().size(), 2u);
    EXPECT_EQ(groups.Groups()[0].Text, "Type: Production");
    EXPECT_EQ(groups.Groups()[1].Text, "Type: Test");
    // Both scott and blake are of type Test, although another row was added between them.
    EXPECT_EQ(groups.Groups()[1].RowCount, 2);
    EXPECT_TRUE(groups.GroupExpanded(1));
    // A sort marker sorts inside the groups.
    const int userColumn = g->ModelColumnOf(g->FindFieldColumn("username"));
    // Stands for a click on the column title: the first click sorts upwards, the second turns the
    // order round.
    emit g->horizontalHeader()->sectionClicked(userColumn);   // ascending
    emit g->horizontalHeader()->sectionClicked(userColumn);   // descending
    QStringList order;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        order << g->model()->index(r, g->ModelColumnOf(g->FindFieldColumn("username"))).data().toString();
    // The groups keep their own order, so adams of Production stays first; within Test the
    // descending sort puts scott before blake.
    EXPECT_EQ(order, (QStringList{"adams", "scott", "blake"}));

    // The search panel finds a row.
    EXPECT_TRUE(g->SearchPanel().Visible());
    // The search ignores letter case and makes the found row the current one; the steps below work
    // on that row.
    g->SearchPanel().SetSearchText("BLA");
    EXPECT_EQ(T()->FieldByName("username")->AsString(), "blake");
    g->SearchPanel().SetSearchText(QString());

    // Last Connection in the short date and time formats.
    FrmConnections->AddConnectionInfo(T()->FieldByName("ID")->AsInteger());
    const QDateTime when = T()->FieldByName("LastConnection")->AsDateTime();
    // Record numbers start at 1 and model rows at 0, so record 3 is row 2.
    const int row = T()->RecNo() - 1;
    const QString shown = g->model()->index(row, g->ModelColumnOf(g->FindFieldColumn("LastConnection"))).data().toString();
    EXPECT_EQ(shown, when.toString(rtl::DelphiToQtDateFormat(rtl::FormatSettings().ShortDateFormat + " "
                                                             + rtl::FormatSettings().ShortTimeFormat)));

    // Closing keeps the layout in PropStorage.ini; the next show brings it back.
    g->FindFieldColumn("note")->SetWidth(211);
    FrmConnections->hide();
    const rtl::TIniFile ini(FrmMain->IniPropStorageEh.IniFileName);
    EXPECT_TRUE(ini.SectionExists("FrmConnections.DBGridConnections"));
    // The live width and sort mark are changed while the form is hidden, so 211 and the descending
    // order can only come back from the kept layout.
    g->FindFieldColumn("note")->SetWidth(50);
    g->ClearSortMarks();
    FrmConnections->show();
    EXPECT_EQ(g->FindFieldColumn("note")->Width(), 211);
    EXPECT_EQ(g->SortMarkedColumnsOrder(), "username DESC");
    FrmConnections->hide();
}

TEST_F(LogonDialogEditing, RowsLoadedBeforeTheFirstShowKeepTheGridsOrderAndShowInTheGridMadeThen)
{
    // Rows in the file, read as the main window's connection commands read them.
    {
        // A separate object in its own block, so it is gone before the form loads the file it has
        // written.
        TSavedConnections file;
        file.LoadMT();
        // Sorted by type the users come out as adams, blake, scott, which differs from the order
        // they are added in, so an unsorted table would be noticed.
        const char* const rows[][2] = {{"scott", "Test"}, {"adams", "Development"}, {"blake", "Production"}};
        for (const auto& r : rows) {
            file.MT_Connections->Append();
            file.MT_Connections->FieldByName("username")->SetAsString(r[0]);
            file.MT_Connections->FieldByName("database")->SetAsString(kServer);
            file.MT_Connections->FieldByName("type")->SetAsString(r[1]);
            file.MT_Connections->Post();
        }
        file.SaveMT();
    }
    FrmConnections->LoadMT();
    // The grid is made with the first show, so until then the table has to bring the rows into the
    // right order without it.
    ASSERT_FALSE(FrmConnections->findChild<grid::TDBGridEh*>("DBGridConnections"));
    // Walks the table itself and leaves it at its end, so code that needs a certain row has to
    // locate it afterwards.
    auto users = [this] {
        QStringList u;
        for (T()->First(); !T()->Eof(); T()->Next()) u << T()->FieldByName("username")->AsString();
        return u;
    };
    EXPECT_EQ(users(), (QStringList{"adams", "blake", "scott"})) << "grouped by type before the grid exists";

    // A typed logon saved before the first show has the edit panel's empty values.
    FrmConnections->SetChooseType(ctChoose);
    FrmConnections->EUsername->setText("king/crown@" + kServer);
    FrmConnections->bConnect->click();
    FrmConnections->SetChooseType(ctConnect);
    ASSERT_TRUE(T()->Locate("username", "king"));
    // The type is null, while the note reads as an empty string; the colour is null too, and the
    // protection level is 0.
    EXPECT_TRUE(T()->FieldByName("type")->IsNull());
    EXPECT_EQ(T()->FieldByName("note")->AsString(), "");
    EXPECT_TRUE(T()->FieldByName("RowColor")->IsNull());
    EXPECT_EQ(T()->FieldByName("ProtectDropCommand")->AsInteger(), 0);
    EXPECT_EQ(SavedUsers(), (QStringList{"adams", "blake", "king", "scott"}));

    FrmConnections->show();
    grid::TDBGridEh* g = FrmConnections->DBGridConnections;
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->isVisible());
    EXPECT_TRUE(FrmConnections->TBConnBtns->isVisible());
    EXPECT_FALSE(FrmConnections->SBConnAddProps->isVisible());
    // The grid works on the form's own table and not on a copy, so the rows loaded earlier appear
    // without another load.
    EXPECT_EQ(g->DataSource()->DataSet(), T());
    QStringList shown;
    const int userColumn = g->ModelColumnOf(g->FindFieldColumn("username"));
    for (int r = 0; r < g->model()->rowCount(); ++r) shown << g->model()->index(r, userColumn).data().toString();
    // The row without a type forms a group ahead of the named ones, so king comes first; with
    // Development, Production and Test that makes four groups.
    EXPECT_EQ(shown, (QStringList{"king", "adams", "blake", "scott"}));
    EXPECT_EQ(g->DataGrouping().Groups().size(), 4u);
    FrmConnections->hide();
}

TEST_F(LogonDialogEditing, TheConnectionPanelDocksAndItsMenuItemFollowsIt)
{
    ASSERT_TRUE(FrmMain->NConnections);
    EXPECT_EQ(FrmMain->dockWidgetArea(FrmConnList), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(FrmConnList->isVisible());
    EXPECT_FALSE(FrmMain->NConnections->isChecked());
    FrmMain->NConnections->trigger();
    EXPECT_TRUE(FrmConnList->isVisible());
    EXPECT_TRUE(FrmMain->NConnections->isChecked());
    // Closed by its own button and not by the menu, so the tick has to follow the panel's
    // visibility and not just the menu's own clicks.
    FrmConnList->close();
    EXPECT_FALSE(FrmMain->NConnections->isChecked());
    FrmConnList->show();
    EXPECT_TRUE(FrmMain->NConnections->isChecked());
    // The same item hides the panel again when it is visible, so one trigger turns it on and the
    // next one off.
    FrmMain->NConnections->trigger();
    EXPECT_FALSE(FrmConnList->isVisible());
}

} // namespace
