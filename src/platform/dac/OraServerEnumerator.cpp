/*
 * Finds the Oracle homes of a machine and reads net service names from a tnsnames.ora file.
 * TOraHomes builds an ordered home list from a TOraEnvironment, and TOraServerEnumerator uses it
 * to choose the file when TNS_ADMIN gives none. The text then goes through TTNSParser, which runs
 * again for each newly included file and adds to one shared result, so file order and first
 * definitions hold across includes. Direct-mode strings take a separate path: ParseDirect splits
 * and checks them, and the public functions either report its verdict or build a connect string
 * from the parts.
 */
#include "platform/dac/OraServerEnumerator.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "platform/rtl/TextEncoding.h"

namespace dac {

namespace {

// Gives paths one spelling so that they can be compared as text: " /u01/db/ " becomes "/u01/db".
// The root "/" keeps its slash, and an empty path stays empty, which TOraHomes::Load relies on to
// ignore it.
QString CleanPath(const QString& path)
{
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString ExistingFile(const QString& folder, const QString& relative)
{
    // QDir takes an empty path as the current folder, so without this test an unset variable would
    // pick up a file lying there.
    if (folder.isEmpty())
        return QString();
    const QString f = QDir(folder).filePath(relative);
    return QFileInfo(f).isFile() ? QDir::cleanPath(f) : QString();
}

// Both TOraHomes::Load and TNSFileName ask this first, which gives the TNS_ADMIN file precedence
// over the files of the homes.
QString TNSAdminFile(const TOraEnvironment& env)
{
    return ExistingFile(env.TNSAdmin.trimmed(), QStringLiteral("tnsnames.ora"));
}

// ---- tnsnames.ora ---------------------------------------------------------

bool IsNameChar(QChar c)
{
    // Dots and hyphens pass, so "ORCL.WORLD" is one name. ReadDescriptor uses the same test to
    // spot a new entry in the first column.
    return !c.isSpace() && c != u'=' && c != u',' && c != u'(' && c != u')' && c != u'#'
        && c != u'"';
}

// A single forward pass over one text, with i as the read position and line as its 1-based line.
// The visited set, the result and the name set are references owned by the caller, so a nested
// parser for an included file continues the same lists. Errors leave through Fail as exceptions.
class TTNSParser {
public:
    TTNSParser(const QString& text, const QString& fileName, QSet<QString>& visited,
               QList<TTNSAlias>& result, QSet<QString>& names)
        : s(text), n(text.size()), FFileName(fileName), FVisited(visited), FResult(result),
          FNames(names)
    {
    }

    void Run()
    {
        for (;;) {
            SkipBlanksAndComments();
            if (i >= n)
                return;
            ParseEntry();
        }
    }

private:
    // Held by reference: the text must outlive the parser. The callers keep it in a local variable
    // or parameter while Run works.
    const QString& s;
    const int n;
    int i = 0;
    int line = 1;
    QString FFileName;
    // Canonical paths of the files already entered, used to stop include cycles.
    QSet<QString>& FVisited;
    QList<TTNSAlias>& FResult;
    // Upper-case forms of the names already in FResult, so "orcl" and "ORCL" count as one alias.
    QSet<QString>& FNames;

    // Being noreturn, it lets callers go on without a return value, as at the end of
    // ReadDescriptor. Text parsed without a file name gets a message that gives the line alone.
    [[noreturn]] void Fail(int atLine, const QString& what) const
    {
        if (FFileName.isEmpty())
            throw ETNSNamesError(QStringLiteral("Error in TNS names text at line %1: %2")
                                     .arg(atLine).arg(what));
        throw ETNSNamesError(QStringLiteral("Error in TNS names file \"%1\" at line %2: %3")
                                 .arg(QDir::toNativeSeparators(FFileName)).arg(atLine).arg(what));
    }

    // Moves over one character, counting lines (CR LF, LF and CR end a line).
    void Step()
    {
        // For CR LF, i first moves to the LF and then past it, so the pair counts as one line.
        if (s[i] == u'\r') {
            if (i + 1 < n && s[i + 1] == u'\n')
                ++i;
            ++line;
        } else if (s[i] == u'\n') {
            ++line;
        }
        ++i;
    }

    bool AtLineStart() const { return i == 0 || s[i - 1] == u'\n' || s[i - 1] == u'\r'; }

    void SkipComment()
    {
        // Stops before the line end rather than after it, so that the caller still sees the break
        // and counts it through Step.
        while (i < n && s[i] != u'\n' && s[i] != u'\r')
            ++i;
    }

    void SkipBlanksAndComments()
    {
        while (i < n) {
            if (s[i] == u'#')
                SkipComment();
            else if (s[i].isSpace())
                Step();
            else
                break;
        }
    }

    QString ReadName()
    {
        const int start = i;
        while (i < n && IsNameChar(s[i]))
            ++i;
        return s.mid(start, i - start);
    }

    // Reads one "name[, name...] = value" entry. Run calls it with i on a character that is
    // neither blank nor the start of a comment, and each path either moves past the entry or
    // raises, so the loop in Run ends.
    void ParseEntry()
    {
        // Taken before anything is read, because a descriptor moves line on. All names of "A, B =
        // (...)" report this line, even when B stands on a later one.
        const int entryLine = line;
        QStringList names;
        for (;;) {
            const QString name = ReadName();
            // Also catches a dangling comma: in "A, = (...)" the second read stops at "=" at once
            // and yields nothing.
            if (name.isEmpty()) {
                if (i < n)
                    Fail(line, QStringLiteral("a net service name was expected, found \"%1\"").arg(s[i]));
                Fail(line, QStringLiteral("a net service name was expected"));
            }
            names << name;
            SkipBlanksAndComments();
            if (i < n && s[i] == u',') {
                ++i;
                SkipBlanksAndComments();
                continue;
            }
            break;
        }
        if (i >= n || s[i] != u'=')
            Fail(line, QStringLiteral("\"=\" was expected after \"%1\"").arg(names.join(QStringLiteral(", "))));
        ++i;
        SkipBlanksAndComments();

        // IFILE is an include only as the sole name of an entry; in a list with other names it is
        // treated as an ordinary alias.
        if (names.size() == 1 && names[0].compare(QStringLiteral("IFILE"), Qt::CaseInsensitive) == 0) {
            Include(ReadIncludeValue(entryLine), entryLine);
            return;
        }
        if (i >= n || s[i] != u'(')
            Fail(line, QStringLiteral("the connect descriptor of \"%1\" must begin with \"(\"")
                           .arg(names.join(QStringLiteral(", "))));
        const QString descriptor = ReadDescriptor(names.join(QStringLiteral(", ")));
        // Names in a list share one descriptor, but each is checked on its own: if A is known
        // already, "A, B = (...)" still adds B.
        for (const QString& name : names) {
            const QString key = name.toUpper();
            if (FNames.contains(key))
                continue;   // the first definition counts
            FNames.insert(key);
            FResult << TTNSAlias{name, descriptor, FFileName, entryLine};
        }
    }

    // Reads a parenthesised descriptor, dropping comments and putting it on one
    // line without blanks around "(", ")" and "=".
    QString ReadDescriptor(const QString& names)
    {
        const int startLine = line;
        QString out;
        bool pendingSpace = false;
        int depth = 0;
        // Blanks are remembered and written only when a further character shows they separate two
        // words. "(HOST = my host )" becomes "(HOST=my host)": the blanks next to "=" and ")"
        // vanish, the one between the words stays.
        auto put = [&](QChar c) {
            const bool tight = c == u'(' || c == u')' || c == u'=';
            if (pendingSpace && !out.isEmpty() && !tight) {
                const QChar last = out.back();
                if (last != u'(' && last != u')' && last != u'=')
                    out += u' ';
            }
            pendingSpace = false;
            out += c;
        };
        while (i < n) {
            const QChar c = s[i];
            if (c == u'#') {
                SkipComment();
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                // Step takes CR LF as a whole, so s[i] is now the first character of the next
                // line. A line opening with a blank or a parenthesis continues the descriptor.
                Step();
                pendingSpace = true;
                // A word in the first column starts the next entry: this one was
                // not closed.
                if (i < n && AtLineStart() && IsNameChar(s[i]))
                    Fail(startLine, QStringLiteral("the connect descriptor of \"%1\" lacks \")\"").arg(names));
                continue;
            }
            if (c.isSpace()) {
                ++i;
                pendingSpace = true;
                continue;
            }
            // Quoted text is copied unchanged, so parentheses, "#" and blanks inside it neither
            // alter the depth nor start a comment nor get squeezed.
            if (c == u'"') {
                // A quoted value ends on its own line; the scan stops there.
                int close = i + 1;
                while (close < n && s[close] != u'"' && s[close] != u'\n' && s[close] != u'\r')
                    ++close;
                if (close >= n || s[close] != u'"')
                    Fail(line, QStringLiteral("unclosed quote in the connect descriptor of \"%1\"").arg(names));
                put(u'"');
                // The length takes in the closing quote: with i = 5 and close = 9, four characters
                // are copied, three of content and the quote.
                out += s.mid(i + 1, close - i);
                i = close + 1;
                continue;
            }
            put(c);
            ++i;
            if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                // ParseEntry guarantees that the first character is "(", so the depth is at least
                // 1 before a ")" can arrive. On return i stands just after the closing
                // parenthesis.
                if (--depth == 0)
                    return out;
            }
        }
        // Reports the line where the descriptor opened, since the end of the text says little
        // about which entry is incomplete.
        Fail(startLine, QStringLiteral("the connect descriptor of \"%1\" lacks \")\"").arg(names));
    }

    QString ReadIncludeValue(int entryLine)
    {
        QString value;
        // Quotes allow a "#" in the path; without them "#" ends the value and surrounding blanks
        // are trimmed.
        if (i < n && s[i] == u'"') {
            const int close = s.indexOf(u'"', i + 1);
            if (close < 0)
                Fail(entryLine, QStringLiteral("unclosed quote in IFILE"));
            value = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const int start = i;
            while (i < n && s[i] != u'\n' && s[i] != u'\r' && s[i] != u'#')
                ++i;
            value = s.mid(start, i - start).trimmed();
        }
        if (value.isEmpty())
            Fail(entryLine, QStringLiteral("IFILE names no file"));
        return value;
    }

    // Reads the included file at the place of the IFILE entry. Its aliases therefore come before
    // those that follow in the including file, and win over them when a name repeats.
    void Include(const QString& value, int entryLine)
    {
        QString path = QDir::fromNativeSeparators(value);
        if (QDir::isRelativePath(path)) {
            const QString base = FFileName.isEmpty() ? QDir::currentPath() : QFileInfo(FFileName).absolutePath();
            path = QDir(base).filePath(path);
        }
        path = QDir::cleanPath(path);
        const QFileInfo fi(path);
        if (!fi.isFile())
            Fail(entryLine, QStringLiteral("the included file \"%1\" does not exist")
                                .arg(QDir::toNativeSeparators(path)));
        // The canonical path resolves symbolic links, so one file reached by two routes is
        // recognised as the same.
        const QString key = fi.canonicalFilePath();
        if (FVisited.contains(key))
            return;   // read already: an include cycle or a repeated include
        // Must happen before the nested Run: a file that includes itself, directly or through
        // another, would otherwise recurse without end.
        FVisited.insert(key);
        const QString text = rtl::LoadTextFile(path);
        TTNSParser(text, path, FVisited, FResult, FNames).Run();
    }
};

// ---- direct-mode server strings -----------------------------------------

struct TDirectServer {
    QString Host;
    // Stays at this value when the port is left empty, as in "host::sn=NAME".
    int Port = 1521;
    bool IsSID = false;
    QString Name;
};

// Parses "host:port:sn=NAME" / "host:port:sid=NAME"; false with a reason when
// the text has another form.
bool ParseDirect(const QString& server, TDirectServer& d, QString& reason)
{
    // Splits from the right, because an IPv6 host contains colons itself. "[::1]:1522:sid=XE"
    // gives the tail "sid=XE", then port 1522, then host "::1" without brackets. On false, d may
    // be partly filled and reason says why.
    const QString s = server.trimmed();
    const int last = s.lastIndexOf(u':');
    if (last < 0) {
        reason = QStringLiteral("it has no \":\"");
        return false;
    }
    const QString tail = s.mid(last + 1).trimmed();
    const int eq = tail.indexOf(u'=');
    const QString key = eq < 0 ? QString() : tail.left(eq).trimmed().toLower();
    if (key != u"sn" && key != u"sid") {
        reason = QStringLiteral("it does not end with \"sn=name\" or \"sid=name\"");
        return false;
    }
    d.IsSID = key == u"sid";
    d.Name = tail.mid(eq + 1).trimmed();
    if (d.Name.isEmpty()) {
        reason = QStringLiteral("the service name or SID is empty");
        return false;
    }
    const QString rest = s.left(last);
    const int colon = rest.lastIndexOf(u':');
    // A last colon inside the brackets belongs to the address: in "[::1]:sid=XE" the rest is
    // "[::1]", whose last colon lies before "]", so there is no port field.
    if (colon < 0 || (rest.startsWith(u'[') && colon < rest.lastIndexOf(u']'))) {
        reason = QStringLiteral("the port is missing");
        return false;
    }
    d.Host = rest.left(colon).trimmed();
    if (d.Host.startsWith(u'[') && d.Host.endsWith(u']'))
        d.Host = d.Host.mid(1, d.Host.size() - 2).trimmed();
    if (d.Host.isEmpty()) {
        reason = QStringLiteral("the host is empty");
        return false;
    }
    const QString port = rest.mid(colon + 1).trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        d.Port = port.toInt(&ok);
        if (!ok || d.Port < 1 || d.Port > 65535) {
            reason = QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(port);
            return false;
        }
    }
    return true;
}

} // namespace

