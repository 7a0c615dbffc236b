// Secrets in memory: buffers are overwritten only when nobody else shares
// them, and the process gives up its core files.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/rtl/SecureMemory.h"

TEST(SecureMemory, ZeroesTheBytesGiven)
{
    char buf[12] = "password123";
    rtl::SecureZero(buf + 2, 5);
    EXPECT_EQ(QByteArray(buf, 11), QByteArray("pa") + QByteArray(5, '\0') + "d123");
    rtl::SecureZero(nullptr, 4);   // nothing to do
}

TEST(SecureMemory, WipeLeavesASharedBufferToItsOtherOwner)
{
    QByteArray bytes = QByteArray("tiger").repeated(3);
    const QByteArray other = bytes;
    rtl::Wipe(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(other, "tigertigertiger");

    QString text = QStringLiteral("lion").repeated(2);
    const QString copy = text;
    rtl::Wipe(text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(copy, "lionlion");

    // Static text is never written to.
    QString literal = QStringLiteral("static");
    rtl::Wipe(literal);
    EXPECT_TRUE(literal.isEmpty());
    EXPECT_EQ(QStringLiteral("static"), "static");
}

TEST(SecureMemory, CoreFilesAreSwitchedOff)
{
    // In a child, so the test program keeps its own limit.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit limit{};
        const bool ok = rtl::DisableCoreDumps() && getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0
                        && limit.rlim_max == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
