#pragma once
// Where the Oracle client lives and which servers it knows: the Oracle homes of
// the machine, the net service names (TNS aliases) of the tnsnames.ora file, and
// the direct-mode server strings of the logon dialog turned into the connect
// strings the client understands.
//
// All lookups take their environment from a TOraEnvironment value, so callers
// (and tests) decide which variables and files are consulted.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/rtl/SysUtils.h"

namespace dac {

// A tnsnames.ora file (or one it includes) is damaged or cannot be followed.
// The message names the file and, where it applies, the line (1-based).
class ETNSNamesError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// A direct-mode server string is not of the form "host:port:sn=NAME" or
// "host:port:sid=NAME".
class EServerStringError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The parts of the process environment the client lookups read.
struct TOraEnvironment {
    QString OracleHome;                             // ORACLE_HOME
    QString TNSAdmin;                               // TNS_ADMIN
    QString OratabFile = QStringLiteral("/etc/oratab");
    QString LibraryPath;                            // LD_LIBRARY_PATH
    // Folders searched for the client library after the homes and LibraryPath: the system's
    // library folders, then the Instant Client folders found on the machine.
    QStringList ClientFolders;

    // The values of the running process.
    static TOraEnvironment FromProcess();
};

// One Oracle home.
struct TOraHome {
    QString Name;      // how the home is named in preferences and lists: its path
    QString Path;      // the home folder, without a trailing separator
    QString TNSPath;   // the tnsnames.ora this home's client reads: TNS_ADMIN's
                       // when that file exists, else <Path>/network/admin/tnsnames.ora
                       // when that exists, else empty
};

// The Oracle homes of the machine, in this order and without repeats (by path):
// ORACLE_HOME, then the homes of the oratab file (lines "SID:path:flag"; "#"
// comments; entries whose folder does not exist are left out), then the home a
// preference names when it is an absolute path to an existing folder that is not
// listed yet. A home's folder must exist, except for ORACLE_HOME, which the user
// set on purpose. An oratab file that exists but cannot be read raises
// rtl::EFOpenError.
class TOraHomes {
public:
    TOraHomes() = default;
    explicit TOraHomes(const TOraEnvironment& env, const QString& preferredHome = QString());

    // Re-reads the homes from the environment.
    void Load(const TOraEnvironment& env, const QString& preferredHome = QString());

    int Count() const { return FItems.size(); }
    const TOraHome& operator[](int index) const { return FItems.at(index); }
    const QList<TOraHome>& Items() const { return FItems; }

    // The home whose name or path equals nameOrPath without regard to case
    // (a trailing separator ignored); nullptr when none.
    const TOraHome* FindHome(const QString& nameOrPath) const;

    // The home a client uses: the preferred one when it was given and found,
    // else the first; nullptr when there is no home.
    const TOraHome* DefaultHome() const;

    // The names of all homes, in order.
    QStringList Names() const;

private:
    QList<TOraHome> FItems;
    int FDefaultIndex = -1;
};

// One net service name of a tnsnames.ora file.
struct TTNSAlias {
    QString Name;         // as written, domain included ("ORCL.WORLD")
    QString Descriptor;   // the connect descriptor, comments removed and put on one
                          // line, blanks around "(", ")" and "=" dropped:
                          // "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521))...)"
    QString FileName;     // the file that defines it
    int Line = 0;         // 1-based line of its name in that file
};

// The server enumerator: lists the TNS aliases a client sees.
class TOraServerEnumerator {
public:
    // homeName chooses the home whose files are read (empty: all homes in order).
    explicit TOraServerEnumerator(const TOraEnvironment& env = TOraEnvironment::FromProcess(),
                                  const QString& homeName = QString());

    // The tnsnames.ora that is read: TNS_ADMIN/tnsnames.ora when it exists, else
    // the first existing network/admin/tnsnames.ora of the chosen home (or of
    // the homes in order); empty when there is none.
    QString TNSFileName() const;

    // Fills list with the alias names (cleared first), in file order. No file:
    // an empty list. A damaged file raises ETNSNamesError, an unreadable one
    // rtl::EFOpenError.
    void GetServerList(QStringList& list) const;

    // The aliases with their descriptors; the same rules.
    QList<TTNSAlias> GetAliases() const;

    // Parses one tnsnames.ora file and the files it includes ("IFILE = path",
    // a relative path taken from the including file's folder; a file already
    // being read or read before is not read again). An alias defined twice keeps
    // its first definition. Raises as GetServerList.
    static QList<TTNSAlias> ParseTNSFile(const QString& fileName);

    // Parses a tnsnames.ora text. fileName is used in messages and to resolve
    // relative includes. Descriptors may span lines, but a word in the first
    // column while a descriptor is still open means it lacks ")"; "#" starts a
    // comment to the end of the line (outside double quotes); "A, B = (...)"
    // defines several names at once.
    static QList<TTNSAlias> ParseTNSText(const QString& text, const QString& fileName = QString());

    // True when server has the direct-mode form "host:port:sn=NAME" or
    // "host:port:sid=NAME" (keys without regard to case).
    static bool IsDirectServerString(const QString& server);

    // The connect string for a direct-mode server string: "host:port/NAME" for
    // sn=, and "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=host)(PORT=port))
    // (CONNECT_DATA=(SID=NAME)))" (on one line) for sid=. An empty port means
    // 1521. Raises EServerStringError for any other form, an empty host or name,
    // or a port that is not a number from 1 to 65535.
    static QString DirectServerToConnectString(const QString& server);

private:
    TOraEnvironment FEnv;
    QString FHomeName;
};

} // namespace dac
