// Script files: opening a 50 MB script in each coding against QScintilla's own read
// (after iconv for the codings that are no UTF-8), saving it with a backup against
// cp and iconv, and the activation of file-bound windows, whose watch makes one status
// call and reads nothing.

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <Qsci/qsciscintilla.h>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UFileNotificationSimple.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UMDIChildClassesCustom_Backup.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/TextEncoding.h"

namespace {

constexpr qsizetype kScriptBytes = 50 << 20;

// A script of about 50 MB: statements with comments holding letters of several bytes.
QString ScriptText()
{
    static const QString text = [] {
        QString s;
        s.reserve(kScriptBytes);
        for (int i = 0; s.size() < kScriptBytes; ++i)
            s += QStringLiteral("-- Größe der Bestellung %1: naïve café\r\n"
                                "insert into orders (id, name, price) values (%1, 'Crème brûlée %1', %2);\r\n")
                     .arg(i)
                     .arg(i % 1000);
        return s;
    }();
    return text;
}

QString ScriptFile(const char* name, rtl::TTextEncoding encoding)
{
    const QString file = bench::TempPath(name);
    if (!QFile::exists(file)) rtl::SaveTextFile(file, ScriptText(), encoding);
    return file;
}

// The editors' loader check as the script windows install it.
void InstallWindowCheck(editor::TSyntaxMemo& memo)
{
    static TFrmMDIChildWithScript* window = new TFrmMDIChildWithScript(nullptr);
    window->InitSynMemoCoding(&memo);
}

void OpenOurs(const char* name, rtl::TTextEncoding encoding)
{
    editor::TSyntaxMemo memo;
    InstallWindowCheck(memo);
    memo.LoadFromFile(ScriptFile(name, encoding));
    bench::Keep(memo.length());
}

// What QScintilla's read does with UTF-8 bytes, after iconv for another coding.
void OpenPeer(const char* name, rtl::TTextEncoding encoding, const char* from)
{
    QString file = ScriptFile(name, encoding);
    if (from) {
        const QString utf8 = bench::TempPath("peer-utf8.sql");
        bench::RunPeer(QStringLiteral("iconv"), {QStringLiteral("-f"), QString::fromLatin1(from), QStringLiteral("-t"),
                                                 QStringLiteral("UTF-8"), file},
                       utf8);
        file = utf8;
    }
    QsciScintilla memo;
    memo.setUtf8(true);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    memo.read(&f);
    bench::Keep(memo.length());
}

const bench::TRegister rOpenUtf8("script file: open 50 MB of UTF-8 vs. QsciScintilla::read",
                                 [] { OpenOurs("utf8.sql", rtl::TTextEncoding::Utf8); },
                                 [] { OpenPeer("utf8.sql", rtl::TTextEncoding::Utf8, nullptr); });
const bench::TRegister rOpenAnsi("script file: open 50 MB of Windows-1252 vs. iconv to UTF-8 + QsciScintilla::read",
                                 [] { OpenOurs("ansi.sql", rtl::TTextEncoding::Windows1252); },
                                 [] { OpenPeer("ansi.sql", rtl::TTextEncoding::Windows1252, "WINDOWS-1252"); });
const bench::TRegister rOpenUtf16("script file: open 50 MB of UTF-16LE vs. iconv to UTF-8 + QsciScintilla::read",
                                  [] { OpenOurs("utf16.sql", rtl::TTextEncoding::Utf16LE); },
                                  [] { OpenPeer("utf16.sql", rtl::TTextEncoding::Utf16LE, "UTF-16"); });

// The editor holding the script to save, loaded once (untimed).
editor::TSyntaxMemo& SaveEditor()
{
    static editor::TSyntaxMemo* memo = [] {
        auto* m = new editor::TSyntaxMemo;
        InstallWindowCheck(*m);
        m->LoadFromFile(ScriptFile("utf8.sql", rtl::TTextEncoding::Utf8));
        return m;
    }();
    return *memo;
}

// What a script window's save does: the backup, the check of the coding, the write.
void SaveOurs(editor::TTextCoding coding, const char* name)
{
    editor::TSyntaxMemo& memo = SaveEditor();
    memo.SetTextCoding(coding);
    const QString file = bench::TempPath(name);
    UMDIChildClassesCustom::SaveBackupFile(file);
    if (!memo.TextFitsCoding()) throw rtl::Exception(QStringLiteral("the script does not fit the coding"));
    memo.SaveToFile(file);
}

void SavePeer(const char* to, const char* name)
{
    const QString file = bench::TempPath(name);
    bench::RunPeer(QStringLiteral("cp"), {file, file + QStringLiteral(".peer-backup")});
    bench::RunPeer(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                             QString::fromLatin1(to), ScriptFile("utf8.sql", rtl::TTextEncoding::Utf8)},
                   file);
}

const bench::TRegister rSaveAnsi("script file: save 50 MB as Windows-1252 with a backup vs. cp + iconv",
                                 [] { SaveOurs(editor::tcAnsi, "saved-ansi.sql"); },
                                 [] { SavePeer("WINDOWS-1252", "saved-ansi.sql"); },
                                 [] { SaveOurs(editor::tcAnsi, "saved-ansi.sql"); });
const bench::TRegister rSaveUtf16("script file: save 50 MB as UTF-16LE with a backup vs. cp + iconv",
                                  [] { SaveOurs(editor::tcUnicode, "saved-utf16.sql"); },
                                  [] { SavePeer("UTF-16LE", "saved-utf16.sql"); },
                                  [] { SaveOurs(editor::tcUnicode, "saved-utf16.sql"); });

// ---- activation of file-bound windows

constexpr int kWindows = 100;
QList<TFrmSQLWindow*> GWindows;
qint64 GSnapshots = 0;

void BoundWindows()
{
    bench::SharedSQLWindow();
    // Windows on the main session: no session of their own to connect.
    Prefs().Set(Pref::RBSingleSession, true);
    for (int i = 0; i < kWindows; ++i) {
        const QString file = bench::TempPath("bound") + QString::number(i) + QStringLiteral(".sql");
        rtl::SaveTextFile(file, QStringLiteral("select %1 from dual;\n").arg(i), rtl::TTextEncoding::Utf8);
        auto* w = new TFrmSQLWindow(FrmMain);
        w->LoadFromFile(file);
        GWindows << w;
    }
    Prefs().Set(Pref::RBMultiSession, true);
}

void ActivateAll(bool watched)
{
    for (TFrmSQLWindow* w : GWindows) w->FileInfo->FMonitoring = watched;
    const qint64 before = UFileNotificationSimple::SnapshotCount();
    for (TFrmSQLWindow* w : GWindows)
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    if (watched) GSnapshots = UFileNotificationSimple::SnapshotCount() - before;
}

const bench::TRegister rActivate(
    "script file: activate each of 100 file-bound windows vs. the same with the watch off",
    [] {
        ActivateAll(true);
        bench::ReportNote(QStringLiteral("status calls per activation: %1").arg(double(GSnapshots) / kWindows));
    },
    [] { ActivateAll(false); }, BoundWindows);

} // namespace
