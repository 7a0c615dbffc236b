// The Export Dump tab: the parameter file and batch lines of the export utility, a run of a
// fake exp through the program's console, the zip of the dump and the NLS_LANG choices.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include "core/UBatFile.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "tools/ExportTablesFixture.h"
#include "tools/UExpWrapper.h"

using namespace testsupport;

namespace {

// One name the fake program records into: its arguments, NLS_LANG, the parameter file's path,
// permissions and text. It creates FILE and LOG, prints a few lines and exits with EXP_CODE
// (or sleeps first when EXP_SLEEP is set).
const char* kFakeExp = R"SH(#!/bin/sh
rec="$EXP_RECORD"
par="${1#PARFILE=}"
{
  echo "ARGS=$*"
  echo "NLS=$NLS_LANG"
  echo "PARFILE=$par"
  echo "PERMS=$(stat -c %a "$par")"
  cat "$par"
} > "$rec"
file=$(sed -n 's/^FILE="\(.*\)"$/\1/p' "$par")
log=$(sed -n 's/^LOG="\(.*\)"$/\1/p' "$par")
printf 'dump of the tables\n' > "$file"
echo "Export terminated" > "$log"
echo ". . exporting table EXP_S"
if [ -n "$EXP_SLEEP" ]; then sleep "$EXP_SLEEP"; fi
exit "${EXP_CODE:-0}"
)SH";

// Returns the first visible console window, or null when none is open. A hidden window does not
// count. TearDown calls this in a loop and deletes what it gets, which ends because a deleted
// widget is no longer among the top-level widgets.
QWidget* Console()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FrmBatConsole") && w->isVisible()) return w;
    return nullptr;
}

// Sets an environment variable for the test's life and puts the old value back.
class TEnvVar {
public:
    // The old value is read in the initializer list, before the body overwrites it. The members
    // are initialized in their order of declaration, so FName must stay first.
    TEnvVar(const char* name, const QByteArray& value) : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        // A program started from here on inherits the value, which is how the EXP_ variables reach
        // the fake script. The object therefore has to exist before the export is clicked.
        qputenv(FName, value);
    }
    ~TEnvVar()
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // FHad decides between putting back and removing.
        if (FHad) qputenv(FName, FOld);
        else qunsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

} // namespace

