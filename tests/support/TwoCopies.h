#pragma once
// Two running copies of the program in tests: the test binary starts itself twice at once, each
// child running one disabled test as copy "A" or "B" on one settings folder.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Runs the disabled test (its full name, "Suite.DISABLED_Name") in two child processes at once,
// the folder in the environment variable dirVariable and "A" or "B" in nameVariable; each child
// must pass its test.
inline void RunTwoCopies(const QString& folder, const char* dirVariable, const char* nameVariable, const QString& test,
                         int timeoutMs = 180000)
{
    QProcess copies[2];
    const QString names[2] = {QStringLiteral("A"), QStringLiteral("B")};
    for (int k = 0; k < 2; ++k) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(dirVariable), folder);
        env.insert(QString::fromLatin1(nameVariable), names[k]);
        copies[k].setProcessEnvironment(env);
        copies[k].setProcessChannelMode(QProcess::MergedChannels);
        copies[k].start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
    }
    for (QProcess& p : copies) {
        if (!p.waitForFinished(timeoutMs)) {
            ADD_FAILURE() << "a copy running " << test.toStdString() << " did not end";
            p.kill();
            p.waitForFinished();
            continue;
        }
        const QByteArray out = p.readAll();
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    }
}

} // namespace testsupport
