#pragma once
// Where the Oracle client library is, and why it cannot be used when it is not.
//
// The connection commands check for the client with FindOraClientLibrary before a logon, and the
// OCI driver loads the file the same search finds, so what the user is told and what is loaded
// are the same file. A problem with the client is an EOraClientLibraryError, a class of its own,
// so callers branch on it rather than on message text.

#include "platform/dac/OraServerEnumerator.h"
#include "platform/rtl/SysUtils.h"

#include <QString>
#include <QStringList>

namespace dac {

// The file name of the client library.
inline const QString& OraClientLibraryName()
{
    static const QString name = QStringLiteral("libclntsh.so");
    return name;
}

enum class TOraClientProblem {
    NotFound,       // no client library in any folder sought
    Only32Bit,      // only 32-bit client libraries were found; the program needs a 64-bit one
    CannotLoad      // the file was found but could not be loaded, or lacks a function
};

class EOraClientLibraryError : public rtl::Exception {
public:
    EOraClientLibraryError(TOraClientProblem problem, const QString& message)
        : rtl::Exception(message), FProblem(problem) {}
    TOraClientProblem Problem() const { return FProblem; }

private:
    TOraClientProblem FProblem;
};

// What a search found.
struct TOraClientSearch {
    QString FileName;           // the 64-bit client library to load; empty when none
    QStringList Folders;        // every folder sought, in order
    QStringList Only32Bit;      // 32-bit client libraries met on the way
    bool Found() const { return !FileName.isEmpty(); }

    // The error that tells the user why there is no client (Found() false).
    EOraClientLibraryError Problem() const;
};

// The ELF class of a file: 32 or 64; 0 when the file is not an ELF object or cannot be read.
int ElfClassOf(const QString& fileName);

// Searches, in this order, the lib folder (then the folder itself, as Instant Client is unpacked)
// of the home homeName names, then of the other homes, then the folders of LD_LIBRARY_PATH,
// then env.ClientFolders. In each folder "libclntsh.so" comes first, then "libclntsh.so.N"
// from the highest N. The first 64-bit file wins; 32-bit files are noted; files that are not
// ELF objects are passed over.
TOraClientSearch FindOraClientLibrary(const TOraEnvironment& env, const QString& homeName = QString());

} // namespace dac
