// The test window's output pages: DBMS_OUTPUT and the page the script writes through HTP, each
// prepared before a run when its "Enabled" box is ticked and read after it, and the pages'
// commands (clear, open, save, print, render again, highlighting).

#include "plsql/UFrmTestWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

// The page comes back in lines of at most 256 characters; they go whole, in order and without
// separators, into one CLOB (a page may well exceed what a VARCHAR2 bind holds).
const QString TFrmTestWindow::HtpReadBlock = QStringLiteral(
    "declare\n"
    "  ln number := 99999999;\n"
    "  l_Page htp.htbuf_arr;\n"
    "  c clob;\n"
    "begin\n"
    "  :o := '';\n"
    "  owa.get_page(l_Page, ln);\n"
    "  sys.dbms_lob.createtemporary(c, true);\n"
    "  for i in 1 .. ln loop\n"
    "    if l_Page(i) is not null then\n"
    "      sys.dbms_lob.writeappend(c, length(l_Page(i)), l_Page(i));\n"
    "    end if;\n"
    "  end loop;\n"
    "  :o := c;\n"
    "end;");

namespace {

// The page gets a vertical layout without margins; CreateOutputPages fills it through
// page->layout(), and what is added first stands on top. addTab hands the page to the tab widget,
// which owns it from then on.
QWidget* NewOutputPage(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    tabs->addTab(page, caption);
    return page;
}

// The caption is also the tooltip. The parent owns the button; connecting its click is left to the
// caller.
QToolButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(caption);
    return b;
}

// The shared save dialog with nothing proposed; the chosen file, empty when cancelled.
QString AskSaveFileName()
{
    // Without the dialogs' module the result is empty, just as after a cancel, so the save
    // commands need only one test.
    if (!DM_Dlg) return QString();
    vcl::TSaveDialog* d = DM_Dlg->SaveDialog1;
    d->DefaultExt.clear();
    d->FileName.clear();
    d->Filter.clear();
    return d->Execute() ? d->FileName : QString();
}

} // namespace