// Works on the wrapper alone, with no window and no process: one full comparison of the parameter
// file, then a table of single changes to the same base, then the batch lines and the masked text.
TEST(ExpWrapper, TheParameterFileAndTheBatchLines)
{
    TExpWrapper base;
    base.FUser = QStringLiteral("scott");
    base.FPassword = QStringLiteral("tiger");
    base.FDB = QStringLiteral("orcl");
    base.FTables = QStringLiteral("EMP");
    base.FDumpFileName = QStringLiteral("/data/out dir/emp.dmp");
    // The switch lines a wrapper gives when none of them has been changed, in the order in which
    // they follow TABLES.
    const QStringList switches = {QStringLiteral("BUFFER=4096"),   QStringLiteral("COMPRESS=N"), QStringLiteral("CONSTRAINTS=N"),
                                  QStringLiteral("CONSISTENT=N"),  QStringLiteral("DIRECT=N"),   QStringLiteral("GRANTS=N"),
                                  QStringLiteral("INDEXES=N"),     QStringLiteral("ROWS=Y"),     QStringLiteral("TRIGGERS=N")};
    {
        // With false the password stands in the USERID line in clear text, as exp needs it. The
        // log's name is the dump's with its extension replaced: emp.dmp gives emp.log in the same
        // folder.
        const QStringList lines = base.ParFileLines(false);
        EXPECT_EQ(lines, (QStringList{QStringLiteral("USERID=scott/tiger@orcl"), QStringLiteral("FILE=\"/data/out dir/emp.dmp\""),
                                      QStringLiteral("LOG=\"/data/out dir/emp.log\""), QStringLiteral("TABLES=(EMP)")}
                          + switches));
    }
    // Each case changes one aspect of the base. In the first, the comma inside "Mixed, #x" does
    // not split the name: three entries come out in the order given, and only the one with double
    // quotes is wrapped in single quotes.
    struct TCase {
        const char* What;
        std::function<void(TExpWrapper&)> Change;
        QStringList Expected;   // lines the parameter file must hold
        QStringList Absent;     // texts it must not hold
    } cases[] = {
        {"three tables in order, a mixed-case one quoted", [](TExpWrapper& w) { w.FTables = QStringLiteral("B, A, SYS.\"Mixed, #x\""); },
         {QStringLiteral("TABLES=(B, A, 'SYS.\"Mixed, #x\"')")}, {}},
        {"a where clause with quotes of both kinds",
         [](TExpWrapper& w) { w.FQuery = QStringLiteral("where \"Name\" = 'x'"); },
         {QStringLiteral("QUERY=\"where \\\"Name\\\" = 'x'\"")}, {}},
        {"no where clause, no QUERY", [](TExpWrapper& w) { w.FQuery = QStringLiteral("   "); }, {}, {QStringLiteral("QUERY")}},
        {"a password of other characters is quoted",
         [](TExpWrapper& w) { w.FPassword = QStringLiteral("p@ss/w"); }, {QStringLiteral("USERID=scott/\"p@ss/w\"@orcl")}, {}},
        {"no connect string, no @", [](TExpWrapper& w) { w.FDB.clear(); }, {QStringLiteral("USERID=scott/tiger")}, {}},
        {"switches", [](TExpWrapper& w) { w.FRows = false; w.FGrants = true; w.FBuffer = 8192; },
         {QStringLiteral("ROWS=N"), QStringLiteral("GRANTS=Y"), QStringLiteral("BUFFER=8192")}, {}},
        {"a dump without an extension", [](TExpWrapper& w) { w.FDumpFileName = QStringLiteral("/d/dump"); },
         {QStringLiteral("LOG=\"/d/dump.log\"")}, {}},
    };
    for (const TCase& c : cases) {
        // A fresh copy for each case, so that one case's change cannot leak into the next.
        TExpWrapper w = base;
        c.Change(w);
        const QStringList lines = w.ParFileLines(false);
        // An expected text must equal a whole line of the list, while an absent one is searched
        // for as a substring of the joined text, so QUERY may not turn up inside another line
        // either.
        for (const QString& e : c.Expected) EXPECT_TRUE(lines.contains(e)) << c.What << "\n" << lines.join(u'\n').toStdString();
        for (const QString& a : c.Absent) EXPECT_FALSE(lines.join(u'\n').contains(a)) << c.What;
    }

    // The batch: NLS_LANG only when set, the program (quoted when it holds a blank) on PARFILE.
    TExpWrapper w = base;
    TBatFile bat;
    // No NLS_LANG has been set on this copy, so the batch is a single line. The parameter file's
    // path is quoted here and also below, where it holds no blank; the program is quoted only for
    // its blank.
    w.FormingBatFile(bat, QStringLiteral("/tmp/p d/export.par"));
    EXPECT_EQ(bat, QStringList{QStringLiteral("exp PARFILE=\"/tmp/p d/export.par\"")});
    w.FNLSLang = QStringLiteral("german_germany.we8mswin1252");
    w.FExpFileName = QStringLiteral("/opt/oracle client/bin/exp");
    // Emptied so that the next comparison sees the second call's lines alone.
    bat.clear();
    w.FormingBatFile(bat, QStringLiteral("/tmp/x/export.par"));
    EXPECT_EQ(bat, (QStringList{QStringLiteral("set nls_lang=german_germany.we8mswin1252"),
                                QStringLiteral("\"/opt/oracle client/bin/exp\" PARFILE=\"/tmp/x/export.par\"")}));
    // The zip's extension is added after the dump's own: emp.dmp becomes emp.dmp.zip.
    EXPECT_EQ(w.ZipFileName(), QStringLiteral("/data/out dir/emp.dmp.zip"));

    // What "Show Export Commands" shows hides the password; nothing is written.
    const QString shown = w.CreateExportFile();
    // The mask has eight characters whereas tiger has five, so it does not give away the
    // password's length.
    EXPECT_TRUE(shown.contains(QStringLiteral("USERID=scott/********@orcl"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("tiger")));
    EXPECT_TRUE(shown.contains(QStringLiteral("set nls_lang=german_germany.we8mswin1252")));
    EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrin-exp-XXXXXX"))));
}

// Sets up a folder with the fake program and a record file. The record exists only once the
// program has run, so the tests take its absence as proof that nothing was started.
class ExportDump : public TExportTablesFixture {
protected:
    void SetUp() override
    {
        TExportTablesFixture::SetUp();
        Bin = File(QStringLiteral("bin"));
        // QFile does not create missing folders, so opening the program file would fail without
        // this.
        QDir().mkpath(Bin);
        // The file has to be called exp, because one test leaves the program field empty and lets
        // the window find that name on PATH.
        Exp = Bin + QStringLiteral("/exp");
        QFile f(Exp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFakeExp);
        f.close();
        // A newly written file is not executable, and without the owner's execute right the script
        // could not be started.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Record = File(QStringLiteral("record.txt"));
        // Kept because one test turns this preference on; TearDown puts it back.
        AddOwner = Prefs().Get(Pref::CBAlwaysAddOwner);
    }
    void TearDown() override
    {
        Prefs().Set(Pref::CBAlwaysAddOwner, AddOwner);
        while (QWidget* c = Console()) delete c;
        // The consoles are deleted before the fixture takes down its own part, so that a window
        // left open by a failed run does not reach the next test.
        TExportTablesFixture::TearDown();
    }

    // The window on exp_s with the tab filled for a dump into dump.dmp by the fake program.
    TFrmExportTables* OpenFilled()
    {
        TFrmExportTables* w = Open();
        // EXPECT instead of ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(w->LocateTable(QStringLiteral("EXP_S")));
        w->EExpDumpOutputFile->setText(File(QStringLiteral("dump.dmp")));
        w->EExpDumpExpExec->setText(Exp);
        return w;
    }
    // The fake program's record as text: ARGS, NLS, PARFILE and PERMS lines first, then a copy of
    // the parameter file.
    QString Recorded() const { return QString::fromUtf8(FileBytes(Record)); }

    QString Bin, Exp, Record;
    bool AddOwner = false;
};

TEST_F(ExportDump, ARunWritesTheDumpThroughAPrivateParameterFileAndZipsIt)
{
    // Without this variable the script would have no file to record into.
    TEnvVar record("EXP_RECORD", Record.toUtf8());
    TFrmExportTables* w = OpenFilled();
    w->CBExpDumpZipFile->setChecked(true);
    w->CBExpDumpNLSLang->setCurrentText(QStringLiteral("american_america.we8mswin1252"));
    w->EExpDumpWhere->setText(QStringLiteral("where id > 1"));
    // The click returns when the run is over, so the results can be read straight afterwards
    // without waiting.
    w->btnExportDump->click();

    const QString rec = Recorded();
    // The remaining checks all take the record apart, so an empty one ends the test here.
    ASSERT_FALSE(rec.isEmpty());
    // Takes everything after the first PARFILE=, which stands in the ARGS line, and cuts it at the
    // line end. What remains is the path the program was given.
    const QString par = rec.section(QStringLiteral("PARFILE="), 1).section(u'\n', 0, 0);
    // The path is followed directly by the line end, so PARFILE was the only argument. It arrives
    // without quotes, as the shell has removed them.
    EXPECT_TRUE(rec.startsWith(QStringLiteral("ARGS=PARFILE=") + par + u'\n')) << rec.toStdString();
    EXPECT_TRUE(rec.contains(QStringLiteral("NLS=american_america.we8mswin1252\n")));
    // Mode 600 lets only the owner read and write the file, which matters because it holds the
    // password in clear text.
    EXPECT_TRUE(rec.contains(QStringLiteral("PERMS=600\n"))) << rec.toStdString();
    EXPECT_TRUE(rec.contains(QStringLiteral("USERID=scott/tiger")));
    EXPECT_TRUE(rec.contains(QStringLiteral("TABLES=(EXP_S)")));
    EXPECT_TRUE(rec.contains(QStringLiteral("QUERY=\"where id > 1\"")));
    EXPECT_TRUE(rec.contains(QStringLiteral("BUFFER=4096")));
    // The password went nowhere else, and its file went with the run.
    EXPECT_FALSE(rec.section(u'\n', 0, 0).contains(QStringLiteral("tiger")));
    // Both the parameter file and the folder around it must be gone after the run.
    EXPECT_FALSE(QFileInfo::exists(par));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(par).absolutePath()));

    EXPECT_EQ(FileBytes(File(QStringLiteral("dump.dmp"))), QByteArray("dump of the tables\n"));
    // The script creates its log at the path in the LOG line, so this file shows that the name
    // derived from dump.dmp reached the program.
    EXPECT_TRUE(QFileInfo::exists(File(QStringLiteral("dump.log"))));
    int code = -1;
    // The option -p writes the archived content to standard output, where it can be compared with
    // the dump.
    EXPECT_EQ(Run(QStringLiteral("unzip"), {QStringLiteral("-p"), File(QStringLiteral("dump.dmp.zip"))}, &code),
              QStringLiteral("dump of the tables\n"));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'|').toStdString();
    // The button is disabled during a run and has to come back afterwards.
    EXPECT_TRUE(w->btnExportDump->isEnabled());
}

