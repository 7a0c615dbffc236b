// The folders of src/ stand in layers, and a unit includes only its own folder and the folders
// below it:
//   platform/rtl < platform/vcl < platform/data < platform/dac, platform/grid, platform/editor
//   and the program's modules < core < framework < the window folders (sqlwindows, plsql,
//   browser, editors, tools) < shell < app.
// Folders of one rank stand side by side and include none of each other. A unit below the shell
// reaches the main window through core/UMainWindow, and a window of another kind through the
// routes of core/UObjectsOperations.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

namespace {

struct TLayer {
    const char* Folder;
    int Rank;
};

const TLayer kLayers[] = {
    {"platform/rtl", 0},    {"platform/vcl", 1},  {"platform/data", 2}, {"platform/dac", 3},
    {"platform/grid", 3},   {"platform/editor", 3}, {"modules", 3},     {"core", 4},
    {"framework", 5},       {"sqlwindows", 6},    {"plsql", 6},         {"browser", 6},
    {"editors", 6},         {"tools", 6},         {"shell", 7},         {"app", 8},
};

// The layer folder of a path relative to src/ ("platform/dac/standin/X.h" -> "platform/dac").
QString FolderOf(const QString& path)
{
    const QStringList parts = path.split(u'/');
    if (parts.size() < 2) return QString();
    if (parts[0] == QLatin1String("platform")) return parts.size() < 3 ? QString() : parts[0] + u'/' + parts[1];
    return parts[0];
}

std::optional<int> RankOf(const QString& folder)
{
    for (const TLayer& l : kLayers)
        if (folder == QLatin1String(l.Folder)) return l.Rank;
    return std::nullopt;
}

// Why the unit at `file` (relative to src/) may not include `include`; nothing when it may.
std::optional<QString> IncludeFault(const QString& file, const QString& include)
{
    QString target = include;
    if (target.startsWith(QLatin1String("../")) || target.startsWith(QLatin1String("./")))
        target = QDir::cleanPath(QFileInfo(file).path() + u'/' + target);
    else if (!target.contains(u'/'))
        return std::nullopt;   // beside the unit, or generated into the build
    const QString from = FolderOf(file);
    const QString to = FolderOf(target);
    const std::optional<int> fromRank = RankOf(from);
    const std::optional<int> toRank = RankOf(to);
    if (!fromRank) return QStringLiteral("the folder %1 has no layer").arg(from.isEmpty() ? file : from);
    if (!toRank) return QStringLiteral("the folder of %1 has no layer").arg(target);
    if (from == to || *toRank < *fromRank) return std::nullopt;
    if (*toRank == *fromRank) return QStringLiteral("%1 and %2 stand side by side").arg(from, to);
    return QStringLiteral("%1 is below %2").arg(from, to);
}

} // namespace

TEST(Layers, AnIncludeMayRunOnlyToItsOwnFolderOrDown)
{
    const struct {
        const char* File;
        const char* Include;
        bool Allowed;
    } cases[] = {
        {"core/UDM.cpp", "core/UFunc.h", true},
        {"core/UDM.cpp", "platform/dac/OraSession.h", true},
        {"core/UFunc_Files.cpp", "modules/zip/ZipModule.h", true},
        {"shell/UProgram.cpp", "sqlwindows/UFrmSQLWindow.h", true},
        {"app/main.cpp", "shell/UProgram.h", true},
        {"platform/dac/standin/StandinServer.cpp", "platform/dac/OraSession.h", true},
        {"platform/grid/DBGridEh.cpp", "platform/vcl/Forms.h", true},
        {"shell/UFrmMain.cpp", "KestrinVersion.h", true},
        {"core/UDM.cpp", "shell/UFrmPreferences.h", false},
        {"core/UDM.cpp", "shell/UFrmMain.h", false},
        {"core/UDM.cpp", "../shell/UFrmMain.h", false},
        {"core/UDM.cpp", "framework/UFrmMDIChild.h", false},
        {"framework/UFrmMDIChild.cpp", "browser/UFrmObjects.h", false},
        {"sqlwindows/UFrmSQLWindow.cpp", "browser/UFrmObjects.h", false},
        {"browser/UFrmObjects.cpp", "sqlwindows/UFrmSQLWindow.h", false},
        {"tools/UFrmConfigScripts.cpp", "shell/UFrmMain.h", false},
        {"shell/UProgram.cpp", "app/main.h", false},
        {"platform/rtl/SysUtils.cpp", "platform/vcl/Forms.h", false},
        {"platform/dac/OraSession.cpp", "platform/grid/DBGridEh.h", false},
        {"platform/data/DB.cpp", "core/UFunc.h", false},
        {"newfolder/UNew.cpp", "core/UFunc.h", false},
        {"core/UDM.cpp", "newfolder/UNew.h", false},
    };
    for (const auto& c : cases) {
        const std::optional<QString> fault = IncludeFault(QString::fromLatin1(c.File), QString::fromLatin1(c.Include));
        EXPECT_EQ(!fault.has_value(), c.Allowed) << c.File << " -> " << c.Include << ": "
                                                 << fault.value_or(QString()).toStdString();
    }
}

TEST(Layers, NoUnitOfTheProgramIncludesUpward)
{
    const QDir src(QStringLiteral(KESTRIN_SOURCE_DIR));
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QStringList faults;
    int units = 0;
    QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.inc")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = src.relativeFilePath(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ++units;
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const QRegularExpressionMatch m = includeLine.match(QString::fromUtf8(f.readLine()));
            if (!m.hasMatch()) continue;
            if (const std::optional<QString> fault = IncludeFault(file, m.captured(1)))
                faults << QStringLiteral("src/%1:%2 includes \"%3\": %4").arg(file).arg(line).arg(m.captured(1), *fault);
        }
    }
    EXPECT_GT(units, 100) << "src/ not found at " << src.path().toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
