// The test window's files and HTP page: a test script of 100,000 lines with 500 variables and 500
// watches written and read (against the SQL window's save and load of the same script text), and
// an HTP page of 1 MB read into the editor and the viewer (the longest stall of the event loop
// reported; against the toolkit's editor and rich-text document given the same page).

#include <QElapsedTimer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include "Bench.h"
#include "BenchTestWindow.h"
#include "core/UFileNotificationSimple.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "plsql/UFrmTestWindow.h"

namespace {

constexpr int kLines = 100000;
constexpr int kVariables = 500;
constexpr int kWatches = 500;

QString ScriptText()
{
    static const QString text = [] {
        QString s = QStringLiteral("begin\n");
        // The begin and end lines make up the 100,000. Line i = 1234 uses variable 1234 % 500 =
        // 234, hence :v234. Numbers are padded to three digits, so i = 7 gives :v007, matching the
        // names Fill adds.
        for (int i = 0; i < kLines - 2; ++i)
            s += QStringLiteral("  :v%1 := :v%1 || 'some text of line %2';\n").arg(i % kVariables, 3, 10, QLatin1Char('0')).arg(i);
        return s + QStringLiteral("end;");
    }();
    return text;
}

TFrmTestWindow* Window()
{
    static TFrmTestWindow* w = bench::NewConnectedTestWindow();
    return w;
}

void Fill()
{
    TFrmTestWindow* w = Window();
    w->SMSQLWin->SetTextCoding(editor::tcAnsi);
    w->SMSQLWin->SetText(ScriptText());
    db::TMemTableEh* p = w->MT_Params;
    p->EmptyTable();
    // Controls are off while rows go in, so that the grid does not follow each one.
    p->DisableControls();
    for (int i = 0; i < kVariables; ++i) {
        p->Append();
        p->FieldByName(QStringLiteral("Variable"))->SetAsString(QStringLiteral("v%1").arg(i, 3, 10, QLatin1Char('0')));
        p->FieldByName(QStringLiteral("Type"))->SetAsInteger(3);
        p->FieldByName(QStringLiteral("Value"))->SetAsString(QStringLiteral("value %1").arg(i));
        p->Post();
    }
    p->EnableControls();
    db::TMemTableEh* t = w->MT_WatchList;
    t->EmptyTable();
    t->DisableControls();
    for (int i = 0; i < kWatches; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("VarName"))->SetAsString(QStringLiteral("r%1").arg(i));
        // Watches come in fives: the first has no parent and the other four point at it by its
        // position counted from 1. For i = 7 that is 7 - 2 + 1 = 6, the sixth row, added at i = 5.
        // The sum relies on ids that start at 1 and rise by one in this loop's order.
        if (i % 5) t->FieldByName(QStringLiteral("Parent_ID"))->SetAsInteger(i - i % 5 + 1);
        t->FieldByName(QStringLiteral("ExtVarSettings"))->SetAsString(QStringLiteral("Type=RowType\r\nDataType=t\r\nChBoxAllFields=1"));
        t->Post();
    }
    t->EnableControls();
    // rLoad spells out this name and the SQL window's again, so a change here must be made there
    // too.
    w->FileInfo->SetFileName(bench::TempPath("testscript.tst"));
    TFrmSQLWindow* sql = bench::SharedSQLWindow();
    sql->SMSQLWin->SetTextCoding(editor::tcAnsi);
    sql->SMSQLWin->SetText(ScriptText());
    sql->FileInfo->SetFileName(bench::TempPath("testscript.sql"));
}

void SaveOurs()
{
    // A failed save throws, so it cannot pass for a very fast one.
    if (!Window()->SaveTextToFile(false)) throw rtl::Exception(QStringLiteral("the test script was not saved"));
}

void SavePeer()
{
    if (!bench::SharedSQLWindow()->SaveTextToFile(false)) throw rtl::Exception(QStringLiteral("the script was not saved"));
}

