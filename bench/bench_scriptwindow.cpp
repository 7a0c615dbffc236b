// The script-window base on big texts: comments over 100,000 selected lines, 100,000
// DBMS_OUTPUT lines into the Output editor, Change Window to with a 50 MB text, and the
// longest edit of a 1,000,000-line text with its line states.

#include <QCheckBox>
#include <QFile>
#include <QVBoxLayout>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "framework/UMDIChildClassesCustom.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/DBMSOutputAnswer.h"

namespace {

constexpr int kCommentLines = 100000;
constexpr int kOutputLines = 100000;
// KESTRIN_BENCH_CHANGE_MB picks a smaller text (for profiling).
const qsizetype kChangeBytes = [] {
    // The result is 0 when the variable is unset or no number, so those cases and negative values
    // fall back to 50.
    const int n = qEnvironmentVariableIntValue("KESTRIN_BENCH_CHANGE_MB");
    // The cast comes before the multiplication, so the product is computed as qsizetype; in int it
    // would overflow from 2048 MB on. The default gives 52,428,800.
    return qsizetype(n > 0 ? n : 50) * 1024 * 1024;
}();
constexpr int kStateLines = 1000000;

// Works from nanoseconds to keep fractions of a millisecond, which elapsed() would cut off.
double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// 100,000 lines of 80 characters with comment marks, strings and line comments.
const QString& CommentText()
{
    static const QString text = [] {
        QString s;
        // 80 characters and the line feed make 81 per line, 8,100,000 in all, so the string never
        // has to grow.
        s.reserve(kCommentLines * 81);
        for (int i = 0; i < kCommentLines; ++i) {
            // The text before padding is 63 characters long, so 17 spaces follow. Comment marks
            // also stand inside the string literals, which makes getting the identical text back a
            // real check of the round trip.
            QString line = QStringLiteral("select c%1, 'a--b' /* note */ from t where x = '/*' -- tail").arg(i, 6, 10, QLatin1Char('0'));
            line = line.leftJustified(80, u' ');
            s += line;
            s += u'\n';
        }
        return s;
    }();
    return text;
}

// Writes the input of the sed peers, which name the same temporary file themselves; the two names
// must stay equal.
QString CommentFile()
{
    const QString name = bench::TempPath("comment_100k.sql");
    QFile f(name);
    if (f.open(QIODevice::WriteOnly)) f.write(CommentText().toUtf8());
    return name;
}

// Comment, then uncomment, the whole text of the window's editor; each time reported.
void CommentRoundTrip(bool block)
{
    TFrmSQLWindow* w = bench::SharedSQLWindow();
    editor::TSyntaxMemo* m = w->SMSQLWin;
    m->SetText(CommentText());
    m->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    QElapsedTimer t;
    // Selecting happens before the timer starts, so only the comment call itself is measured.
    m->SelectAll();
    t.start();
    if (block) UMDIChildClassesCustom::AddMultiLinesCommentCustom(m);
    else UMDIChildClassesCustom::SyntaxMemoLineComments(m, true, true);
    const double add = Ms(t);
    // Selected afresh because the first call changed the text, and the removal has to cover all of
    // it, added marks included.
    m->SelectAll();
    t.start();
    if (block) UMDIChildClassesCustom::DelMultiLinesCommentCustom(m);
    else UMDIChildClassesCustom::DelSingleLinesCommentCustom(m);
    const double del = Ms(t);
    // Compared after both times are taken, so building and comparing the 8 MB string counts in
    // neither.
    const bool same = m->Text() == CommentText();
    bench::ReportNote(QStringLiteral("comment %1 ms, uncomment %2 ms, text back %3")
                          .arg(add, 0, 'f', 1)
                          .arg(del, 0, 'f', 1)
                          .arg(same ? QStringLiteral("identical") : QStringLiteral("DIFFERENT")));
    // The window is shared with other benchmarks, so the big text is not left behind in it.
    m->SetText(QString());
}

const bench::TRegister rBlock("block comment and uncomment of 100,000 selected lines, 8 MB (peer: sed escaping the marks)",
                              [] { CommentRoundTrip(true); },
                              [] {
                                  bench::RunPeer(QStringLiteral("sed"), {QStringLiteral("-e"), QStringLiteral("s|/\\*|\\\\*|g"),
                                                                         QStringLiteral("-e"), QStringLiteral("s|\\*/|*\\\\|g"),
                                                                         bench::TempPath("comment_100k.sql")});
                              },
                              [] { CommentFile(); });

const bench::TRegister rLine("line comments added and removed on 100,000 selected lines, 8 MB (peer: sed adding \"--\")",
                             [] { CommentRoundTrip(false); },
                             [] {
                                 // The empty match at each line start puts "--" in front of the
                                 // line; the peer has no removing pass.
                                 bench::RunPeer(QStringLiteral("sed"), {QStringLiteral("-e"), QStringLiteral("s|^|--|"),
                                                                        bench::TempPath("comment_100k.sql")});
                             },
                             [] { CommentFile(); });

// ---------------------------------------------------------------------------------------------

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    // The window is requested first because Find looks up the server by the name that belongs to
    // it.
    bench::SharedSQLWindow();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

void OutputLines()
{
    TFrmSQLWindow* w = bench::SharedSQLWindow();
    auto server = Server();
    dac::standin::TStandinAnswer produce = dac::standin::TStandinAnswer::Done();
    // The counter takes 7 digits, so the text before the dots is 20 characters long and 60 dots
    // fill the line up to 80.
    for (int i = 0; i < kOutputLines; ++i)
        produce.Output << QStringLiteral("output line %1 ").arg(i, 7, 10, QLatin1Char('0')).leftJustified(80, u'.');
    // The statement registered here must equal the text put into SMSQLWin below, or the run would
    // not get the prepared output. The returned ids are kept to remove both handlers at the end.
    const int produceId = server->On(QStringLiteral("begin produce_output; end;"), produce);
    const int blockId = testsupport::AnswerDBMSOutputBlock(*server);
    // The window's run of a block that writes the lines, which then reads them.
    w->CBOutputEnabled->setChecked(true);
    w->SMSQLWin->SetText(QStringLiteral("begin produce_output; end;"));
    w->SMOutput->SetText(QString());
    // Cleared just before the run, so the count of get_lines calls below covers this run only.
    server->ClearLog();
    QElapsedTimer t;
    t.start();
    FrmMain->actExecute->trigger();
    QCoreApplication::processEvents();   // the editor's one repaint
    const double ms = Ms(t);
    int calls = 0;
    for (const QString& s : server->Statements())
        if (s.contains(QLatin1String("get_lines"))) ++calls;
    // The size per call is integer arithmetic with 81 bytes a line: 100,000 lines are 7910 KB, so
    // 100 calls would show 79 KB. Without calls it shows 0 instead of dividing by zero.
    bench::ReportNote(QStringLiteral("%1 ms for %2 lines in %3 calls of the block (%4 KB per call)")
                          .arg(ms, 0, 'f', 1)
                          .arg(w->SMOutput->LinesCount())
                          .arg(calls)
                          .arg(calls ? 81 * kOutputLines / 1024 / calls : 0));
    server->RemoveHandler(blockId);
    server->RemoveHandler(produceId);
    w->SMOutput->SetText(QString());
}

const bench::TRegister rOutput("100,000 DBMS_OUTPUT lines of 80 characters into the Output editor, run included (peer: sqlite3 printing 100,000 such rows)",
                               [] { OutputLines(); },
                               [] {
                                   // The hex of 40 zero bytes is 80 digits, cut to 59 as filler
                                   // after the 20 characters of text and number. The in-memory
                                   // database keeps files out of the measurement.
                                   bench::RunPeer(QStringLiteral("sqlite3"),
                                                  {QStringLiteral(":memory:"),
                                                   QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                                                  "where x < 100000) select printf('output line %07d %s', x, "
                                                                  "substr(hex(zeroblob(40)), 1, 59)) from c")});
                               },
                               [] { bench::SharedSQLWindow(); });

