// The result page's export and copy commands through the export settings dialog, the
// files read back by other programs' readers (Python's csv module, xmllint).

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/IniFiles.h"
#include <QScopeGuard>
#include <QRegularExpression>
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExport.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmGridExportSettings.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Sanitizers.h"
#include "support/Waiting.h"

namespace {

class ResultExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("resexport"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        // No backup at Execute, so no restore question comes while a dialog is answered.
        Prefs().Set(Pref::CBBackupSaveOnExecute, false);
        FrmMain->show();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        for (const char* sql : {"create table EMP (ID number primary key, \"Name\" varchar2(30), \"x y\" number)",
                                "insert into EMP values (1, 'a;b,\"c\"', 10)",
                                "insert into EMP values (2, 'two' || chr(10) || 'lines', null)",
                                "insert into EMP values (3, 'O''Neil & <x>', 3.5)"})
            DM->OraSessionMain->ExecSQL(QString::fromUtf8(sql));
        DM->OraSessionMain->Commit();
        W = testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction);
        ASSERT_NE(W, nullptr);
        W->SMSQLWin->SetText(QStringLiteral("select * from EMP order by ID"));
        FrmMain->actExecute->trigger();
        Page = W->FrmQuerySelectResult;
        ASSERT_NE(Page, nullptr);
    }
    void TearDown() override { testsupport::DestroyShellForms(Name); }

    // Answers the settings dialog: the choices, then OK.
    void Answer(std::function<void(TFrmGridExportSettings*)> choose)
    {
        Ui.OnDialog([choose](QDialog* d) {
            auto* s = qobject_cast<TFrmGridExportSettings*>(d);
            ASSERT_NE(s, nullptr);
            choose(s);
            s->btnOK->click();
        });
    }
    static QString Python(const QString& script, const QString& file)
    {
        QProcess p;
        // The Debian interpreter, whose readers tools/install-deps installs.
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    TFrmSQLWindow* W = nullptr;
    TFrmQuerySelectResult* Page = nullptr;
};

} // namespace

TEST_F(ResultExportTest, CsvForEachSeparatorAndQuoteReadsBackWithPythonsCsvModule)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    const struct { int Sep; QString Typed; int Quote; const char* PySep; const char* PyQuote; } cases[] = {
        {0, {}, 0, ";", "\""}, {1, {}, 1, ",", "\""}, {4, {}, 2, "\t", "'"}, {-1, QStringLiteral("|"), 0, "|", "\""},
        {-1, QString(), 0, ";", "\""},
    };
    for (const auto& c : cases) {
        Answer([&](TFrmGridExportSettings* s) {
            EXPECT_TRUE(s->PCTypes->isVisible());
            EXPECT_EQ(s->PCTypes->currentWidget(), s->TSCSV);
            s->RBToTempFile->setChecked(true);
            s->RBExportFetched->setChecked(true);
            if (c.Sep >= 0) s->CBSeparatorCSV->setCurrentIndex(c.Sep);
            else s->CBSeparatorCSV->setEditText(c.Typed);
            s->CBQuoteCharCSV->setCurrentIndex(c.Quote);
        });
        Ui.OpenedUrls.clear();
        Page->SaveSelectedInGridInto(etCSVIg);
        ASSERT_EQ(Ui.OpenedUrls.size(), 1);
        const QString file = Ui.OpenedUrls.front().toLocalFile();
        EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral("^temp_[0-9A-F]{32}\\.csv$"))))
            << file.toStdString();
        EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(QDir::tempPath()).absolutePath());
        const QString rows = Python(QStringLiteral("import csv,sys\n"
                                                   "print(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), "
                                                   "delimiter='%1', quotechar='%2')))")
                                        .arg(QString::fromUtf8(c.PySep == QStringLiteral("\t") ? "\\t" : c.PySep),
                                             QString::fromUtf8(c.PyQuote == QStringLiteral("'") ? "\\'" : c.PyQuote)),
                                    file);
        EXPECT_EQ(rows.trimmed(), QStringLiteral("[['ID', 'Name', 'x y'], ['1', 'a;b,\"c\"', '10'], ['2', 'two\\nlines', ''], "
                                                 "['3', \"O'Neil & <x>\", '3.5']]"))
            << c.PySep;
        QFile::remove(file);
    }
}

