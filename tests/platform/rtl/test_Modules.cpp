#include <gtest/gtest.h>

#include "platform/rtl/Modules.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

TEST(Modules, EntryOfABuiltModuleIsFound)
{
    EXPECT_TRUE(ModuleFile(QStringLiteral("zip")).endsWith(QLatin1String("/libkestrin_zip.so")));
    EXPECT_NE(ModuleFunction(QStringLiteral("zip"), "KestrinZipWriteFile"), nullptr);
    // Loaded once: the same entry again.
    EXPECT_EQ(ModuleFunction(QStringLiteral("zip"), "KestrinZipWriteFile"),
              ModuleFunction(QStringLiteral("zip"), "KestrinZipWriteFile"));
}

TEST(Modules, MissingModuleOrFunctionIsSaid)
{
    struct TCase {
        const char* Module;
        const char* Function;
        const char* Said;
    };
    const TCase cases[] = {
        {"nosuchmodule", "KestrinZipWriteFile", "nosuchmodule (libkestrin_nosuchmodule.so) is missing"},
        {"zip", "NoSuchFunction", "zip lacks the function NoSuchFunction"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Said);
        try {
            ModuleFunction(QString::fromLatin1(c.Module), c.Function);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Said))) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(ModuleFile(QStringLiteral("nosuchmodule")).isEmpty());
}
