// Two running copies of the program saving the preferences file: a key one copy
// did not change keeps the value the other saved.

#include <memory>

#include "shell/PreferencesFixture.h"
#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"

namespace {

using preftest::TPreferencesFixture;

class PreferencesCopies : public TPreferencesFixture {
protected:
    // The other copy's dialog, loaded from the same file now.
    static std::unique_ptr<TFrmPreferences> OtherCopy()
    {
        auto other = std::make_unique<TFrmPreferences>();
        other->LoadPreferences(IniPath(), true);
        return other;
    }
};

} // namespace

TEST_F(PreferencesCopies, AKeyThisCopyDidNotChangeKeepsTheOtherCopysValue)
{
    // FrmPreferences is this copy, loaded before the other copy saves.
    {
        auto other = OtherCopy();
        other->SetValue(QStringLiteral("SERecordsPerPage"), 77);
        other->SetValue(QStringLiteral("SEPingSessionEvery"), 400);
        other->SetText(QStringLiteral("ENLS_DATE_FORMAT"), QStringLiteral("DD.MM.YYYY"));
        other->SavePreferences(IniPath());
    }
    // Keys a newer version or another writer adds meanwhile.
    UFrmConfigRefreshGridDataSet::SaveRefreshDelays(QStringLiteral("5, 10"));
    {
        rtl::TIniFile ini(IniPath());
        ini.WriteString(QStringLiteral("SQL Window"), QStringLiteral("KeyOfANewerVersion"), QStringLiteral("x"));
        ini.UpdateFile();
    }

    FrmPreferences->SetValue(QStringLiteral("SEPingSessionEvery"), 300);
    FrmPreferences->SavePreferences(IniPath());
    const auto expectFile = [](const char* records, const char* ping) {
        EXPECT_EQ(IniValue(QStringLiteral("SQL Window"), QStringLiteral("SERecordsPerPage")), QLatin1String(records));
        EXPECT_EQ(IniValue(QStringLiteral("Oracle Options"), QStringLiteral("SEPingSessionEvery")), QLatin1String(ping));
        EXPECT_EQ(IniValue(QStringLiteral("Oracle Options"), QStringLiteral("ENLS_DATE_FORMAT")), QStringLiteral("DD.MM.YYYY"));
        EXPECT_EQ(IniValue(QStringLiteral("ConfigRefreshGridDataSet"), QStringLiteral("RefreshDelays")), QStringLiteral("5, 10"));
        EXPECT_EQ(IniValue(QStringLiteral("SQL Window"), QStringLiteral("KeyOfANewerVersion")), QStringLiteral("x"));
    };
    // The key both changed is this later save's; the others keep the other copy's values.
    expectFile("77", "300");
    // Applying again without a change still leaves them alone.
    FrmPreferences->SavePreferences(IniPath());
    expectFile("77", "300");
    // Until this copy changes a key itself.
    FrmPreferences->SetValue(QStringLiteral("SERecordsPerPage"), 50);
    FrmPreferences->SavePreferences(IniPath());
    expectFile("50", "300");

    // The reload when the dialog closes shows what the file holds.
    {
        auto other = OtherCopy();
        other->SetValue(QStringLiteral("SEPingSessionEvery"), 500);
        other->SavePreferences(IniPath());
    }
    FrmPreferences->LoadPreferences(IniPath(), false);
    EXPECT_EQ(FrmPreferences->Value(QStringLiteral("SEPingSessionEvery")), 500);
    EXPECT_EQ(FrmPreferences->Value(QStringLiteral("SERecordsPerPage")), 50);
    EXPECT_EQ(FrmPreferences->Text(QStringLiteral("ENLS_DATE_FORMAT")), QStringLiteral("DD.MM.YYYY"));
}