TEST_F(ResultExportTest, SqlToTheClipboardAndToAChosenFileWhichIsOpened)
{
    Answer([](TFrmGridExportSettings* s) {
        EXPECT_EQ(s->PCTypes->currentWidget(), s->TSSQL);
        EXPECT_FALSE(s->CBUnique->isVisible());
        s->RBToBuffer->setChecked(true);
        s->RBExportAll->setChecked(true);
        EXPECT_EQ(s->ETableName->text(), QStringLiteral("EMP"));
        s->CBHints->setEditText(QStringLiteral("append"));
        s->CBCommitEveryRows->setChecked(false);
    });
    Ui.OpenedUrls.clear();
    Page->SaveSelectedInGridInto(etSQL_InsertIg);
    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("insert /*+ append */ into EMP (ID, \"Name\", \"x y\")\r\nvalues (1, 'a;b,\"c\"', 10);")))
        << text.toStdString();

    // Update with a key list whose second name the grid lacks: the remaining key serves.
    const QString file = Folder.filePath(QStringLiteral("out.sql"));
    Answer([](TFrmGridExportSettings* s) {
        EXPECT_TRUE(s->CBUnique->isVisible());
        s->RBToFile->setChecked(true);
        s->RBExportAll->setChecked(true);
        s->ETableName->setText(QStringLiteral("EMP"));
        s->CBUnique->setEditText(QStringLiteral(" ID , GONE"));
    });
    Ui.AnswerFile(file);
    Page->SaveSelectedInGridInto(etSQL_UpdateIg);
    ASSERT_EQ(Ui.OpenedUrls.size(), 1);
    EXPECT_EQ(Ui.OpenedUrls.front().toLocalFile(), file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("where\r\n  ID = 3;")));
}

TEST_F(ResultExportTest, KeyKindWithoutTheMainSessionAndAClosedResult)
{
    DM->OraSessionMain->Disconnect();
    Page->SaveSelectedInGridInto(etSQL_MergeIg);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).value(0), QStringLiteral("You haven't connected to database"));
    Page->SmartQuery->Close();
    Page->SaveSelectedInGridInto(etCSVIg);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).value(1), QStringLiteral("Dataset is empty."));
}

TEST_F(ResultExportTest, XmlReadsBackWithXmllintAndItsNamesAreValid)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    const QString file = Folder.filePath(QStringLiteral("out.xml"));
    Answer([](TFrmGridExportSettings* s) {
        EXPECT_FALSE(s->PCTypes->isVisible());
        s->RBToFile->setChecked(true);
        s->RBExportAll->setChecked(true);
        s->CBUnicode->setChecked(true);
    });
    Ui.AnswerFile(file);
    Page->SaveSelectedInGridInto(etXMLIg);
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/Root/Item[3]/Name)"), file});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("O'Neil & <x>"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == QByteArray("\xFF\xFE", 2));
}

TEST_F(ResultExportTest, DbfReadsBackWithDbfread)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    const QString file = Folder.filePath(QStringLiteral("out.dbf"));
    Answer([](TFrmGridExportSettings* s) {
        EXPECT_FALSE(s->PanelTarget->isVisible());
        s->RBExportAll->setChecked(true);
    });
    Ui.AnswerFile(file);
    Ui.OpenedUrls.clear();
    Page->SaveSelectedInGridInto(etDBFIg);
    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
    const QString rows = Python(QStringLiteral("import dbfread,sys\n"
                                               "t=dbfread.DBF(sys.argv[1], encoding='utf-8')\n"
                                               "print([f.name+f.type for f in t.fields])\n"
                                               "print([list(r.values()) for r in t])"),
                                file);
    // "x y" holds a decimal: its field has one, so every value reads back as a float.
    EXPECT_EQ(rows.trimmed(), QStringLiteral("['IDN', 'NAMEC', 'X YN']\n[[1, 'a;b,\"c\"', 10.0], [2, 'two\\nlines', None], "
                                             "[3, \"O'Neil & <x>\", 3.5]]"))
        << rows.toStdString();
    EXPECT_TRUE(QFile::exists(Folder.filePath(QStringLiteral("out.cpg"))));
}