// Builds both pages into PCTestScript, which must exist by then. The Start_ and Extract_ methods
// use these controls without a null test, so this has to run before the first of them.
void TFrmTestWindow::CreateOutputPages()
{
    // "DBMS Output": the panel with its box and buttons over the editor.
    TSDBMS_Output = NewOutputPage(PCTestScript, "TSDBMS_Output", QStringLiteral("DBMS Output"));
    PanelDBMSOutput = new QWidget(TSDBMS_Output);
    PanelDBMSOutput->setObjectName(QStringLiteral("PanelDBMSOutput"));
    auto* row = new QHBoxLayout(PanelDBMSOutput);
    row->setContentsMargins(2, 2, 2, 2);
    CBDBMSOutputEnabled = new QCheckBox(QStringLiteral("Enabled"), PanelDBMSOutput);
    CBDBMSOutputEnabled->setObjectName(QStringLiteral("CBDBMSOutputEnabled"));
    btnOutputClear = NewButton(PanelDBMSOutput, "btnOutputClear", QStringLiteral("Clear"));
    SBSaveOutput = NewButton(PanelDBMSOutput, "SBSaveOutput", QStringLiteral("Save"));
    row->addWidget(CBDBMSOutputEnabled);
    row->addWidget(btnOutputClear);
    row->addWidget(SBSaveOutput);
    row->addStretch(1);
    TSDBMS_Output->layout()->addWidget(PanelDBMSOutput);
    SMOutput = new editor::TSyntaxMemo(TSDBMS_Output);
    SMOutput->setObjectName(QStringLiteral("SMOutput"));
    SMOutput->setReadOnly(true);
    SMOutput->setColor(QColor(Qt::darkBlue));
    TSDBMS_Output->layout()->addWidget(SMOutput);
    connect(btnOutputClear, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnOutputClearClick(); }); });
    connect(SBSaveOutput, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { SBSaveOutputClick(); }); });

    // "HTP Output": the box, the tool bar and the format list over the text and the rendered page.
    TSHTPOutput = NewOutputPage(PCTestScript, "TSHTPOutput", QStringLiteral("HTP Output"));
    PanelHTPOutput = new QWidget(TSHTPOutput);
    PanelHTPOutput->setObjectName(QStringLiteral("PanelHTPOutput"));
    auto* bar = new QHBoxLayout(PanelHTPOutput);
    bar->setContentsMargins(2, 2, 2, 2);
    CBHtpOutputEnabled = new QCheckBox(QStringLiteral("Enabled"), PanelHTPOutput);
    CBHtpOutputEnabled->setObjectName(QStringLiteral("CBHtpOutputEnabled"));
    ToolBarHtpOutput = new QToolBar(PanelHTPOutput);
    ToolBarHtpOutput->setObjectName(QStringLiteral("ToolBarHtpOutput"));
    // Makes one tool bar action bound to a method of the window. The inner lambda copies the
    // member pointer, since the parameter is gone by the time the action is triggered.
    const auto tool = [this](const char* name, const QString& caption, void (TFrmTestWindow::*handler)()) {
        QAction* a = ToolBarHtpOutput->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(caption);
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
        return a;
    };
    tbClear = tool("tbClear", QStringLiteral("Clear"), &TFrmTestWindow::tbClearClick);
    tbOpen = tool("tbOpen", QStringLiteral("Open from file"), &TFrmTestWindow::tbOpenClick);
    tbSave = tool("tbSave", QStringLiteral("Save to file"), &TFrmTestWindow::tbSaveClick);
    tbPrint = tool("tbPrint", QStringLiteral("Print"), &TFrmTestWindow::tbPrintClick);
    tbHtpOutputRefresh = tool("tbHtpOutputRefresh", QStringLiteral("Refresh page"), &TFrmTestWindow::tbHtpOutputRefreshClick);
    CBHTPOutputFormat = new QComboBox(PanelHTPOutput);
    CBHTPOutputFormat->setObjectName(QStringLiteral("CBHTPOutputFormat"));
    CBHTPOutputFormat->addItems({QStringLiteral("XML"), QStringLiteral("HTML")});
    CBHTPOutputFormat->setCurrentIndex(0);
    bar->addWidget(CBHtpOutputEnabled);
    bar->addWidget(ToolBarHtpOutput);
    bar->addWidget(CBHTPOutputFormat);
    bar->addStretch(1);
    TSHTPOutput->layout()->addWidget(PanelHTPOutput);
    SplitterHtpOutput = new QSplitter(Qt::Horizontal, TSHTPOutput);
    SplitterHtpOutput->setObjectName(QStringLiteral("SplitterHtpOutput"));
    TSHTPOutput->layout()->addWidget(SplitterHtpOutput);
    SynMemoHtpOutput = new editor::TSyntaxMemo(SplitterHtpOutput);
    SynMemoHtpOutput->setObjectName(QStringLiteral("SynMemoHtpOutput"));
    // The first analyzer goes with index 0 (XML) of the format list. It is set here directly
    // because the list's change signal is connected only further down.
    if (DM && DM->LibSyntAnalyzer1) SynMemoHtpOutput->SetSyntAnalyzer(DM->LibSyntAnalyzer1);
    HtmlViewer1 = new QTextBrowser(SplitterHtpOutput);
    HtmlViewer1->setObjectName(QStringLiteral("HtmlViewer1"));
    // Links are not followed: the page is what the script wrote, nothing more.
    HtmlViewer1->setOpenLinks(false);
    HtmlViewer1->setOpenExternalLinks(false);
    HtmlViewer1->setStyleSheet(QStringLiteral("QTextBrowser { background: white; }"));
    QFont serif(QStringLiteral("Times New Roman"));
    serif.setStyleHint(QFont::Serif);
    // Font and style sheet are set once, on the viewer's first document; each refresh copies them
    // from the current document to the new one.
    HtmlViewer1->document()->setDefaultFont(serif);
    HtmlViewer1->document()->setDefaultStyleSheet(QStringLiteral("pre, code, tt { font-family: \"Courier New\", monospace; }"));
    // Adding the two in this order fixes the places: text on the left, rendered page on the right.
    SplitterHtpOutput->addWidget(SynMemoHtpOutput);
    SplitterHtpOutput->addWidget(HtmlViewer1);
    // The splitter takes these as proportions: 320 of 800 gives the text 40 percent, so a width of
    // 1000 splits into about 400 and 600.
    SplitterHtpOutput->setSizes({320, 480});
    connect(CBHTPOutputFormat, &QComboBox::currentIndexChanged, this,
            [this] { vcl::RunHandled(this, [this] { CBHTPOutputFormatChange(); }); });

    // The window owns this statement and keeps it for all runs; only its session is set anew
    // before each reading. Auto commit is off so that fetching the page does not commit what the
    // script has left open.
    OraSQL_Htp = new dac::TOraSQL(this);
    OraSQL_Htp->setObjectName(QStringLiteral("OraSQL_Htp"));
    OraSQL_Htp->SetAutoCommit(false);
    OraSQL_Htp->SetSQL(HtpReadBlock);
    dac::TOraParam* o = OraSQL_Htp->ParamByName(QStringLiteral("o"));
    o->SetDataType(db::ftOraClob);
    o->SetParamType(db::ptOutput);
}

// ---------------------------------------------------------------------------------------------
// Before and after a run