// ---- environment and homes ------------------------------------------------

TOraEnvironment TOraEnvironment::FromProcess()
{
    TOraEnvironment env;
    env.OracleHome = qEnvironmentVariable("ORACLE_HOME");
    env.TNSAdmin = qEnvironmentVariable("TNS_ADMIN");
    env.LibraryPath = qEnvironmentVariable("LD_LIBRARY_PATH");
    env.ClientFolders = {QStringLiteral("/usr/local/lib"), QStringLiteral("/usr/lib/x86_64-linux-gnu"),
                         QStringLiteral("/usr/lib64"), QStringLiteral("/usr/lib"),
                         QStringLiteral("/lib64"), QStringLiteral("/lib")};
    // Instant Client: unpacked under /opt/oracle, or installed from Oracle's packages.
    const QDir opt(QStringLiteral("/opt/oracle"));
    // Reverse name order lists instantclient_21_1 before instantclient_19_8. A missing /opt/oracle
    // simply yields no entries.
    for (const QString& d : opt.entryList({QStringLiteral("instantclient*")}, QDir::Dirs, QDir::Name | QDir::Reversed))
        env.ClientFolders << opt.filePath(d);
    const QDir usrOracle(QStringLiteral("/usr/lib/oracle"));
    for (const QString& v : usrOracle.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        env.ClientFolders << usrOracle.filePath(v + QStringLiteral("/client64/lib"));
    return env;
}

TOraHomes::TOraHomes(const TOraEnvironment& env, const QString& preferredHome)
{
    Load(env, preferredHome);
}

// Rebuilds the list from nothing, so pointers obtained earlier from FindHome or DefaultHome must
// not be used after it.
void TOraHomes::Load(const TOraEnvironment& env, const QString& preferredHome)
{
    FItems.clear();
    FDefaultIndex = -1;
    const QString tnsAdminFile = TNSAdminFile(env);

    // Adds a home unless its cleaned path is listed already, so the order of the calls below
    // decides the order of the homes. A TNS_ADMIN file, when there is one, becomes the TNSPath of
    // every home.
    auto add = [&](const QString& rawPath) {
        const QString path = CleanPath(rawPath);
        if (path.isEmpty())
            return;
        for (const TOraHome& h : std::as_const(FItems))
            if (h.Path == path)
                return;
        TOraHome home;
        home.Name = path;
        home.Path = path;
        home.TNSPath = !tnsAdminFile.isEmpty()
            ? tnsAdminFile
            : ExistingFile(path, QStringLiteral("network/admin/tnsnames.ora"));
        FItems << home;
    };

    if (!env.OracleHome.trimmed().isEmpty())
        add(env.OracleHome);

    if (!env.OratabFile.isEmpty() && QFileInfo(env.OratabFile).isFile()) {
        const QString text = rtl::LoadTextFile(env.OratabFile);
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (QString l : lines) {
            const int hash = l.indexOf(u'#');
            if (hash >= 0)
                l.truncate(hash);
            // "orcl:/u01/db:Y" gives "/u01/db" as the second field. Blank and comment lines leave
            // a single field and are skipped.
            const QStringList fields = l.trimmed().split(u':');
            if (fields.size() < 2)
                continue;
            const QString path = fields[1].trimmed();
            if (!path.isEmpty() && QFileInfo(path).isDir())
                add(path);
        }
    }

    const QString preferred = preferredHome.trimmed();
    if (!preferred.isEmpty()) {
        // A preference that is not an absolute path can only select a listed home by name or path;
        // it never adds one.
        if (!FindHome(preferred) && QDir::isAbsolutePath(QDir::fromNativeSeparators(preferred))
            && QFileInfo(preferred).isDir())
            add(preferred);
        // Searched again because add may just have appended the home. The pointer refers to an
        // element of FItems, whose storage is contiguous, so the subtraction gives its index.
        if (const TOraHome* h = FindHome(preferred))
            FDefaultIndex = int(h - FItems.constData());
    }
    if (FDefaultIndex < 0 && !FItems.isEmpty())
        FDefaultIndex = 0;
}

const TOraHome* TOraHomes::FindHome(const QString& nameOrPath) const
{
    const QString wanted = nameOrPath.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    // The name is compared as typed, the path in cleaned form, so "/u01/db/" finds "/u01/db".
    const QString asPath = CleanPath(wanted);
    for (const TOraHome& h : FItems) {
        if (h.Name.compare(wanted, Qt::CaseInsensitive) == 0
            || h.Path.compare(asPath, Qt::CaseInsensitive) == 0)
            return &h;
    }
    return nullptr;
}

const TOraHome* TOraHomes::DefaultHome() const
{
    // An index is stored rather than a pointer, so copying a TOraHomes object leaves the copy
    // referring to its own items.
    return FDefaultIndex >= 0 ? &FItems.at(FDefaultIndex) : nullptr;
}

QStringList TOraHomes::Names() const
{
    QStringList names;
    for (const TOraHome& h : FItems)
        names << h.Name;
    return names;
}

// ---- server enumerator ----------------------------------------------------

TOraServerEnumerator::TOraServerEnumerator(const TOraEnvironment& env, const QString& homeName)
    : FEnv(env), FHomeName(homeName)
{
}

QString TOraServerEnumerator::TNSFileName() const
{
    const QString tnsAdminFile = TNSAdminFile(FEnv);
    if (!tnsAdminFile.isEmpty())
        return tnsAdminFile;
    // The homes are read afresh on each call, so changes to oratab or the folders are noticed. If
    // the default home has no file, the others are tried in order.
    const TOraHomes homes(FEnv, FHomeName);
    if (const TOraHome* h = homes.DefaultHome(); h && !h->TNSPath.isEmpty())
        return h->TNSPath;
    for (const TOraHome& h : homes.Items())
        if (!h.TNSPath.isEmpty())
            return h.TNSPath;
    return QString();
}

QList<TTNSAlias> TOraServerEnumerator::GetAliases() const
{
    const QString file = TNSFileName();
    return file.isEmpty() ? QList<TTNSAlias>() : ParseTNSFile(file);
}

void TOraServerEnumerator::GetServerList(QStringList& list) const
{
    // Cleared before parsing, so the list is empty, not stale, when GetAliases raises.
    list.clear();
    for (const TTNSAlias& a : GetAliases())
        list << a.Name;
}

QList<TTNSAlias> TOraServerEnumerator::ParseTNSFile(const QString& fileName)
{
    // Made absolute so that relative includes resolve against the file's own folder; this is also
    // the FileName the aliases carry.
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    const QString text = rtl::LoadTextFile(path);
    // The starting file counts as visited from the outset, so an include that leads back to it is
    // skipped.
    QSet<QString> visited{QFileInfo(path).canonicalFilePath()};
    QList<TTNSAlias> result;
    QSet<QString> names;
    TTNSParser(text, path, visited, result, names).Run();
    return result;
}

QList<TTNSAlias> TOraServerEnumerator::ParseTNSText(const QString& text, const QString& fileName)
{
    QSet<QString> visited;
    // The name need not belong to an existing file; it then serves for messages and for resolving
    // includes only.
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile())
        visited.insert(QFileInfo(fileName).canonicalFilePath());
    QList<TTNSAlias> result;
    QSet<QString> names;
    TTNSParser(text, fileName, visited, result, names).Run();
    return result;
}