TEST_F(ExportDump, TheStartChecksAndTheOverwriteQuestion)
{
    TEnvVar record("EXP_RECORD", Record.toUtf8());
    TFrmExportTables* w = OpenFilled();

    // A name of blanks alone counts as no name.
    w->EExpDumpOutputFile->setText(QStringLiteral("   "));
    w->btnExportDump->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Please choose file for save.")});
    Ui.Messages.clear();

    // A missing program is named; nothing is asked and the old dump stays.
    QFile old(File(QStringLiteral("dump.dmp")));
    // With a dump already there, the overwrite question would appear if the program were looked up
    // later. Only the error may come, so the lookup goes before the question.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    w->EExpDumpOutputFile->setText(File(QStringLiteral("dump.dmp")));
    {
        // Limited to this block: the fake script itself calls sed, cat and stat through PATH, so
        // later runs need the real value back.
        TEnvVar path("PATH", "/nonexistent");
        // An empty program field means that exp is searched for on PATH.
        w->EExpDumpExpExec->clear();
        w->btnExportDump->click();
    }
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{QStringLiteral("The export utility \"exp\" was not found on PATH; install the Oracle client tools or "
                                         "choose the program with \". . .\"")});
    Ui.Messages.clear();

    // Declined: nothing runs.
    w->EExpDumpExpExec->setText(Exp);
    // The answer has to be waiting before the click, because the question opens and closes inside
    // it.
    Ui.Answer(vcl::mrNo);
    w->btnExportDump->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
              QStringList{QStringLiteral("File %1 exists, overwrite?").arg(File(QStringLiteral("dump.dmp")))});
    // No record means that exp was not started.
    EXPECT_FALSE(QFileInfo::exists(Record));
    EXPECT_EQ(FileBytes(File(QStringLiteral("dump.dmp"))), QByteArray("old"));
    Ui.Messages.clear();

    // Accepted: the old dump goes and exp writes a new one; the program comes from PATH.
    {
        // The fake program's folder goes in front, so it wins over an installed exp; the rest
        // stays for the tools the script calls.
        TEnvVar path("PATH", Bin.toUtf8() + ':' + qgetenv("PATH"));
        w->EExpDumpExpExec->clear();
        Ui.Answer(vcl::mrYes);
        w->btnExportDump->click();
    }
    EXPECT_EQ(FileBytes(File(QStringLiteral("dump.dmp"))), QByteArray("dump of the tables\n"));
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << Ui.Texts().join(u'|').toStdString();
}

