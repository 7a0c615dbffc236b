#pragma once
// What every fuzz target shares: a core application object (memory tables are
// QObjects), the input as text, and a private folder for targets that read files.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline void InitApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QString Text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes the input to a file of a private folder and returns its name.
inline QString InputFile(const uint8_t* data, size_t size, const char* name)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(name));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    return file;
}

// A broken property: report it the way the sanitizers do, with a crash.
#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) { \
            fprintf(stderr, "property failed: %s\n", #condition); \
            abort(); \
        } \
    } while (0)

} // namespace fuzz
