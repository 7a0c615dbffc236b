// Entry of every test executable: the offscreen platform and a private settings
// folder are chosen before the application object exists, because ctest runs
// the binary at build time to list its tests. Every test starts with the
// preference store at its defaults, as at a first start.

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/UPreferences.h"
#include "platform/vcl/Forms.h"

namespace {

class TFreshPreferences : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { Prefs().Reset(); }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    vcl::TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Kestrin for Oracle"));
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshPreferences);
    return RUN_ALL_TESTS();
}
