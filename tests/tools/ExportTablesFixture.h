#pragma once
// The Export Tables window's tests: the shared forms on a stand-in server of the test's own,
// logged on as scott, with small tables of every kind of value an export meets.

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UFrmExportTables.h"

namespace testsupport {

class TExportTablesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = UniqueServerName(QStringLiteral("exptab"));
        Server = CreateShellForms(Name, Folder.path());
        Prefs().Set(Pref::RBMultiSession, true);
        FrmMain->show();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        for (const char* sql : {
                 "create table exp_s (id number(5), txt varchar2(4000), n number(5,2))",
                 "insert into exp_s values (1, 'He said \"hi\"; a,b' || chr(13) || chr(10) || 'Z\xC3\xBCrich \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1', 1.5)",
                 "insert into exp_s values (2, 'tab' || chr(9) || 'here x', -999.99)",
                 "insert into exp_s values (3, null, null)",
             })
            DM->OraSessionMain->ExecSQL(QString::fromUtf8(sql));
        DM->OraSessionMain->Commit();
    }

    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        DestroyShellForms(Name);
    }

    static void Exec(const QString& sql)
    {
        DM->OraSessionMain->ExecSQL(sql);
        DM->OraSessionMain->Commit();
    }

    // A new window on the owner's tables, its first list loaded; nothing may have been said.
    TFrmExportTables* Open(const QString& owner = QStringLiteral("SCOTT"))
    {
        TFrmExportTables* w = UFrmExportTables::NewExportTablesWindow(owner);
        EXPECT_TRUE(WaitUntil([w] { return w->bStartListTried && !w->SessionConnectRunning(); }));
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Text.toStdString();
        Ui.Messages.clear();
        return w;
    }

    // The tables the list shows, as "OWNER.TABLE" in list order.
    static QStringList Listed(TFrmExportTables* w)
    {
        QStringList out;
        db::TMemTableEh* mt = w->MT_ExpTables;
        if (!mt->Active()) return out;
        for (int r = 0; r < mt->ViewRowCount(); ++r)
            out << mt->RowValue(r, mt->FieldByName(QStringLiteral("OWNER"))).toString() + u'.'
                       + mt->RowValue(r, mt->FieldByName(QStringLiteral("TABLE_NAME"))).toString();
        return out;
    }

    static bool WaitExportEnd(TFrmExportTables* w) { return WaitUntil([w] { return !w->Exporting(); }, 30000); }

    // Runs a program, giving its standard output and error.
    static QString Run(const QString& program, const QStringList& args, int* exitCode = nullptr)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        if (exitCode) *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }
    // The Debian interpreter, whose readers tools/install-deps installs.
    static QString Python(const QString& script, const QStringList& args)
    {
        return Run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    }
    static QByteArray FileBytes(const QString& fileName)
    {
        QFile f(fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString File(const QString& name) const { return Folder.path() + u'/' + name; }

    TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
};

} // namespace testsupport