// Applies the full check of ParseDirect, so a string with port 70000 is false here just as it
// raises in DirectServerToConnectString.
bool TOraServerEnumerator::IsDirectServerString(const QString& server)
{
    TDirectServer d;
    QString reason;
    return ParseDirect(server, d, reason);
}

QString TOraServerEnumerator::DirectServerToConnectString(const QString& server)
{
    TDirectServer d;
    QString reason;
    if (!ParseDirect(server, d, reason))
        throw EServerStringError(
            QStringLiteral("Invalid direct connection \"%1\": %2. Expected host:port:sn=name or host:port:sid=name.")
                .arg(server.trimmed(), reason));
    // The short host:port/name form names a service, so a SID needs the full descriptor.
    if (d.IsSID)
        return QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=%1)(PORT=%2))(CONNECT_DATA=(SID=%3)))")
            .arg(d.Host).arg(d.Port).arg(d.Name);
    // ParseDirect removed the brackets of an IPv6 host. They return here because its colons would
    // run into the port: "::1" becomes "[::1]:1521/NAME".
    const QString host = d.Host.contains(u':') ? u'[' + d.Host + u']' : d.Host;
    return QStringLiteral("%1:%2/%3").arg(host).arg(d.Port).arg(d.Name);
}

} // namespace dac