const bench::TRegister rSave(
    "test script: write 100,000 lines with 500 variables and 500 watches (vs the SQL window saving the script)",
    [] {
        QElapsedTimer clock;
        clock.start();
        SaveOurs();
        bench::ReportNote(QStringLiteral("%1 ms").arg(clock.elapsed()));
    },
    SavePeer, [] {
        // Both files are written once before timing, so the timed saves find them already there.
        Fill();
        SaveOurs();
        SavePeer();
    });

const bench::TRegister rLoad(
    "test script: read 100,000 lines with 500 variables and 500 watches (vs the SQL window loading the script)",
    [] {
        QElapsedTimer clock;
        clock.start();
        Window()->LoadFromFile(bench::TempPath("testscript.tst"));
        // A whole load shows 500 and 500 here.
        bench::ReportNote(QStringLiteral("%1 ms; %2 variables, %3 watches")
                              .arg(clock.elapsed())
                              .arg(Window()->MT_Params->RecordCount())
                              .arg(Window()->MT_WatchList->RecordCount()));
    },
    [] { bench::SharedSQLWindow()->LoadFromFile(bench::TempPath("testscript.sql")); },
    [] {
        Fill();
        SaveOurs();
        SavePeer();
    });

// A page of about 1 MB in lines of HTML.
QString Page()
{
    static const QString page = [] {
        QString s = QStringLiteral("<html><body>\n");
        // Rows are added until the text reaches 1 << 20 = 1,048,576 characters, so it ends less
        // than one row over that, plus the closing tags.
        for (int i = 0; s.size() < (1 << 20); ++i)
            s += QStringLiteral("<p>Row %1 of the page: <b>bold</b> and <i>italic</i> text</p>\n").arg(i);
        return s + QStringLiteral("</body></html>");
    }();
    return page;
}

const bench::TRegister rHtp(
    "test window: an HTP page of 1 MB read into the editor and the viewer (vs QsciScintilla and QTextDocument given it)",
    [] {
        TFrmTestWindow* w = Window();
        QElapsedTimer clock;
        clock.start();
        w->Start_HTP_Output();
        // The stall covers only the extraction and the painting, while the clock has run since
        // before Start_HTP_Output. repaint() paints at once; update() would leave the painting to
        // a later turn of the event loop.
        const double stall = bench::LongestStallMs([w] {
            w->Extract_HTP_Output();
            // Shown: the viewer lays the page out and paints it.
            w->HtmlViewer1->viewport()->repaint();
        });
        bench::ReportNote(QStringLiteral("%1 ms to the painted page; longest stall %2 ms; %3 characters")
                              .arg(clock.elapsed())
                              .arg(stall, 0, 'f', 1)
                              .arg(w->SynMemoHtpOutput->Text().size()));
    },
    [] {
        QsciScintilla editor;
        editor.setText(Page());
        QTextDocument document;
        document.setHtml(Page());
        // Asking for the page count makes the document finish its layout, which puts that work
        // into the peer's time.
        bench::Keep(document.pageCount());
    },
    [] {
        TFrmTestWindow* w = Window();
        auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        // The statics register both answers once, however often the set-up runs, and the clean-up
        // leaves them on the server.
        static const int handler = server->OnMatch(QStringLiteral("owa\\.get_page"), [](const dac::standin::TStandinCall&) {
            return dac::standin::TStandinAnswer::Done(0, {{QStringLiteral("o"), Page()}});
        });
        static const int prepare = server->OnMatch(QStringLiteral("owa\\.num_cgi_vars"), dac::standin::TStandinAnswer::Done());
        Q_UNUSED(handler);
        Q_UNUSED(prepare);
        w->CBHtpOutputEnabled->setChecked(true);
        // The tab must be current and the window shown, since repaint() does nothing on a widget
        // that is not visible.
        w->PCTestScript->setCurrentWidget(w->TSHTPOutput);
        if (!w->TARGET_SESSION->Connected()) w->TARGET_SESSION->Connect();
        w->show();
    },
    [] {
        // The script figures use this same window, so the HTP option is switched off and the
        // script's tab brought forward again.
        Window()->CBHtpOutputEnabled->setChecked(false);
        Window()->PCTestScript->setCurrentWidget(Window()->TSTestScript);
    });

} // namespace
