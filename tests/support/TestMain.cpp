// Entry of every test executable: the offscreen platform and a private settings
// folder are chosen before the application object exists, because ctest runs
// the binary at build time to list its tests. Every test starts with the
// preference store at its defaults, as at a first start.

#include <QTemporaryDir>
#include <cstdio>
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
    // Temporary files of the run (the stand-in's databases of servers kept to the end, peers'
    // copies) live in a folder of its own that goes with the run; without its private folders a
    // test would read and write the user's own settings.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "No temporary folder for the test run: %s\n", qPrintable(temp.errorString()));
        return 1;
    }
    qputenv("TMPDIR", temp.path().toUtf8());
    QTemporaryDir config;
    if (!config.isValid()) {
        std::fprintf(stderr, "No temporary folder for the test's settings: %s\n", qPrintable(config.errorString()));
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    vcl::TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Kestrin for Oracle"));
    // Tests set environment variables (time zones, proxies, TMPDIR): never beside the start-up's
    // loads, which read them.
    vcl::TApplication::WaitForStartUpLoads();
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshPreferences);
    return RUN_ALL_TESTS();
}