void TFrmTestWindow::Start_DBMS_Output()
{
    // Three cases: a ticked box enables the output before every run; a box unticked since the last
    // start sends one disable; a box that was already unticked then sends nothing.
    const bool on = CBDBMSOutputEnabled->isChecked();
    if (on) {
        if (Prefs().Get(Pref::CBOracleOutputClearBeforeExecute)) SMOutput->SetText(QString());
        // QTarget is shared with Start_HTP_Output, so each use closes it and sets session and text
        // again instead of relying on what the last one left.
        QTarget->Close();
        QTarget->SetSession(TARGET_SESSION);
        QTarget->SetSQL(QStringLiteral("begin sys.dbms_output.enable(:s); end;"));
        dac::TOraParam* s = QTarget->ParamByName(QStringLiteral("s"));
        s->SetDataType(db::ftInteger);
        s->SetParamType(db::ptInput);
        // 0 leaves the size to the server: servers before 10 have no unlimited buffer.
        const int size = Prefs().Get(Pref::SEOracleOutputBufferSize);
        // A preference of 20000 is passed as it is. With 0, a version 9 server gets 1000000 and a
        // version 10 server gets null, which DBMS_OUTPUT takes as no limit.
        if (size != 0) s->SetAsInteger(size);
        else if (UDM::GetOracleVersion() < 10) s->SetAsInteger(1000000);
        else s->Clear();
        TOraDataSetHelper::ExecuteSafe(QTarget);
    } else if (Last_DBMS_Output_Checked) {
        QTarget->Close();
        QTarget->SetSession(TARGET_SESSION);
        QTarget->SetSQL(QStringLiteral("begin sys.dbms_output.disable; end;"));
        TOraDataSetHelper::ExecuteSafe(QTarget);
    }
    // Set last: if a call above throws, the old state stays, and a disable that did not get
    // through is tried again at the next start.
    Last_DBMS_Output_Checked = on;
}

// Called after the run. It goes by the box as it is now, not by the state kept at the start, so
// unticking it in between skips the reading.
void TFrmTestWindow::Extract_DBMS_Output()
{
    if (!CBDBMSOutputEnabled->isChecked()) return;
    LoadDBMS_Output_ToSynMemo(SMOutput);
    // With the page already in front there is nothing to switch to, so the preference is not
    // asked.
    if (PCTestScript->currentWidget() == TSDBMS_Output) {
        SMOutput->viewport()->update();
        return;
    }
    // A failed run keeps the page the error concerns.
    if (!ExcMsg.isEmpty()) return;
    // 1 always brings the page to the front, 2 only when the editor holds text; any other value
    // leaves the current page.
    switch (Prefs().Get(Pref::RGAutoSelectOutputPage)) {
    case 1: PCTestScript->setCurrentWidget(TSDBMS_Output); break;
    case 2:
        if (SMOutput->length() > 0) PCTestScript->setCurrentWidget(TSDBMS_Output);
        break;
    default: break;
    }
}

void TFrmTestWindow::Start_HTP_Output()
{
    // Cleared first and set only at the end: with the box unticked, or when the call below throws,
    // it stays false and Extract_HTP_Output reads nothing.
    FHtpStarted = false;
    if (!CBHtpOutputEnabled->isChecked()) return;
    SynMemoHtpOutput->SetText(QString());
    HtmlViewer1->clear();
    // HTP calls need the gateway's variables set, as a web listener would.
    QTarget->Close();
    QTarget->SetSession(TARGET_SESSION);
    // Package variables live in the session, so this must run in the session the script uses. A
    // value already there is kept; only null becomes 0.
    QTarget->SetSQL(QStringLiteral("begin if owa.num_cgi_vars is null then owa.num_cgi_vars := 0; end if; end;"));
    TOraDataSetHelper::ExecuteSafe(QTarget);
    FHtpStarted = true;
}

