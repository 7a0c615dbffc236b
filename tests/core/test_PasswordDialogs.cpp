// The password dialogs: the logon prompt of a saved connection, the change of
// the current password and the change of an expired one, against the stand-in.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/UFrmChangeExpiredPassword.h"
#include "core/UFrmChangePassword.h"
#include "core/UFrmConnPassword.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "support/ScriptedUI.h"

using dac::standin::TStandinServer;

namespace {

// Looks a widget up by object name and type. A miss is recorded with the name, yet the null
// pointer is still returned, because a function with a return value cannot use an ASSERT macro.
// The names and types given here must therefore match those the dialog sets.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Replaces the field's text by sending one key event per character, so the dialog's reactions to
// editing run as they would for a user. The clear comes first because the key clicks add to what
// the field already holds.
void Type(QWidget* dialog, const char* name, const QString& text)
{
    auto* e = Child<QLineEdit>(dialog, name);
    e->clear();
    QTest::keyClicks(e, text);
}

void Click(QWidget* dialog, const char* name) { QTest::mouseClick(Child<QPushButton>(dialog, name), Qt::LeftButton); }

class PasswordDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = TStandinServer::Create(QStringLiteral("pwd"));
        server->AddAccount(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        session.SetUsername(QStringLiteral("scott"));
        session.SetPassword(QStringLiteral("tiger"));
        session.SetServer(QStringLiteral("standin:pwd"));
    }
    void TearDown() override
    {
        // The session is a member and outlives this method, so it has to let go of its connection
        // before the server behind it is removed.
        session.Disconnect();
        TStandinServer::Destroy(QStringLiteral("pwd"));
    }
    // Whether any statement, bind or log text the server saw holds the text.
    bool ServerSaw(const QString& text) const
    {
        // Binds are searched as well as statement text, since a password passed as a parameter
        // would not show up in the statement itself.
        for (const auto& e : server->Log()) {
            if (e.Text.contains(text)) return true;
            for (const QVariant& v : e.Binds) if (v.toString().contains(text)) return true;
        }
        return false;
    }

    testsupport::TScriptedUI ui;
    std::shared_ptr<TStandinServer> server;
    dac::TOraSession session;
};

} // namespace

TEST_F(PasswordDialogs, LogonPromptAsksOnlyForThePassword)
{
    // The handler is handed over before the dialog is opened, because the call that shows the
    // dialog returns only once it has closed.
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Oracle Logon");
        auto* user = Child<QLineEdit>(d, "EUsername");
        EXPECT_EQ(user->text(), "scott");
        EXPECT_FALSE(user->isEnabled());
        EXPECT_FALSE(Child<QComboBox>(d, "CBDatabase")->isEnabled());
        EXPECT_EQ(Child<QComboBox>(d, "CBDatabase")->currentText(), "db1:1521:sn=XE");
        auto* mode = Child<QComboBox>(d, "CBConnectMode");
        EXPECT_FALSE(mode->isEnabled());
        EXPECT_EQ(mode->currentText(), "SysDBA");
        EXPECT_EQ(mode->count(), 7);
        EXPECT_TRUE(Child<QLineEdit>(d, "EPassword")->isEnabled());
        Type(d, "EPassword", "s3cret@x");
        Click(d, "BtnOK");
    });
    QString password;
    // Position 1 selects the second of the seven modes, SysDBA, and the last argument limits the
    // prompt to the password. The typed text comes back through the password variable, and 1
    // stands for OK.
    EXPECT_EQ(UFrmConnPassword::ShowFrmConnPasswordDialog("scott", password, "db1:1521:sn=XE", 1, true), 1);
    EXPECT_EQ(password, "s3cret@x");

    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(Child<QComboBox>(d, "CBConnectMode")->currentIndex(), 0);   // negative position
        Type(d, "EPassword", "typed");
        Click(d, "BtnCancel");
    });
    // Cancel returns 2 and leaves the caller's variable alone: "typed" was entered in the box, but
    // "kept" is still there afterwards.
    password = "kept";
    EXPECT_EQ(UFrmConnPassword::ShowFrmConnPasswordDialog("scott", password, "ORCL", -1, true), 2);
    EXPECT_EQ(password, "kept");
}

TEST_F(PasswordDialogs, PlainLogonBoxHasEveryFieldEditable)
{
    TFrmConnPassword box;
    ui.OnDialog([](QDialog* d) {
        EXPECT_TRUE(Child<QLineEdit>(d, "EUsername")->isEnabled());
        EXPECT_TRUE(Child<QComboBox>(d, "CBDatabase")->isEnabled());
        EXPECT_TRUE(Child<QComboBox>(d, "CBConnectMode")->isEnabled());
        Click(d, "BtnOK");
    });
    QString password;
    // With false as the last argument the same box takes a full logon. Empty user, password and
    // database are accepted, and OK still closes it with 1.
    EXPECT_EQ(box.ShowDialog(QString(), password, QString(), 0, false), 1);
    EXPECT_FALSE(box.FPasswordOnly);
}