// ---------------------------------------------------------------------------------------------

// A second kind of script window to change into: one editor.
class TBenchScriptWindow : public TFrmMDIChildWithScript {
public:
    // The memo has to exist before InitSynMemoEvents receives it. As a child of the window it is
    // deleted with the window.
    explicit TBenchScriptWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
    {
        sWindowCaptionFull = QStringLiteral("Script - ");
        sWindowCaptionShort = QStringLiteral("Sc - ");
        auto* layout = new QVBoxLayout(this);
        Memo = new editor::TSyntaxMemo(this);
        layout->addWidget(Memo);
        FormCreate();
        InitSynMemoEvents(Memo, true);
    }
    // The same name is used for registering the class and for ChangeWindowTo; all three must
    // agree.
    QString WindowClassName() const override { return QStringLiteral("TBenchScriptWindow"); }
    editor::TSyntaxMemo* Memo;
};

const QString& BigText()
{
    static const QString text = [] {
        const QString line = QStringLiteral("insert into t (id, name, note) values (123456, 'name', 'a note of some length');\n");
        QString s;
        // Whole lines are added until the size is reached, so the text may overshoot by less than
        // one line; the extra line in the reserve covers that.
        s.reserve(kChangeBytes + line.size());
        while (s.size() < kChangeBytes) s += line;
        return s;
    }();
    return text;
}

// Made by PrepareChange and handed to the change in rChange, which from then on works with the
// window returned by ChangeWindowTo.
TFrmSQLWindow* GChangeFrom = nullptr;

