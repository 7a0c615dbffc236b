/*
 * Tells what kind of statement an SQL text is by its leading words, chooses and caches the driver
 * for a server string, and gives row delivery and batch execution a form that does not depend on
 * the driver. The kind is looked up from the first word where that suffices; TRUNCATE, ANALYZE,
 * SET, ALTER, CREATE and DROP are read again with up to eight words. Factories and cached drivers
 * share one registry under one mutex. A prefix has to be registered before a server string using
 * it is resolved, or that string goes to the OCI driver.
 */
#include "platform/dac/OraDriver.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/dac/oci/OciDriver.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <map>

namespace dac {

// ---------------------------------------------------------------------------------------------
// Type names

QString OraTypeName(int code, bool national)
{
    // The code is the same for the national and the plain form of VARCHAR2, CHAR and CLOB, so only
    // these three look at the flag. A code not listed comes back as its decimal digits, so the
    // result is not empty.
    switch (code) {
    case OraType::VARCHAR2: return national ? QStringLiteral("NVARCHAR2") : QStringLiteral("VARCHAR2");
    case OraType::NUMBER: return QStringLiteral("NUMBER");
    case OraType::INTEGER: return QStringLiteral("INTEGER");
    case OraType::LONG: return QStringLiteral("LONG");
    case OraType::DATE: return QStringLiteral("DATE");
    case OraType::RAW: return QStringLiteral("RAW");
    case OraType::LONG_RAW: return QStringLiteral("LONG RAW");
    case OraType::CHAR: return national ? QStringLiteral("NCHAR") : QStringLiteral("CHAR");
    case OraType::BINARY_FLOAT: return QStringLiteral("BINARY_FLOAT");
    case OraType::BINARY_DOUBLE: return QStringLiteral("BINARY_DOUBLE");
    case OraType::ROWID: return QStringLiteral("ROWID");
    case OraType::UROWID: return QStringLiteral("UROWID");
    case OraType::REF: return QStringLiteral("REF");
    case OraType::CLOB: return national ? QStringLiteral("NCLOB") : QStringLiteral("CLOB");
    case OraType::BLOB: return QStringLiteral("BLOB");
    case OraType::BFILE: return QStringLiteral("BFILE");
    case OraType::CURSOR: return QStringLiteral("CURSOR");
    case OraType::TIMESTAMP: return QStringLiteral("TIMESTAMP");
    case OraType::TIMESTAMP_TZ: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case OraType::TIMESTAMP_LTZ: return QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE");
    case OraType::INTERVAL_YM: return QStringLiteral("INTERVAL YEAR TO MONTH");
    case OraType::INTERVAL_DS: return QStringLiteral("INTERVAL DAY TO SECOND");
    case OraType::BOOLEAN: return QStringLiteral("BOOLEAN");
    default: return QString::number(code);
    }
}

// ---------------------------------------------------------------------------------------------
// Statement kinds

namespace {

// The next leading word of a statement from i (i moves past it), after blanks, comments and "(":
// a view of the text; "<<" for a label, "\"" for a quoted name, and any other character as
// itself. Empty at the text's end.
QStringView NextLeadingWord(const QString& text, int& i)
{
    const int n = text.size();
    while (i < n) {
        const QChar c = text[i];
        // Skipping "(" lets a parenthesised query such as "(select 1 from dual)" be told by
        // SELECT.
        if (c.isSpace() || c == u'(') { ++i; continue; }
        if (const int end = TOraScriptParser::CommentEnd(text, i); end >= 0) {
            i = end;
            continue;
        }
        // The label's name is passed over: from "<<a>> begin" the result is "<<" and i stands
        // after ">>". A label that is not closed uses up the rest of the text.
        if (c == u'<' && i + 1 < n && text[i + 1] == u'<') {   // <<label>> before a block
            const int end = text.indexOf(QStringLiteral(">>"), i + 2);
            i = end < 0 ? n : end + 2;
            return u"<<";
        }
        // Only the mark is returned, not the name, so a quoted name spelled like a keyword cannot
        // be mistaken for one.
        if (c == u'"') {                                        // quoted name
            const int end = text.indexOf(u'"', i + 1);
            i = end < 0 ? n : end + 1;
            return u"\"";
        }
        // Moving past the first character at once guarantees progress for punctuation too:
        // "commit;" gives "commit", then ";".
        const int start = i++;
        if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#')
            while (i < n && (text[i].isLetterOrNumber() || text[i] == u'_' || text[i] == u'$' || text[i] == u'#'))
                ++i;
        // The view points into the caller's text, which must outlive it and stay unchanged while
        // it is used.
        return QStringView(text).mid(start, i - start);
    }
    return {};
}

// The leading words of a statement, upper-cased (NextLeadingWord).
QStringList LeadingWords(const QString& text, int count)
{
    QStringList words;
    int i = 0;
    // The list is shorter than count when the text ends first, so callers check its size before
    // using the later words.
    while (words.size() < count) {
        const QStringView w = NextLeadingWord(text, i);
        if (w.isEmpty()) break;
        words << w.toString().toUpper();
    }
    return words;
}

// The code of a statement its first word tells alone, given as ASCII upper case; 0 for a word
// that needs the words after it, or that is none of these.
int FirstWordCode(QStringView word)
{
    struct TFirst { const char* Word; int Code; };
    static constexpr TFirst kFirst[] = {
        {"SELECT", SqlCode::Select}, {"WITH", SqlCode::Select}, {"INSERT", SqlCode::Insert},
        {"UPDATE", SqlCode::Update}, {"DELETE", SqlCode::Delete}, {"MERGE", SqlCode::Merge},
        {"BEGIN", SqlCode::PlSqlBlock}, {"DECLARE", SqlCode::PlSqlBlock}, {"<<", SqlCode::PlSqlBlock},
        {"CALL", SqlCode::Call}, {"COMMIT", SqlCode::Commit}, {"ROLLBACK", SqlCode::Rollback},
        {"SAVEPOINT", SqlCode::Savepoint}, {"LOCK", 35}, {"RENAME", 37}, {"COMMENT", 38}, {"GRANT", 28},
        {"REVOKE", 29}, {"AUDIT", 39}, {"NOAUDIT", 40}, {"EXPLAIN", 27}, {"VALIDATE", 23},
        {"ASSOCIATE", 168}, {"DISASSOCIATE", 169}};
    for (const TFirst& f : kFirst) {
        const qsizetype n = qsizetype(std::char_traits<char>::length(f.Word));
        // Comparing lengths first keeps a longer word from matching by its beginning ("WITHIN" is
        // not WITH) and keeps word[k] in range.
        if (word.size() != n) continue;
        qsizetype k = 0;
        while (k < n && word[k].unicode() == static_cast<unsigned char>(f.Word[k])) ++k;
        if (k == n) return f.Code;
    }
    return 0;
}

// One row of the table below. ObjectStatementCode takes the first row that matches, so the order
// of rows matters: a longer name must stand before the shorter one it begins with, as TYPE BODY
// before TYPE and DATABASE LINK before DATABASE.
struct TObjectCodes { const char* word; int create; int alter; int drop; };

// create / alter / drop code of each object word (0: none).
const TObjectCodes kObjects[] = {
    {"TABLE", 1, 26, 8},
    {"VIEW", 10, 88, 7},
    {"ROLE", 12, 79, 6},
    {"SEQUENCE", 13, 14, 16},
    {"SCHEMA", 17, 0, 0},
    {"CLUSTER", 18, 0, 22},
    {"USER", 19, 53, 11},
    {"INDEX", 20, 41, 21},
    {"PROCEDURE", 24, 25, 68},
    {"SYNONYM", 30, 0, 31},
    {"DATABASE LINK", 42, 0, 43},
    {"DATABASE", 44, 45, 0},
    {"ROLLBACK", 46, 47, 48},          // ROLLBACK SEGMENT
    {"TABLESPACE", 49, 50, 51},
    {"CONTROLFILE", 57, 0, 0},
    {"TRIGGER", 59, 60, 61},
    {"PROFILE", 65, 67, 66},
    {"MATERIALIZED VIEW LOG", 71, 72, 73},
    {"SNAPSHOT LOG", 71, 72, 73},
    {"MATERIALIZED VIEW", 74, 75, 76},
    {"SNAPSHOT", 74, 75, 76},
    {"TYPE BODY", 81, 82, 83},
    {"TYPE", 77, 80, 78},
    {"LIBRARY", 159, 0, 84},
    {"FUNCTION", 91, 92, 93},
    {"PACKAGE BODY", 97, 98, 99},
    {"PACKAGE", 94, 95, 96},
    {"DIRECTORY", 157, 0, 158},
    {"JAVA", 160, 161, 162},
    {"OPERATOR", 163, 183, 167},
    {"INDEXTYPE", 164, 0, 165},
    {"DIMENSION", 174, 175, 176},
    {"CONTEXT", 177, 0, 178},
    {"OUTLINE", 180, 179, 181},
};

// Words that may stand between CREATE/ALTER/DROP and the object word.
bool IsModifier(const QString& w)
{
    // Compared case-sensitively, so w must already be upper case. A word listed here is skipped
    // before the object lookup and therefore cannot also serve as the first word of an object
    // name.
    static const QStringList mods = {
        QStringLiteral("OR"), QStringLiteral("REPLACE"), QStringLiteral("FORCE"),
        QStringLiteral("NOFORCE"), QStringLiteral("NO"), QStringLiteral("EDITIONABLE"),
        QStringLiteral("NONEDITIONABLE"), QStringLiteral("EDITIONING"), QStringLiteral("PUBLIC"),
        QStringLiteral("SHARED"), QStringLiteral("UNIQUE"), QStringLiteral("BITMAP"),
        QStringLiteral("MULTIVALUE"), QStringLiteral("GLOBAL"), QStringLiteral("PRIVATE"),
        QStringLiteral("TEMPORARY"), QStringLiteral("IMMUTABLE"), QStringLiteral("BLOCKCHAIN"),
        QStringLiteral("SHARDED"), QStringLiteral("DUPLICATED"), QStringLiteral("BIGFILE"),
        QStringLiteral("SMALLFILE"), QStringLiteral("UNDO"), QStringLiteral("LOCAL"),
        QStringLiteral("AND"), QStringLiteral("COMPILE"), QStringLiteral("RESOLVE")};
    return mods.contains(w);
}

int ObjectStatementCode(const QStringList& w, int which)   // which: 0 create, 1 alter, 2 drop
{
    // w[0] is the verb itself. For "CREATE OR REPLACE PACKAGE BODY P" the loop stops at k = 3, the
    // candidates are "PACKAGE", "PACKAGE BODY" and "PACKAGE BODY P", and the PACKAGE BODY row
    // gives 97.
    int k = 1;
    while (k < w.size() && IsModifier(w[k])) ++k;
    if (k >= w.size()) return SqlCode::Unknown;
    const QString one = w[k];
    // When the words run out, the longer candidate repeats the shorter one, which changes nothing
    // in the comparison.
    const QString two = k + 1 < w.size() ? one + u' ' + w[k + 1] : one;
    const QString three = k + 2 < w.size() ? two + u' ' + w[k + 2] : two;
    for (const auto& o : kObjects) {
        const QString word = QString::fromLatin1(o.word);
        if (word == three || word == two || word == one) {
            // A 0 from the table is returned as it stands, for example for DROP SCHEMA; the search
            // does not go on to later rows.
            const int code = which == 0 ? o.create : which == 1 ? o.alter : o.drop;
            return code;
        }
    }
    return SqlCode::Unknown;
}

} // namespace

// Works in two passes: an in-place look at the first word that builds no strings, then, if that
// gives no code, upper-cased copies of the words and a branch for each verb that needs more of
// them.
int SqlFunctionCodeOf(const QString& sqlText)
{
    // Most statements are told by their first word, read in place when it is ASCII: the words
    // after it are read only for those that need them.
    {
        int i = 0;
        const QStringView word = NextLeadingWord(sqlText, i);
        // Leaving here for a text with nothing but blanks, comments or "(" is what makes w[0]
        // valid further down.
        if (word.isEmpty()) return SqlCode::Unknown;
        // 12 is the length of DISASSOCIATE, the longest word FirstWordCode knows; a longer word
        // cannot match and would not fit the buffer.
        if (word.size() <= 12) {
            char16_t upper[12];
            bool ascii = true;
            for (qsizetype k = 0; k < word.size() && ascii; ++k) {
                const char16_t u = word[k].unicode();
                ascii = u < 0x80;
                upper[k] = u >= 'a' && u <= 'z' ? char16_t(u - 32) : u;
            }
            if (ascii)
                if (const int code = FirstWordCode(QStringView(upper, word.size()))) return code;
        }
    }
    QStringList w = LeadingWords(sqlText, 1);
    static const QStringList kNeedMore = {QStringLiteral("TRUNCATE"), QStringLiteral("ANALYZE"), QStringLiteral("SET"),
                                          QStringLiteral("ALTER"), QStringLiteral("CREATE"), QStringLiteral("DROP")};
    // Eight words cover long runs of modifiers: in "CREATE OR REPLACE NO FORCE EDITIONABLE
    // EDITIONING VIEW" the object word is the eighth. The list is replaced here, so the reference
    // to w[0] may only be taken afterwards.
    if (kNeedMore.contains(w[0])) w = LeadingWords(sqlText, 8);
    const QString& first = w[0];
    // Empty when there is no second word; the comparisons below then fail and the verb's general
    // result applies, such as 85 for a bare TRUNCATE.
    const QString second = w.size() > 1 ? w[1] : QString();

    // A word other than ASCII upper-cases to one of them too (a dotless i to I).
    if (const int code = FirstWordCode(first)) return code;
    if (first == QStringLiteral("TRUNCATE"))
        return second == QStringLiteral("CLUSTER") ? 86 : 85;
    if (first == QStringLiteral("ANALYZE")) {
        if (second == QStringLiteral("INDEX")) return 63;
        if (second == QStringLiteral("CLUSTER")) return 64;
        return 62;
    }
    if (first == QStringLiteral("SET")) {
        if (second == QStringLiteral("TRANSACTION")) return SqlCode::SetTransaction;
        if (second == QStringLiteral("ROLE")) return 2;
        if (second == QStringLiteral("CONSTRAINTS") || second == QStringLiteral("CONSTRAINT"))
            return 90;
        return SqlCode::Unknown;
    }
    // These second words have no row in kObjects, so they must be handled before the object
    // lookup, which would give Unknown for them.
    if (first == QStringLiteral("ALTER")) {
        if (second == QStringLiteral("SESSION")) return SqlCode::AlterSession;
        if (second == QStringLiteral("SYSTEM")) return 32;
        if (second == QStringLiteral("TRACING")) return 58;
        if (second == QStringLiteral("RESOURCE")) return 70;
        return ObjectStatementCode(w, 1);
    }
    if (first == QStringLiteral("CREATE")) {
        if (second == QStringLiteral("BITMAPFILE")) return 87;
        return ObjectStatementCode(w, 0);
    }
    if (first == QStringLiteral("DROP")) {
        if (second == QStringLiteral("BITMAPFILE")) return 89;
        return ObjectStatementCode(w, 2);
    }
    return SqlCode::Unknown;
}

namespace {

// Lock guards both maps. The prefix comes first in a driver's key so that the drivers of one
// prefix, whatever their home, can be found and dropped together.
struct TRegistry {
    QMutex Lock;
    std::map<QString, TOraDriverFactory> Factories;               // prefix (lower case)
    std::map<QString, std::shared_ptr<IOraDriver>> Drivers;       // prefix + '\n' + home
};

// A function-local static is built on first use and its construction is thread-safe, so
// registering from another file's static initializer works in any initialization order.
TRegistry& Registry()
{
    static TRegistry r;
    return r;
}

} // namespace

// Registering a prefix again replaces its factory and forgets the drivers the old one made, so the
// next OraDriverFor builds a new one. Drivers already handed out live on through their holders'
// shared pointers.
void RegisterOraDriver(const QString& prefix, TOraDriverFactory factory)
{
    auto& r = Registry();
    QMutexLocker lock(&r.Lock);
    const QString key = prefix.toLower();
    r.Factories[key] = std::move(factory);
    for (auto it = r.Drivers.begin(); it != r.Drivers.end();) {
        // erase returns the next element, so the iterator is advanced only when nothing was
        // removed.
        if (it->first.section(u'\n', 0, 0) == key) it = r.Drivers.erase(it);
        else ++it;
    }
}

bool IsOraDriverRegistered(const QString& prefix)
{
    auto& r = Registry();
    QMutexLocker lock(&r.Lock);
    return r.Factories.count(prefix.toLower()) > 0;
}

// Returns one shared driver per prefix and home, made at the first request. Prefixes are matched
// without regard to case, and a string that matches none gets the OCI driver.
std::shared_ptr<IOraDriver> OraDriverFor(const QString& server, const QString& homeName)
{
    auto& r = Registry();
    QMutexLocker lock(&r.Lock);
    const QString s = server.trimmed().toLower();
    QString prefix;
    for (const auto& [key, factory] : r.Factories) {
        // The colon keeps a prefix from matching inside a longer name: "abc" takes "abc" and
        // "abc:db1" but not "abcd".
        if (s == key || s.startsWith(key + u':')) { prefix = key; break; }
    }
    // The control character keeps the default driver's entries apart from those of a driver
    // registered under the plain prefix "oci".
    const QString cacheKey = (prefix.isEmpty() ? QStringLiteral("\x01oci") : prefix) + u'\n'
                             + homeName;
    auto found = r.Drivers.find(cacheKey);
    if (found != r.Drivers.end()) return found->second;
    // The driver is created with the lock held, so two threads cannot make it twice. A factory
    // must therefore not call back into the registry functions: the mutex is not recursive and
    // would deadlock.
    std::shared_ptr<IOraDriver> driver;
    if (prefix.isEmpty()) driver = oci::CreateOciDriver(homeName);
    else driver = r.Factories[prefix](homeName);
    // Not reached when creation throws, so a failure is not cached and the next request tries
    // again.
    r.Drivers[cacheKey] = driver;
    return driver;
}

QString DirectServerToDescriptor(const QString& server)
{
    // Any other server string passes through unchanged, so callers need not test the form first.
    if (!TOraServerEnumerator::IsDirectServerString(server)) return server;
    return TOraServerEnumerator::DirectServerToConnectString(server);
}

} // namespace dac

