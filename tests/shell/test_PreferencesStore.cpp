// The preference values: the file round trip, the dialog as a view of the
// store, and the command-line layer over it.

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <type_traits>

#include "platform/rtl/TextEncoding.h"
#include "shell/PreferencesFixture.h"
#include "shell/UCommandLine.h"

namespace {

using preftest::TPreferencesFixture;

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PreferencesStore : public TPreferencesFixture {
protected:
    // The file a save wrote with every key away from its default, beside keys
    // and sections of others, copied in as the user's preferences file.
    static QByteArray UseEveryKeyFile()
    {
        const QString fixture = QStringLiteral(KESTRIN_TESTS_DIR "/shell/data/preferences-every-key.ini");
        QFile::remove(IniPath());
        EXPECT_TRUE(QFile::copy(fixture, IniPath()));
        QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
        return Bytes(fixture);
    }
};

} // namespace

TEST_F(PreferencesStore, AFileWithEveryKeyComesBackByteForByte)
{
    const QByteArray original = UseEveryKeyFile();
    UFrmPreferences::LoadPreferences(IniPath(), false);
    UFrmPreferences::SavePreferences(IniPath());
    EXPECT_EQ(Bytes(IniPath()).toStdString(), original.toStdString());
}

TEST_F(PreferencesStore, TheStoreWritesEveryKeyAsItWasRead)
{
    UseEveryKeyFile();
    UFrmPreferences::LoadPreferences(IniPath(), false);
    // Every key goes back with the text it was read from, in its place.
    const rtl::TIniFile read(IniPath());
    rtl::TIniFile written = read;
    Prefs().Write(written);
    EXPECT_EQ(written.GetText(), read.GetText());
    // Reads are typed by the key.
    static_assert(std::is_same_v<decltype(Prefs().Get(Pref::CBAutoCommitSQL)), bool>);
    static_assert(std::is_same_v<decltype(Prefs().Get(Pref::SERecordsPerPage)), int>);
    static_assert(std::is_same_v<decltype(Prefs().Get(Pref::PanelGridColor1)), vcl::TColor>);
    static_assert(std::is_same_v<decltype(Prefs().Get(Pref::ENLS_DATE_FORMAT)), const QString&>);
    EXPECT_TRUE(Prefs().Get(Pref::CBAutoCommitSQL));
    EXPECT_EQ(Prefs().Get(Pref::SERecordsPerPage), 26);
    EXPECT_TRUE(Prefs().Get(Pref::RBSingleSession));
    EXPECT_FALSE(Prefs().Get(Pref::RBMultiSession));
    // A radio group is one value: choosing a member clears the others.
    EXPECT_EQ(Prefs().Choice(Pref::RBMultiSession), UPreferencesKeys::FindControl(QStringLiteral("RBSingleSession")));
    Prefs().Set(Pref::RBDualSession, true);
    EXPECT_FALSE(Prefs().Get(Pref::RBSingleSession));
    EXPECT_EQ(Prefs().Choice(Pref::RBSingleSession), UPreferencesKeys::FindControl(QStringLiteral("RBDualSession")));
    EXPECT_EQ(Prefs().Get(Pref::NLSDateUserValue), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(Prefs().Font(pfDBGridDemo).Size, 11);
}

TEST_F(PreferencesStore, ABadValueReadsAsItsKeysDefaultAndTheRestStays)
{
    // A number that is no number, a flag that is no flag, a colour of text: each
    // key reads its default; the keys beside them and the unknown ones stay.
    rtl::SaveTextFile(IniPath(),
                      QStringLiteral("[SQL Window]\nSERecordsPerPage=lots\nCBAutoCommitSQL=1\nPanelGridColor1=red\n"
                                     "Mine=kept as it was\nCBFieldsAsString=perhaps\nCBHideROWIDColumn=1\n"
                                     "[Oracle Options]\nSEPingSessionEvery=77\n[Unknown]\nx=1\n"),
                      rtl::TTextEncoding::Utf8);
    UFrmPreferences::LoadPreferences(IniPath(), false);
    EXPECT_EQ(Prefs().Get(Pref::SERecordsPerPage), 25);
    EXPECT_EQ(Prefs().Get(Pref::PanelGridColor1), 0x00FFFFFF);
    EXPECT_FALSE(Prefs().Get(Pref::CBFieldsAsString));
    EXPECT_TRUE(Prefs().Get(Pref::CBAutoCommitSQL));
    EXPECT_TRUE(Prefs().Get(Pref::CBHideROWIDColumn));
    EXPECT_EQ(Prefs().Get(Pref::SEPingSessionEvery), 77);

    Prefs().Set(Pref::SEPingSessionEvery, 78);
    UFrmPreferences::SavePreferences(IniPath());
    EXPECT_EQ(IniValue(QStringLiteral("SQL Window"), QStringLiteral("Mine")), QStringLiteral("kept as it was"));
    EXPECT_EQ(IniValue(QStringLiteral("Unknown"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Options"), QStringLiteral("SEPingSessionEvery")), QStringLiteral("78"));
}

TEST_F(PreferencesStore, TheDialogShowsTheStoreAndChangesItOnlyOnApply)
{
    int told = 0;
    QObject counter;
    QObject::connect(&Prefs(), &TPreferences::Changed, &counter, [&told] { ++told; });

    // A value changed by code while the dialog is closed shows when it opens.
    Prefs().Set(Pref::SEPingSessionEvery, 40);
    Open("PanelOracleOptions");
    auto* every = Find<QSpinBox>("SEPingSessionEvery");
    auto* ping = Find<QCheckBox>("CBPingSessionEvery");
    EXPECT_EQ(every->value(), 40);
    const bool pinging = Prefs().Get(Pref::CBPingSessionEvery);
    EXPECT_EQ(ping->isChecked(), pinging);

    // Cancel: the store, the file and the listeners stay as they were.
    every->setValue(55);
    ping->click();
    Click("tbClose");
    EXPECT_EQ(Prefs().Get(Pref::SEPingSessionEvery), 40);
    EXPECT_EQ(Prefs().Get(Pref::CBPingSessionEvery), pinging);
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Options"), QStringLiteral("SEPingSessionEvery")), QStringLiteral("<none>"));
    EXPECT_EQ(told, 0);
    // Reopened, the controls show the store.
    Open("PanelOracleOptions");
    EXPECT_EQ(every->value(), 40);
    EXPECT_EQ(ping->isChecked(), pinging);

    // Apply: the store changes, the file is written, the listeners are told once.
    every->setValue(55);
    ping->click();
    Click("tbApply");
    EXPECT_EQ(Prefs().Get(Pref::SEPingSessionEvery), 55);
    EXPECT_EQ(Prefs().Get(Pref::CBPingSessionEvery), !pinging);
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Options"), QStringLiteral("SEPingSessionEvery")), QStringLiteral("55"));
    EXPECT_EQ(told, 1);
    // The running program took the values (the main window's ping timer).
    EXPECT_EQ(FrmMain->TimerReconnect->interval(), 55000);
    Click("tbClose");
    Open("PanelOracleOptions");
    EXPECT_EQ(every->value(), 55);
    EXPECT_EQ(told, 1);
}

TEST_F(PreferencesStore, TheCommandLineLayerSurvivesAReloadAndAnApply)
{
    const TCmdLineParams saved = CmdLineParams;
    CmdLineParams.SessionMode = 2;
    CmdLineParams.OracleHome = QStringLiteral("HomeOfTheCommandLine");
    CmdLineParams.ApplyPreferenceOverlay();
    UFrmPreferences::LoadPreferences(IniPath(), false);
    EXPECT_TRUE(Prefs().Get(Pref::RBDualSession));
    EXPECT_EQ(Prefs().Get(Pref::CBOracleHome), QStringLiteral("HomeOfTheCommandLine"));

    Open("PanelOracleConnection");
    EXPECT_TRUE(Find<QRadioButton>("RBDualSession")->isChecked());
    Find<QCheckBox>("CBDirectMode")->click();
    Click("tbApply");
    EXPECT_TRUE(Prefs().Get(Pref::RBDualSession));
    EXPECT_EQ(Prefs().Get(Pref::CBOracleHome), QStringLiteral("HomeOfTheCommandLine"));
    // The file keeps the user's own choice beneath the layer.
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Connection"), QStringLiteral("RBMultiSession")), QStringLiteral("1"));
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Connection"), QStringLiteral("RBDualSession")), QStringLiteral("0"));
    EXPECT_EQ(IniValue(QStringLiteral("Oracle Connection"), QStringLiteral("CBOracleHome")), QString());
    UFrmPreferences::LoadPreferences(IniPath(), false);
    EXPECT_TRUE(Prefs().Get(Pref::RBDualSession));
    CmdLineParams = saved;
}
