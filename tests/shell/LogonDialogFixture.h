#pragma once
// The logon dialog's tests: the shared forms over a stand-in database that
// knows SCOTT/tiger, with no saved connections.

#include <QCheckBox>
#include <QFile>
#include <memory>

#include "ShellFixture.h"
#include "core/UDM.h"
#include "core/UFrmConnections.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "shell/UFrmPreferences.h"
#include "support/ScriptedUI.h"
#include "support/PreferenceValues.h"

namespace logontest {

using dac::standin::TStandinServer;

inline const QString kServer = QStringLiteral("standin:dialog");

class LogonDialog : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        // Deleted before Start, so connections left by an earlier run can't reach the forms.
        QFile::remove(TSavedConnections::GetXMLFileName());
        server = TStandinServer::Create(QStringLiteral("dialog"));
        server->SetAllowAnyLogon(false);
        server->AddAccount(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        testsupport::DescribeUserObjects(false);
        FrmConnections->ClearAllFields();
    }
    void TearDown() override
    {
        // The sessions are reached through DM, so this has to come before the base TearDown frees
        // the shared forms.
        for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) s->Disconnect();
        shelltest::TShellFixture::TearDown();
        TStandinServer::Destroy(QStringLiteral("dialog"));
        QFile::remove(TSavedConnections::GetXMLFileName());
    }
    static QString Field(const char* name) { return FrmConnections->MT_Connections->FieldByName(name)->AsString(); }

    testsupport::TScriptedUI ui;
    // Keeps the server object alive until the fixture itself is destroyed, even after Destroy.
    std::shared_ptr<TStandinServer> server;
};


} // namespace logontest
