#pragma once
// The main data module and the reference lists over a fresh stand-in server, logged
// on as scott: for the tests of what words name and of the lists read from the
// dictionary. The log of the statements the server ran is read back by kind.

#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UPreferences.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/standin/StandinServer.h"
#include "shell/UFrmMain.h"
#include "shell/UProgram.h"
#include "support/PreferenceValues.h"
#include "support/ScriptedUI.h"

namespace testsupport {

class TDictionaryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = QStringLiteral("words") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        Server = dac::standin::TStandinServer::Create(Name);
        UProgram::RegisterWindowRoutes();
        FrmMain = new TFrmMain();
        DM_SPR = new TDM_SPR();
        DM = new TDM();
        DM->ProgramFolder = Folder.path();
        testsupport::DescribeUserObjects(false);
        for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual})
            s->SetServer(QStringLiteral("standin:") + Name);
        DM->OraSessionMain->SetUsername(QStringLiteral("scott"));
        DM->OraSessionMain->SetPassword(QStringLiteral("tiger"));
    }

    void TearDown() override
    {
        delete DM;
        delete DM_SPR;
        delete FrmMain;
        dac::standin::TStandinServer::Destroy(Name);
    }

    void ConnectMain()
    {
        DM->OraSessionMain->Connect();
        DM->User = QStringLiteral("SCOTT");
    }

    // Runs statements on the main session (DDL, and their commit).
    void Run(std::initializer_list<const char*> statements)
    {
        for (const char* s : statements) UDM::ExecuteSQLCommandDM(QString::fromUtf8(s));
    }

    // The statements the server ran (kind "execute") since the last ClearLog.
    QStringList Executed() const
    {
        QStringList out;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute")) out << e.Text;
        return out;
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
};

} // namespace testsupport