TEST_F(PasswordDialogs, ChangePasswordRefusalsKeepTheDialogOpen)
{
    session.Connect();
    TFrmChangePassword dlg(&session);
    ui.OnDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Change password");
        auto* old = Child<QLineEdit>(d, "EOldPassword");
        EXPECT_EQ(old->text(), "tiger");
        auto* msg = Child<QLabel>(d, "LMsg");
        EXPECT_TRUE(msg->text().isEmpty());

        // With the verify field still empty there is nothing to compare, so the label stays blank
        // until the second field gets its first text.
        Type(d, "ENewPassword", "lion");
        EXPECT_TRUE(msg->text().isEmpty());
        Type(d, "EVerifyPassword", "lio");
        EXPECT_EQ(msg->text(), "Passwords do not match!");
        // Sends the key directly because Type would clear the field first. The "n" is added to
        // "lio", which completes "lion" and turns the message around.
        QTest::keyClicks(Child<QLineEdit>(d, "EVerifyPassword"), "n");
        EXPECT_EQ(msg->text(), "Passwords match!");

        // The check box uncovers the two new entries, while the old password, which the dialog
        // filled in from the session, stays masked.
        QTest::mouseClick(Child<QCheckBox>(d, "CBShowChars"), Qt::LeftButton);
        EXPECT_EQ(Child<QLineEdit>(d, "ENewPassword")->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(Child<QLineEdit>(d, "EVerifyPassword")->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(old->echoMode(), QLineEdit::Password);

        // Three refusals in a row show the order of the checks. An empty old password gives "All
        // entries are required.". Then "wrong" with "lion" and "other" gives the mismatch message,
        // although the old password is wrong too, so the comparison of the new entries comes
        // first. Once both are "lion", the old password is refused.
        old->clear();
        Click(d, "BtnOK");
        Type(d, "EOldPassword", "wrong");
        Type(d, "EVerifyPassword", "other");
        Click(d, "BtnOK");
        Type(d, "EVerifyPassword", "lion");
        Click(d, "BtnOK");
        EXPECT_TRUE(d->isVisible());
        Click(d, "BtnCancel");
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&dlg), 2);
    EXPECT_EQ(ui.Texts("errorwindow"),
              QStringList({"All entries are required.", "Passwords do not match.", "Old password do not match."}));
    EXPECT_EQ(server->Password("SCOTT"), "tiger");
    EXPECT_FALSE(ServerSaw("lion"));
}

TEST_F(PasswordDialogs, ChangePasswordGoesThroughThePasswordChangeCall)
{
    session.Connect();
    // The logon has already left its traces, so the log is emptied here. The empty statement list
    // at the end then speaks for the password change alone.
    server->ClearLog();
    // Characters no unquoted name may hold, and a double quote that a statement could not carry.
    const QString newPassword = QStringLiteral("n3w \"pa@ss\";x");
    TFrmChangePassword dlg(&session);
    ui.OnDialog([&](QDialog* d) {
        Type(d, "ENewPassword", newPassword);
        Type(d, "EVerifyPassword", newPassword);
        Click(d, "BtnOK");
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&dlg), 1);
    EXPECT_TRUE(ui.Texts("errorwindow").isEmpty());
    EXPECT_EQ(server->Password("SCOTT"), newPassword);
    // The session takes over the new password along with the server and stays connected.
    EXPECT_EQ(session.Password(), newPassword);
    EXPECT_TRUE(session.Connected());
    EXPECT_FALSE(ServerSaw(newPassword));
    EXPECT_TRUE(server->Statements().isEmpty());
}

TEST_F(PasswordDialogs, ExpiredPasswordIsChangedAndTheSessionConnects)
{
    // Error 28001 is Oracle's "the password has expired". The logon fails with it, and the dialog
    // then works on that same unconnected session.
    server->SetLogonError(QStringLiteral("SCOTT"), 28001);
    EXPECT_THROW(session.Connect(), rtl::EOraError);
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "The password for scott@standin:pwd has expired");
        // The first OK meets two empty fields and the second meets fresh1 against fresh2. Each
        // leaves one message and an open dialog, and the third OK goes through.
        Click(d, "BtnOK");
        Type(d, "EPassword", "fresh1");
        Type(d, "EPassword2", "fresh2");
        EXPECT_EQ(Child<QLabel>(d, "LMsg")->text(), "Passwords do not match!");
        Click(d, "BtnOK");
        EXPECT_TRUE(d->isVisible());
        Type(d, "EPassword2", "fresh1");
        EXPECT_EQ(Child<QLabel>(d, "LMsg")->text(), "Passwords match!");
        Click(d, "BtnOK");
    });
    EXPECT_EQ(UFrmChangeExpiredPassword::ShowFrmChangeExpiredPassword("scott@standin:pwd", &session), 1);
    EXPECT_EQ(ui.Texts("errorwindow"), QStringList({"All entries are required.", "Passwords do not match."}));
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(server->Password("SCOTT"), "fresh1");
    EXPECT_FALSE(ServerSaw("fresh1"));
}

TEST_F(PasswordDialogs, ExpiredPasswordChangeErrorIsShownAndCancelLeavesTheSessionDisconnected)
{
    server->SetLogonError(QStringLiteral("SCOTT"), 28001);
    // This dialog has no field for the old password and takes it from the session. A wrong one
    // there makes the server refuse the change with ORA-28008.
    session.SetPassword(QStringLiteral("not the old one"));
    ui.OnDialog([](QDialog* d) {
        Type(d, "EPassword", "fresh1");
        Type(d, "EPassword2", "fresh1");
        Click(d, "BtnOK");
        EXPECT_TRUE(d->isVisible());
        Click(d, "BtnCancel");
    });
    EXPECT_EQ(UFrmChangeExpiredPassword::ShowFrmChangeExpiredPassword("scott", &session), 2);
    // The size is asserted, not just expected, because the next line reads entry 0.
    ASSERT_EQ(ui.Texts("errorwindow").size(), 1);
    EXPECT_TRUE(ui.Texts("errorwindow").at(0).startsWith("ORA-28008"));
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(server->Password("SCOTT"), "tiger");
}