void TFrmTestWindow::Extract_HTP_Output()
{
    // The exchange reads the flag and clears it in one step, so each start allows one reading.
    // With the box unticked the flag is not touched; the next start clears it anyway.
    if (!CBHtpOutputEnabled->isChecked() || !std::exchange(FHtpStarted, false)) return;
    // HTP collects the page in the session's package state, so it can be read only through the
    // session that ran the script.
    OraSQL_Htp->SetSession(TARGET_SESSION);
    try {
        OraSQL_Htp->Execute();
    } catch (const rtl::EAbort&) {
        // Caught ahead of the general handler and passed on, so that a silent abort does not show
        // as an error message.
        throw;
    } catch (const rtl::Exception& e) {
        // The page keeps what it showed.
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    SynMemoHtpOutput->SetText(OraSQL_Htp->ParamByName(QStringLiteral("o"))->AsString());
    SynMemoHtpOutput->ResetLineStates();
    // Renders from the editor's text, so the text has to be set first.
    tbHtpOutputRefreshClick();
}

// ---------------------------------------------------------------------------------------------
// The pages' commands

void TFrmTestWindow::btnOutputClearClick()
{
    // Empties the editor alone; the session's output buffer is not touched.
    SMOutput->SetText(QString());
}

void TFrmTestWindow::SBSaveOutputClick()
{
    const QString file = AskSaveFileName();
    // The coding question comes only after a file is chosen; a cancel at either step writes
    // nothing.
    if (file.isEmpty() || !ConfirmTextCoding({SMOutput})) return;
    try {
        SMOutput->SaveToFile(file);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmTestWindow::tbClearClick()
{
    SynMemoHtpOutput->SetText(QString());
    // Only the content goes: the document stays, with the font and style sheet that the next
    // refresh copies.
    HtmlViewer1->clear();
    HtmlViewer1->viewport()->update();
}

void TFrmTestWindow::tbOpenClick()
{
    if (!DM_Dlg) return;
    vcl::TOpenDialog* d = DM_Dlg->OpenDialog1;
    d->FileName.clear();
    d->Filter.clear();
    if (!d->Execute()) return;
    // If loading throws, the refresh below is not reached and the rendered page stays; the
    // exception goes up to the vcl::RunHandled around this handler.
    SynMemoHtpOutput->LoadFromFile(d->FileName);
    SynMemoHtpOutput->ResetLineStates();
    tbHtpOutputRefreshClick();
}

void TFrmTestWindow::tbSaveClick()
{
    const QString file = AskSaveFileName();
    if (file.isEmpty() || !ConfirmTextCoding({SynMemoHtpOutput})) return;
    try {
        SynMemoHtpOutput->SaveToFile(file);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmTestWindow::tbPrintClick()
{
    // Prints the rendered page as of the last refresh; later edits in the text beside it are not
    // in it.
    vcl::UI().PrintDocument(*HtmlViewer1->document());
}

// Also called by Extract_HTP_Output and tbOpenClick. It returns only when the new page is in the
// viewer, but the window handles events meanwhile, so other handlers can run before the caller
// goes on.
void TFrmTestWindow::tbHtpOutputRefreshClick()
{
    // A page of a megabyte takes the parser most of a second: it builds the document on a
    // thread of its own, which touches nothing else, while the window's events go on; the
    // viewer then lays it out in steps.
    const QString html = SynMemoHtpOutput->Text();
    // Copied here, in the window's thread, so that the parser works on values of its own and does
    // not reach into the viewer.
    const QFont font = HtmlViewer1->document()->defaultFont();
    const QString css = HtmlViewer1->document()->defaultStyleSheet();
    QThread* gui = thread();
    QTextDocument* page = nullptr;
    const std::unique_ptr<QThread> parser(QThread::create([&page, html, font, css, gui] {
        auto* d = new QTextDocument;
        d->setDefaultFont(font);
        d->setDefaultStyleSheet(css);
        d->setHtml(html);
        // An object can be moved only from the thread it lives in, and only while it has no
        // parent; so the parser's thread gives the document away itself, and the viewer adopts it
        // later.
        d->moveToThread(gui);
        page = d;
    }));
    QEventLoop loop;
    // Connected before the start, so the end cannot be missed. The signal comes from another
    // thread and is queued: a parser that ends between the test below and exec still stops the
    // loop.
    connect(parser.get(), &QThread::finished, &loop, &QEventLoop::quit);
    parser->start();
    if (!parser->isFinished()) loop.exec();
    // Waits until the thread has really ended: only then may page be read here and the thread
    // object be destroyed.
    parser->wait();
    // Pages made here belong to the viewer; its first one is its own.
    const QPointer<QTextDocument> old = HtmlViewer1->document();
    page->setParent(HtmlViewer1);
    HtmlViewer1->setDocument(page);
    // The pointer turns null if setDocument has deleted the old document. The first refresh meets
    // the viewer's original document and leaves it alone; from the second on, the old one is a
    // page made here and is freed, or pages would pile up until the viewer goes.
    if (old && old->parent() == HtmlViewer1) old->deleteLater();
    HtmlViewer1->viewport()->update();
}

void TFrmTestWindow::CBHTPOutputFormatChange()
{
    if (!DM) return;
    // Index 1 is HTML; anything else, no selection included, gets the XML analyzer. Only the
    // highlighting changes, neither the text nor the rendered page.
    SynMemoHtpOutput->SetSyntAnalyzer(CBHTPOutputFormat->currentIndex() == 1 ? DM->LibSyntAnalyzer2 : DM->LibSyntAnalyzer1);
}