TEST_F(ResultExportTest, XlsxItemsLightUpAndTheClipboardTargetBecomesAnOpenedTempWorkbook)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    EXPECT_TRUE(Page->tbExport->isEnabled()) << "the toolbar's drop-down opens";
    auto* button = qobject_cast<QToolButton*>(Page->tbarSelectButtons->widgetForAction(Page->tbExport));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup) << "a click on the button itself opens the menu";
    const std::pair<QMenu*, const char*> items[] = {{Page->tbExport->menu(), "expGridXLSxtb"},
                                                    {Page->findChild<QMenu*>(QStringLiteral("PopupMenuGridExport")), "XLSxfile1"}};
    for (const auto& [menu, name] : items) {
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        QAction* a = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
    }
    Answer([](TFrmGridExportSettings* s) {
        EXPECT_FALSE(s->RBToBuffer->isVisible());
        EXPECT_TRUE(s->RBToTempFile->isVisible());
        s->RBToBuffer->setChecked(true);
        s->RBExportFetched->setChecked(true);
    });
    Ui.OpenedUrls.clear();
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    Page->SaveSelectedInGridInto(etXLSxIg);
    ASSERT_EQ(Ui.OpenedUrls.size(), 1) << (Ui.Messages.isEmpty() ? std::string() : Ui.Messages.last().Text.toStdString());
    const QString file = Ui.OpenedUrls.front().toLocalFile();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".xlsx")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    const QString rows = Python(QStringLiteral("import openpyxl,sys\n"
                                               "print([[c.value for c in r] for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows()])"),
                                file);
    EXPECT_EQ(rows.trimmed(), QStringLiteral("[['ID', 'Name', 'x y'], [1, 'a;b,\"c\"', 10], [2, 'two\\nlines', None], "
                                             "[3, \"O'Neil & <x>\", 3.5]]"))
        << rows.toStdString();
    QFile::remove(file);
}

TEST_F(ResultExportTest, PasteAndCutWriteBackThroughThePageAndAReadOnlyGridGreysThem)
{
    grid::TDBGridEh* g = Page->DBGridSelectResult;
    QMenu* popup = Page->PopupMenuQGrid;
    QAction* cut = popup->findChild<QAction*>(QStringLiteral("miCut"));
    QAction* paste = popup->findChild<QAction*>(QStringLiteral("miPaste"));
    ASSERT_TRUE(cut && paste && popup->findChild<QAction*>(QStringLiteral("miCopy")));
    for (const char* name : {"miVertCopy", "miVertCut", "miVertPaste", "miVertExport"})
        EXPECT_NE(Page->PopupMenuQVGrid->findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
    emit popup->aboutToShow();
    EXPECT_TRUE(cut->isEnabled() && paste->isEnabled());

    const auto db = [this](const char* sql) {
        dac::TOraQuery q;
        q.SetSession(W->OraSession1);
        q.SetSQL(QString::fromUtf8(sql));
        q.Open();
        return q.Fields()[0]->AsString();
    };
    g->setCurrentIndex(g->model()->index(0, g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("Name")))));
    QApplication::clipboard()->setText(QStringLiteral("pasted\t77\r\nsecond\r\n"));
    paste->trigger();
    EXPECT_EQ(db("select \"Name\" || '/' || \"x y\" from EMP where ID = 1"), QStringLiteral("pasted/77"));
    EXPECT_EQ(db("select \"Name\" from EMP where ID = 2"), QStringLiteral("second"));
    g->Selection().SelectRect(2, 2, 2, 2);
    cut->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3.5\r\n"));
    EXPECT_EQ(db("select count(*) from EMP where ID = 3 and \"x y\" is null"), QStringLiteral("1"));
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    W->OraSession1->Rollback();

    g->SetReadOnly(true);
    emit popup->aboutToShow();
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
}