void PrepareChange()
{
    bench::SharedSQLWindow();
    UFrmMDIChildWithScript::RegisterScriptWindowClass(QStringLiteral("TBenchScriptWindow"), QStringLiteral("Script Window"),
                                                      [](QWidget* owner) { return new TBenchScriptWindow(owner); });
    GChangeFrom = new TFrmSQLWindow(FrmMain);
    // The new window's connect must be over before the measurement, or it would run on into the
    // change.
    bench::WaitFor([] { return !GChangeFrom->SessionConnectRunning(); });
    GChangeFrom->SMSQLWin->SetText(BigText());
    GChangeFrom->SetNeedSave(true);
    QFile f(bench::TempPath("change_50mb.sql"));
    if (f.open(QIODevice::WriteOnly)) f.write(BigText().toUtf8());
}

const bench::TRegister rChange("Change Window to with a 50 MB text (peer: cp of the 50 MB file)",
                               [] {
                                   TFrmMDIChildWithScript* w = GChangeFrom->ChangeWindowTo(QStringLiteral("TBenchScriptWindow"));
                                   // The cast relies on the factory registered in PrepareChange,
                                   // which creates a TBenchScriptWindow for this name.
                                   bench::Keep(static_cast<TBenchScriptWindow*>(w)->Memo->length());
                                   // Reset before the close, so that the window does not count as
                                   // holding unsaved text when it goes.
                                   w->SetNeedSave(false);
                                   if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
                               },
                               [] { bench::RunPeer(QStringLiteral("cp"), {bench::TempPath("change_50mb.sql"), bench::TempPath("change_copy.sql")}); },
                               [] { PrepareChange(); });

// ---------------------------------------------------------------------------------------------

// Typing, new lines and deleted lines at places spread over the text, each followed by
// the repaint: the longest one. Ours keeps the line states; the peer is the same editor
// component without them.
double LongestEdit(QsciScintilla& m)
{
    double longest = 0;
    const long lines = m.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    for (int i = 0; i < 300; ++i) {
        const long line = (lines - 2) * i / 300;
        const long pos = m.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        QElapsedTimer t;
        t.start();
        // The caret has to be moved first, since SCI_LINEDELETE works on the caret's line and
        // SCI_SCROLLCARET brings that line into view for the repaint.
        m.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, pos);
        switch (i % 3) {
        case 0: m.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<uintptr_t>(pos), "x"); break;
        case 1: m.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<uintptr_t>(pos), "new line\n"); break;
        default: m.SendScintilla(QsciScintillaBase::SCI_LINEDELETE); break;
        }
        m.SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
        // repaint() paints before it returns; update() would only queue the painting, and the
        // timer would miss it.
        m.viewport()->repaint();
        longest = std::max(longest, Ms(t));
    }
    return longest;
}

// Each line has 41 characters with its line feed, so the text is 41 million characters, built anew
// on every call. The final line feed makes the editor count one more, empty line.
QString StateText()
{
    QString s;
    const QString line = QStringLiteral("  x := x + 1; -- a line of a long script\n");
    s.reserve(line.size() * kStateLines);
    for (int i = 0; i < kStateLines; ++i) s += line;
    return s;
}

// Written by the peer function and read by the other one for its note, which shows 0 until the
// peer has run.
double GPeerLongestEdit = 0;

const bench::TRegister rStates("longest edit of a 1,000,000-line text with line states (peer: the same edits without them)",
                               [] {
                                   editor::TSyntaxMemo m;
                                   m.resize(800, 600);
                                   // The widget must be visible, as repaint() does nothing on a
                                   // hidden one. Both sides use the same size, so they paint areas
                                   // of equal extent.
                                   m.show();
                                   m.SetText(StateText());
                                   // All lines start out as saved, so the states that the edits
                                   // produce are the only changes; the timed call further down
                                   // then marks the edited text.
                                   m.MarkLinesSaved();
                                   const double longest = LongestEdit(m);
                                   QElapsedTimer t;
                                   t.start();
                                   m.MarkLinesSaved();
                                   const double save = Ms(t);
                                   t.start();
                                   m.ResetLineStates();
                                   bench::ReportNote(QStringLiteral("longest edit %1 ms (without line states %2 ms); "
                                                                    "mark saved %3 ms, reset %4 ms")
                                                         .arg(longest, 0, 'f', 1)
                                                         .arg(GPeerLongestEdit, 0, 'f', 1)
                                                         .arg(save, 0, 'f', 1)
                                                         .arg(Ms(t), 0, 'f', 1));
                               },
                               [] {
                                   QsciScintilla m;
                                   m.setUtf8(true);
                                   m.resize(800, 600);
                                   m.show();
                                   m.setText(StateText());
                                   GPeerLongestEdit = LongestEdit(m);
                               });

} // namespace
