#pragma once
// The program's shared forms on the private settings folder, with the start-up continuation held
// back so a test runs the restore check itself; SQL windows with texts; restore files written
// by hand; a crash (the shared forms freed without the exit, then made again).

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UNativeXmlIg.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "shell/UProgram.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/PreferenceValues.h"
#include "support/ScriptedUI.h"

namespace restoretest {

// One window element of a hand-written restore file; a null text leaves the element out.
struct TElement {
    QString Class = QStringLiteral("SQL Window");
    QString Caption = QStringLiteral("SQL Window - New");
    QString PanelColor = QStringLiteral("-1");
    QString FileName;
    QString Script1 = QStringLiteral("select 1 from dual");
    QString Script2;
};

class TRestoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveRestoreFiles();
        QFile::remove(UFrmRestoreWindows::GetSaveScriptOnCloseWindowFileName());
        FWriterRunning = UFrmRestoreWindows::WriterRunning;
        UFrmRestoreWindows::WriterRunning = [](qint64) { return false; };
        UFrmRestoreWindows::SetExitSavingAvailable(true);
        Start();
    }
    void TearDown() override
    {
        Free();
        UFrmRestoreWindows::WaitForBackups();
        RemoveRestoreFiles();
        // The program's own rule again for the tests after this one.
        UFrmRestoreWindows::WriterRunning = FWriterRunning;
        UFrmRestoreWindows::SetExitSavingAvailable(true);
    }
    // Every copy's restore file.
    static void RemoveRestoreFiles()
    {
        QFile::remove(UFrmRestoreWindows::GetRestoreFileName());
        for (const QString& f : UFrmRestoreWindows::RestoreFileNames()) QFile::remove(f);
    }

    // The shared forms as at a start; the continuation does not run by itself.
    void Start(const QStringList& params = {QStringLiteral("nosplash"), QStringLiteral("nologon")})
    {
        UProgram::CreateSharedForms(params);
        Prefs().Set(Pref::CBStartWindow, 0);
        testsupport::DescribeUserObjects(false);
        FrmMain->show();
        FrmMain->TimerStartUp->stop();
        FrmMain->TimerBackup->stop();
    }
    void Free()
    {
        if (!FrmMain) return;
        for (TFrmMDIChild* w : FrmMain->MDIChildren()) w->HasCloseQuery = false;
        if (DM)
            for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual})
                s->Disconnect();
        UProgram::FreeSharedForms();
    }
    // The program ends without its exit (the restore file stays) and starts again.
    void Crash()
    {
        UFrmRestoreWindows::WaitForBackups();
        Free();
        Start();
    }

    static TFrmSQLWindow* Sql(const QString& text, const QString& caption = QString())
    {
        UObjectsOperations::NewSQLWindowWithText(text, caption);
        return qobject_cast<TFrmSQLWindow*>(FrmMain->ActiveMDIChild());
    }
    // The document windows in creation order.
    static QList<TFrmSQLWindow*> SqlWindows()
    {
        QList<TFrmSQLWindow*> r;
        for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (auto* w = qobject_cast<TFrmSQLWindow*>(sub->widget())) r << w;
        return r;
    }
    // Closes every document window without its questions.
    static void CloseAll()
    {
        for (TFrmMDIChild* w : FrmMain->MDIChildren()) {
            w->HasCloseQuery = false;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList Texts()
    {
        QStringList r;
        for (TFrmSQLWindow* w : SqlWindows()) r << w->SMSQLWin->Text();
        return r;
    }
    // A backup as the timer writes it, on disk.
    static void Backup()
    {
        UFrmRestoreWindows::SaveBackupWindowsForRestore(false);
        UFrmRestoreWindows::WaitForBackups();
    }
    static bool RestoreFileExists() { return QFile::exists(UFrmRestoreWindows::GetRestoreFileName()); }
    // Temporary files of backups beside the restore file (a backup not put in place leaves none).
    static QStringList TemporaryFiles()
    {
        const QFileInfo file(UFrmRestoreWindows::GetRestoreFileName());
        return file.dir().entryList({file.fileName() + QStringLiteral("?*")}, QDir::Files | QDir::Hidden);
    }

    // The restore file as a tree.
    static std::unique_ptr<TNativeXmlIg> ReadFile()
    {
        auto doc = std::make_unique<TNativeXmlIg>();
        doc->LoadFromFile(UFrmRestoreWindows::GetRestoreFileName());
        return doc;
    }
    static QStringList Values(const TNativeXmlIg& doc, const char* name)
    {
        QStringList r;
        const TXmlNodeIg* windows = doc.Root()->NodeByName(QStringLiteral("windows"));
        if (!windows) return r;
        for (const TXmlNodeIg* w : windows->Nodes) {
            const TXmlNodeIg* n = w->NodeByName(QString::fromLatin1(name));
            r << (n ? n->Value : QStringLiteral("<none>"));
        }
        return r;
    }

    static TXmlNodeIg* Node(const QString& name, const QString& value)
    {
        auto* n = new TXmlNodeIg;
        n->Name = name;
        n->Value = value;
        return n;
    }
    // Writes a restore file; a null header value leaves its element out.
    static void WriteFile(const QList<TElement>& elements, const QString& appId = QStringLiteral("1"),
                          const QString& kept = QStringLiteral("0"), const QString& connection = QStringLiteral("0"),
                          const QString& date = QStringLiteral("01.02.2026 10:11:12"), QString fileName = QString())
    {
        TNativeXmlIg doc;
        TXmlNodeIg* root = doc.Root();
        root->Name = QStringLiteral("restore_data");
        const std::pair<const char*, QString> header[] = {
            {"app_id", appId}, {"date_save", date}, {"saved_session", kept}, {"DBConnectionID", connection}};
        for (const auto& [name, value] : header)
            if (!value.isNull()) root->NodeAdd(Node(QString::fromLatin1(name), value));
        TXmlNodeIg* windows = Node(QStringLiteral("windows"), QString());
        root->NodeAdd(windows);
        for (const TElement& e : elements) {
            TXmlNodeIg* w = Node(QStringLiteral("window"), QString());
            const std::pair<const char*, QString> fields[] = {
                {"class", e.Class}, {"caption", e.Caption}, {"panelcolor", e.PanelColor},
                {"script_file_name", e.FileName}, {"script1", e.Script1}, {"script2", e.Script2}};
            for (const auto& [name, value] : fields)
                if (!value.isNull()) w->NodeAdd(Node(QString::fromLatin1(name), value));
            windows->NodeAdd(w);
        }
        doc.SaveToFile(fileName.isEmpty() ? UFrmRestoreWindows::GetRestoreFileName() : fileName);
    }

    std::function<bool(qint64)> FWriterRunning;
};

} // namespace restoretest