namespace dac {

// A sink such as TFetchSink tells columns apart by counting calls, so each cell is handed over
// once, in column order and nulls included, and EndRow closes the row and starts the count again.
void HandRows(const std::vector<TOraRow>& rows, IOraRowSink& sink)
{
    for (const TOraRow& row : rows) {
        for (const QVariant& v : row) sink.Value(v);
        sink.EndRow();
    }
}

// Gets the rows through Fetch and buffers the whole page first, so a Fetch that throws leaves the
// sink untouched. The count returned is the one Fetch reported, whatever the sink did with the
// rows.
int IOraStatement::FetchInto(int maxRows, IOraRowSink& sink)
{
    std::vector<TOraRow> rows;
    const int n = Fetch(maxRows, rows);
    HandRows(rows, sink);
    return n;
}

// Runs a batch one set of values at a time, each bind's Value being a list with an item per
// iteration. With 3 iterations, ID = [1, 2, 3] and NAME = [a, b], the third run gets ID 3 and a
// null NAME.
qint64 ExecuteIterations(const TOraBinds& binds, int iterations, bool collect,
                         std::vector<TOraBatchError>& errors,
                         const std::function<qint64(TOraBinds&)>& run)
{
    qint64 total = 0;
    for (int i = 0; i < iterations; ++i) {
        // A fresh copy per iteration keeps the lists in binds whole for the next one; what run
        // changes in its copy does not reach the caller's binds.
        TOraBinds one = binds;
        for (auto& b : one) {
            const QVariantList items = b.Value.toList();
            b.Value = i < items.size() ? items.at(i) : QVariant();
            // The copied flag described the list, so it is set anew for the single item.
            b.IsNull = !b.Value.isValid() || b.Value.isNull();
        }
        try {
            total += run(one);
        } catch (const rtl::EOraError& e) {
            // A break or a lost connection ends the whole run, batch errors or not.
            if (!collect || e.Code() == 1013 || e.Code() == 3113 || e.Code() == 3114
                || e.Code() == 3135 || e.Code() == 3156)
                throw;
            // The index counts from 0. If the second of three runs fails with collect on, an entry
            // with index 1 is added, the third still runs, and the total covers the first and
            // third. Entries already in errors stay.
            errors.push_back({i, e.Code(), e.Message()});
        }
    }
    return total;
}

QString IOraConnection::ServerRelease()
{
    // Takes the first number with one to four dotted parts after it, so a banner with "19c ...
    // Release 19.0.0.0.0" skips "19c", which has no dot, and gives 19.0.0.0.0.
    static const QRegularExpression re(QStringLiteral("(\\d+(?:\\.\\d+){1,4})"));
    const auto m = re.match(ServerVersion());
    if (m.hasMatch()) return m.captured(1);
    // Without a dotted number in the text, the release is cut from the numeric version, two
    // decimal digits per part: 190300 gives 19, 3 and 0, thus "19.3.0.0.0".
    const int n = ServerVersionNumber();
    return QStringLiteral("%1.%2.%3.0.0").arg(n / 10000).arg(n / 100 % 100).arg(n % 100);
}

} // namespace dac
