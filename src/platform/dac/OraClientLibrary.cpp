#include "platform/dac/OraClientLibrary.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace dac {

int ElfClassOf(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray head = f.read(5);
    if (head.size() < 5 || !head.startsWith("\x7f" "ELF")) return 0;
    switch (head.at(4)) {
    case 1: return 32;
    case 2: return 64;
    default: return 0;
    }
}

EOraClientLibraryError TOraClientSearch::Problem() const
{
    if (!Only32Bit.isEmpty()) {
        return EOraClientLibraryError(
            TOraClientProblem::Only32Bit,
            QStringLiteral("The Oracle client library found is 32-bit (%1).\n"
                           "This program is 64-bit and needs a 64-bit Oracle client.")
                .arg(QDir::toNativeSeparators(Only32Bit.join(QStringLiteral(", ")))));
    }
    QStringList shown;
    for (const QString& f : Folders) shown << QDir::toNativeSeparators(f);
    return EOraClientLibraryError(
        TOraClientProblem::NotFound,
        QStringLiteral("Oracle client library (%1) not found.\nSought in: %2.\n"
                       "Install a 64-bit Oracle client or set ORACLE_HOME; the stand-in server "
                       "\"standin\" needs no client.")
            .arg(OraClientLibraryName(),
                 shown.isEmpty() ? QStringLiteral("(no folder)") : shown.join(QStringLiteral(", "))));
}

namespace {

// The candidate files of one folder: the plain name first, then versioned ones, newest first.
QStringList CandidatesIn(const QString& folder)
{
    const QDir dir(folder);
    QStringList result;
    const QString plain = dir.filePath(OraClientLibraryName());
    if (QFileInfo(plain).isFile()) result << plain;
    QStringList versioned = dir.entryList({OraClientLibraryName() + QStringLiteral(".*")}, QDir::Files);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versioned.begin(), versioned.end(),
              [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& v : versioned) result << dir.filePath(v);
    return result;
}

} // namespace

TOraClientSearch FindOraClientLibrary(const TOraEnvironment& env, const QString& homeName)
{
    TOraClientSearch search;
    QStringList folders;
    auto addFolder = [&](const QString& f) {
        const QString clean = QDir::cleanPath(f.trimmed());
        if (!f.trimmed().isEmpty() && !folders.contains(clean)) folders << clean;
    };

    const TOraHomes homes(env, homeName);
    QList<TOraHome> ordered;
    if (const TOraHome* named = homeName.trimmed().isEmpty() ? nullptr : homes.FindHome(homeName))
        ordered << *named;
    for (const TOraHome& h : homes.Items())
        if (ordered.isEmpty() || h.Path != ordered.first().Path) ordered << h;
    for (const TOraHome& h : ordered) {
        addFolder(h.Path + QStringLiteral("/lib"));
        addFolder(h.Path);
    }
    for (const QString& p : env.LibraryPath.split(u':', Qt::SkipEmptyParts)) addFolder(p);
    for (const QString& f : env.ClientFolders) addFolder(f);

    search.Folders = folders;
    for (const QString& folder : folders) {
        for (const QString& file : CandidatesIn(folder)) {
            const int elfClass = ElfClassOf(file);
            if (elfClass == 64) {
                search.FileName = QFileInfo(file).absoluteFilePath();
                return search;
            }
            if (elfClass == 32) search.Only32Bit << file;
        }
    }
    return search;
}

} // namespace dac
