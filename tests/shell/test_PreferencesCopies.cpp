// Two running copies of the program saving the preferences file: a key one copy
// did not change keeps the value the other saved.

#include <memory>

#include "shell/PreferencesFixture.h"
#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"

namespace {

using preftest::TPreferencesFixture;

class PreferencesCopies : public TPreferencesFixture {
protected:
    // The other copy's store, loaded from the same file now.
    static std::unique_ptr<TPreferences> OtherCopy()
    {
        auto other = std::make_unique<TPreferences>();
        const rtl::TIniFile ini(IniPath());
        other->Read(ini);
        other->MarkLoaded(ini);
        return other;
    }
};

} // namespace

TEST_F(PreferencesCopies, AKeyThisCopyDidNotChangeKeepsTheOtherCopysValue)
{
    // Prefs() is this copy's store, loaded before the other copy saves.
    {
        auto other = OtherCopy();
        other->Set(Pref::SERecordsPerPage, 77);
        other->Set(Pref::SEPingSessionEvery, 400);
        other->Set(Pref::ENLS_DATE_FORMAT, QStringLiteral("DD.MM.YYYY"));
        other->SaveChanges(IniPath());
    }
    // Keys a newer version or another writer adds meanwhile.
    UFrmConfigRefreshGridDataSet::SaveRefreshDelays(QStringLiteral("5, 10"));
    {
        rtl::TIniFile ini(IniPath());
        ini.WriteString(QStringLiteral("SQL Window"), QStringLiteral("KeyOfANewerVersion"), QStringLiteral("x"));
        ini.UpdateFile();
    }

    Prefs().Set(Pref::SEPingSessionEvery, 300);
    UFrmPreferences::SavePreferences(IniPath());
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
    UFrmPreferences::SavePreferences(IniPath());
    expectFile("77", "300");
    // Until this copy changes a key itself.
    Prefs().Set(Pref::SERecordsPerPage, 50);
    UFrmPreferences::SavePreferences(IniPath());
    expectFile("50", "300");

    // A reload shows what the file holds.
    {
        auto other = OtherCopy();
        other->Set(Pref::SEPingSessionEvery, 500);
        other->SaveChanges(IniPath());
    }
    UFrmPreferences::LoadPreferences(IniPath(), false);
    EXPECT_EQ(Prefs().Get(Pref::SEPingSessionEvery), 500);
    EXPECT_EQ(Prefs().Get(Pref::SERecordsPerPage), 50);
    EXPECT_EQ(Prefs().Get(Pref::ENLS_DATE_FORMAT), QStringLiteral("DD.MM.YYYY"));
}