TEST_F(ExportDump, AFailingRunIsNamedWithItsCodeAndLogAndStillZipped)
{
    TEnvVar record("EXP_RECORD", Record.toUtf8());
    // The script exits with this code at its very end, after writing the dump and the log, so
    // there is a dump to zip.
    TEnvVar exitCode("EXP_CODE", "3");
    TFrmExportTables* w = OpenFilled();
    w->CBExpDumpZipFile->setChecked(true);
    w->CBExpDumpSetNLSLang->setChecked(false);
    // Clearing the check box also disables the list of languages.
    EXPECT_FALSE(w->CBExpDumpNLSLang->isEnabled());
    w->btnExportDump->click();
    // Nothing after the equals sign: the batch set no NLS_LANG and none came in from the
    // environment.
    EXPECT_TRUE(Recorded().contains(QStringLiteral("NLS=\n")));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{QStringLiteral("The export utility ended with exit code 3; see its log \"%1\".").arg(File(QStringLiteral("dump.log")))});
    // An exit code other than 0 is reported but does not stop the zipping, unlike a closed
    // console.
    EXPECT_TRUE(QFileInfo::exists(File(QStringLiteral("dump.dmp.zip"))));
    // The console stays with exp's output and the status of the run.
    QWidget* console = Console();
    // The next line goes through this pointer, so a missing console must end the test here.
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->findChild<QPlainTextEdit*>(QStringLiteral("MemoOutput"))->toPlainText().contains(QStringLiteral(". . exporting table EXP_S")));
}