TEST_F(ResultExportTest, ColumnNamesAndInListsToTheClipboard)
{
    Page->CopyColumnsNamesToClipboard(false, false, false);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ID \"Name\" \"x y\""));
    Page->CopyColumnsNamesToClipboard(false, true, true);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ID,\r\n\"Name\",\r\n\"x y\""));
    // No column selected: the popup column's name as it is.
    grid::TDBGridEh* g = Page->DBGridSelectResult;
    g->Selection().Clear();
    Page->PopupColumn = g->FindFieldColumn(QStringLiteral("Name"));
    Page->CopyColumnsNamesToClipboard(true, false, false);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Name"));
    Page->CopySelectedColumnsHeadings();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\"Name\""));
    g->Selection().SetColumnSelected(g->FindFieldColumn(QStringLiteral("ID")), true);
    g->Selection().SetColumnSelected(g->FindFieldColumn(QStringLiteral("x y")), true);
    Page->CopyColumnsNamesToClipboard(true, true, false);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ID, \"x y\""));
    Page->CopySelectedColumnsHeadings();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ID, \"x y\""));

    // IN list of the current cell, then of a rectangle of two columns.
    g->setCurrentIndex(g->model()->index(0, g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("ID")))));
    g->Selection().Clear();
    Page->CopyForINClause();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ID in (\r\n1)"));
    g->Selection().SelectRect(0, 0, 1, 1);
    Page->CopyForINClause();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("(ID, \"Name\") in (\r\n(1, 'a;b,\"c\"'),\r\n(2, 'two'||chr(10)||'lines'))"));
}

TEST(GridExportSettings, LayoutPerKindKeysWrittenOnCancelAndDamagedFileDefaults)
{
    testsupport::TScriptedUI ui;
    QTemporaryDir dir;
    UFunc::SetProgramDir(dir.path());
    QFile portable(QDir(dir.path()).filePath(QStringLiteral("portable.ini")));
    ASSERT_TRUE(portable.open(QIODevice::WriteOnly));
    portable.close();
    const auto restore = qScopeGuard([] { UFunc::SetProgramDir(QString()); });
    QFile damaged(TFrmGridExportSettings::SettingsFileName());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x01\x02[GridExportSettings\nCBUnicode=maybe\nCBSeparatorCSV=99\n");
    damaged.close();
    TFrmGridExportSettings d;
    ui.OnDialog([](QDialog* dlg) {
        auto* s = static_cast<TFrmGridExportSettings*>(dlg);
        EXPECT_FALSE(s->CBUnicode->isChecked());
        EXPECT_EQ(s->CBSeparatorCSV->currentIndex(), 0);
        EXPECT_EQ(s->CBQuoteCharCSV->currentIndex(), 0);
        EXPECT_TRUE(s->CBCommitEveryRows->isChecked());
        EXPECT_EQ(s->SECommitEveryRows->value(), 1000);
        s->CBUnicode->setChecked(true);
        s->CBHints->setCurrentIndex(2);
        s->btnCancel->click();
    });
    EXPECT_EQ(d.ShowModalWT(etSQL_MergeIg), int(QDialog::Rejected));
    // The damaged file was kept aside and noted; the note is taken here, so no later test's
    // main window reports it.
    const QList<rtl::TDamagedFile> noted = rtl::TakeDamagedFiles();
    ASSERT_EQ(noted.size(), 1);
    EXPECT_EQ(noted.front().FileName, TFrmGridExportSettings::SettingsFileName());
    EXPECT_FALSE(noted.front().KeptAs.isEmpty());
    EXPECT_TRUE(d.CBUnique->isVisibleTo(&d));
    rtl::TIniFile ini(TFrmGridExportSettings::SettingsFileName());
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("GridExportSettings"), QStringLiteral("CBUnicode"), false));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("GridExportSettings"), QStringLiteral("CBHints"), -1), 2);
    // OK builds the hint comment; DBF hides the target panel and the pages.
    ui.OnDialog([](QDialog* dlg) {
        auto* s = static_cast<TFrmGridExportSettings*>(dlg);
        s->CBHints->setEditText(QStringLiteral("/*+ append */"));
        s->btnOK->click();
    });
    EXPECT_EQ(d.ShowModalWT(etSQL_InsertIg), int(QDialog::Accepted));
    EXPECT_EQ(d.HintsStr, QStringLiteral("/*+ append */ "));
    EXPECT_FALSE(d.CBUnique->isVisibleTo(&d));
    d.SetExportType(etDBFIg);
    EXPECT_FALSE(d.PanelTarget->isVisibleTo(&d));
    EXPECT_FALSE(d.PCTypes->isVisibleTo(&d));
}