TEST_F(ExportDump, ClosingTheConsoleStopsExpAndMakesNoZipAndTheWindowWaitsForTheRun)
{
    TEnvVar record("EXP_RECORD", Record.toUtf8());
    // The script writes its record and the dump before it sleeps, which leaves the run in progress
    // for up to 30 seconds while the timer's code below acts on it.
    TEnvVar sleep("EXP_SLEEP", "30");
    TFrmExportTables* w = OpenFilled();
    w->CBExpDumpZipFile->setChecked(true);
    bool refused = false, disabled = false;
    // The click does not return until the run ends, so the steps during the run are queued first
    // and are served by the events handled inside the click.
    QTimer::singleShot(0, [&] {
        // The record shows that the program has started; the console is needed for the last step.
        WaitUntil([&] { return QFileInfo::exists(Record) && Console() != nullptr; });
        // The findings are stored in variables and checked after the click.
        disabled = !w->btnExportDump->isEnabled();
        // The tab's window sits in a parent window, and it is that one which is closed. A false
        // result together with a window still visible means that the close was refused.
        refused = !w->parentWidget()->close() && w->isVisible();
        // This ends the run: the program is stopped and the click returns.
        if (QWidget* c = Console()) c->close();
    });
    w->btnExportDump->click();
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("warning")).join(u'|').contains(QStringLiteral("still running")));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{QStringLiteral("The console was closed during the export: the export utility was stopped and the dump "
                                         "\"%1\" may be incomplete.").arg(File(QStringLiteral("dump.dmp")))});
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("dump.dmp.zip"))));
    const QString par = Recorded().section(QStringLiteral("PARFILE="), 1).section(u'\n', 0, 0);
    // The parameter file with the password is removed after a stopped run too.
    EXPECT_FALSE(QFileInfo::exists(par));
    EXPECT_TRUE(w->btnExportDump->isEnabled());
}

TEST_F(ExportDump, NlsLangFromTheServerTheClientAndTheCommandsShown)
{
    TFrmExportTables* w = Open();
    EXPECT_EQ(w->CBExpDumpNLSLang->count(), 45);
    struct TCase {
        const char* View;
        const char* Expected;
    } cases[] = {
        {"NLS_DATABASE_PARAMETERS", "AMERICAN_AMERICA.AL32UTF8"},
        {"NLS_INSTANCE_PARAMETERS", "AMERICAN_AMERICA"},
        {"NLS_SESSION_PARAMETERS", "AMERICAN_AMERICA"},
    };
    for (const TCase& c : cases) {
        // A value no view gives is set first. The last two views expect the same text, so a call
        // that did nothing would otherwise pass on the previous result.
        w->CBExpDumpNLSLang->setCurrentText(QStringLiteral("x"));
        // Of the three views only NLS_DATABASE_PARAMETERS holds the character set, so only its
        // result has a part after the dot.
        w->Get_NlsLangFromServer(QLatin1String(c.View));
        EXPECT_EQ(w->CBExpDumpNLSLang->currentText(), QLatin1String(c.Expected)) << c.View;
    }
    {
        TEnvVar nls("NLS_LANG", "RUSSIAN_CIS.CL8MSWIN1251");
        // The client's value is read from the NLS_LANG variable of this process.
        w->Setfromclient1Click();
        EXPECT_EQ(w->CBExpDumpNLSLang->currentText(), QStringLiteral("RUSSIAN_CIS.CL8MSWIN1251"));
    }

    ASSERT_TRUE(w->LocateTable(QStringLiteral("EXP_S")));
    w->EExpDumpOutputFile->setText(File(QStringLiteral("d.dmp")));
    QString shown;
    // The handler is set before the click that opens the dialog and copies the memo's text out,
    // because the dialog is gone by the time of the checks.
    Ui.OnDialog([&shown](QDialog* d) { shown = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->Text(); });
    w->LabelTNSFileLinkClick();
    EXPECT_TRUE(shown.contains(QStringLiteral("USERID=scott/********")));
    EXPECT_TRUE(shown.contains(QStringLiteral("set nls_lang=RUSSIAN_CIS.CL8MSWIN1251")));
    EXPECT_FALSE(shown.contains(QStringLiteral("tiger")));
    // Showing the commands must not run the export, so no dump appears.
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("d.dmp"))));
    EXPECT_TRUE(shown.contains(QStringLiteral("TABLES=(EXP_S)"))) << shown.toStdString();

    // The owner is written when the preference asks for it.
    Prefs().Set(Pref::CBAlwaysAddOwner, true);
    // The second dialog gets its own handler, and shown is overwritten with the new text.
    Ui.OnDialog([&shown](QDialog* d) { shown = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->Text(); });
    w->LabelTNSFileLinkClick();
    EXPECT_TRUE(shown.contains(QStringLiteral("TABLES=(SCOTT.EXP_S)"))) << shown.toStdString();
}
