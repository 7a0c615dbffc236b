// Roles and their grants, database links and directories: kept in the dictionary
// (KS$ROLES, KS$ROLE_PRIVS, KS$SYS_PRIVS, KS$DB_LINKS, KS$DIRECTORIES) behind DBA_ROLES,
// DBA_SYS_PRIVS, USER_ROLE_PRIVS, SESSION_ROLES, ALL_DB_LINKS and ALL_DIRECTORIES. A link is
// only a name here: a statement that goes through one is ORA-03001.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"

namespace dac::standin {

using ddl::Ora;
using ddl::TCur;

// The identification of CREATE and ALTER ROLE: KS$ROLES.PASSWORD_REQUIRED as DBA_ROLES shows it
// ("NO", "YES" for a password, "EXTERNAL"); empty when the statement names none.
static QString RoleIdentification(TCur& c)
{
    // Three outcomes must stay apart: "NO" for an explicit NOT IDENTIFIED, a kind for IDENTIFIED,
    // and an empty string when no clause is there. CreateRole and AlterRole treat the empty string
    // differently.
    if (c.Eat("NOT")) {
        c.Expect("IDENTIFIED", QStringLiteral("ORA-00922: missing or invalid option"));
        return QStringLiteral("NO");
    }
    if (!c.Eat("IDENTIFIED")) return QString();
    if (c.Eat("EXTERNALLY")) return QStringLiteral("EXTERNAL");
    // At leaves the word current, so the message can still name it, as in "roles identified
    // GLOBALLY". The code after a NotSupported or Ora call relies on that call not returning.
    if (c.At("GLOBALLY") || c.At("USING")) NotSupported(QStringLiteral("roles identified %1").arg(c.Cur().Upper));
    c.Expect("BY", QStringLiteral("ORA-00924: missing BY keyword"));
    // The password is read only to move past it. The dictionary keeps the fact that there is one,
    // as "YES", and not its text.
    c.Name(QStringLiteral("ORA-00988: missing or invalid password(s)"));
    return QStringLiteral("YES");
}

// Parses the whole statement and checks the name before the first insert, so a syntax error or a
// name clash leaves KS$ROLES and KS$ROLE_PRIVS untouched.
void TStandinSession::CreateRole(const TToks& toks)
{
    TCur c{toks};
    // Tokens 0 and 1 are the words CREATE ROLE, so the name is at index 2.
    c.I = 2;
    const QString role = c.Name(QStringLiteral("ORA-01937: missing or invalid role name"));
    QString identification = RoleIdentification(c);
    if (!c.End()) NotSupported(QStringLiteral("this form of CREATE ROLE"));
    // A CREATE without an identification clause means a role with no password. AlterRole refuses
    // the same empty result.
    if (identification.isEmpty()) identification = QStringLiteral("NO");
    // Users and roles share one set of names, because a grantee is looked up in both tables by
    // name alone. PUBLIC has to be tested apart: ReadGrantees accepts it without a lookup, so a
    // role of that name could not be told from it. The numbered ?1 serves both halves of the UNION
    // with one bound value.
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1 UNION ALL SELECT 1 FROM \"KS$ROLES\" WHERE ROLE = ?1"), {role}).isEmpty()
        || role == QLatin1String("PUBLIC"))
        Ora(QStringLiteral("ORA-01921: role name '%1' conflicts with another user or role name").arg(role));
    ExecP(QStringLiteral("INSERT INTO \"KS$ROLES\"(ROLE, PASSWORD_REQUIRED) VALUES (?1, ?2)"), {role, identification});
    // The creator holds the role with the admin option, as Oracle grants it.
    ExecP(QStringLiteral("INSERT INTO \"KS$ROLE_PRIVS\"(GRANTEE, GRANTED_ROLE, ADMIN_OPTION) VALUES (?1, ?2, 'YES')"), {FSchema, role});
}

void TStandinSession::AlterRole(const TToks& toks)
{
    TCur c{toks};
    c.I = 2;
    const QString role = c.Name(QStringLiteral("ORA-01937: missing or invalid role name"));
    // The UPDATE below would change no row for an unknown role and report nothing, so the role is
    // looked up first.
    if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$ROLES\" WHERE ROLE = ?1"), {role}).isEmpty())
        Ora(QStringLiteral("ORA-01919: role '%1' does not exist").arg(role));
    const QString identification = RoleIdentification(c);
    // An ALTER ROLE without a clause has nothing to set. Without this test the empty string would
    // be written over PASSWORD_REQUIRED.
    if (identification.isEmpty() || !c.End()) NotSupported(QStringLiteral("this form of ALTER ROLE"));
    // Values bind by number and not by their place in the text: ?1 is the role and ?2 the
    // identification, although ?2 comes first here.
    ExecP(QStringLiteral("UPDATE \"KS$ROLES\" SET PASSWORD_REQUIRED = ?2 WHERE ROLE = ?1"), {role, identification});
}

// TO / FROM and the grantees after it: users, roles or PUBLIC.
QStringList TStandinSession::ReadGrantees(TCur& c, bool revoke)
{
    // The keyword depends on the direction: GRANT ... TO and REVOKE ... FROM. Both grant methods
    // stop reading their own list in front of it and leave it for this call.
    c.Expect(revoke ? "FROM" : "TO", QStringLiteral("ORA-00905: missing keyword"));
    QStringList grantees;
    // Each name is checked as it is read, so the caller gets the list only when all grantees exist
    // and can start writing without testing them again. A name given twice stays in the list
    // twice; for a grant, the second pass meets the ON CONFLICT branch.
    do {
        const QString g = c.Name(QStringLiteral("ORA-01917: user or role does not exist"));
        if (g != QLatin1String("PUBLIC")
            && QueryP(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1 UNION ALL SELECT 1 FROM \"KS$ROLES\" WHERE ROLE = ?1"), {g}).isEmpty())
            Ora(QStringLiteral("ORA-01917: user or role '%1' does not exist").arg(g));
        grantees << g;
    } while (c.EatSym(","));
    return grantees;
}

// Handles GRANT and REVOKE of roles and system privileges in stages: split the list into items,
// sort them into roles and privileges, read the grantees and the option, then write. A false
// result means the statement has the form of an object grant, and it is returned before any query
// or write, so the caller can pass the same tokens to another method.
bool TStandinSession::GrantRoles(const TToks& toks, bool revoke)
{
    TCur c{toks};
    c.I = 1;
    // The list before TO / FROM: roles and system privileges (words); "ON object" follows the
    // list of object privileges instead.
    QStringList roles, privileges, words;
    QList<QStringList> items;
    // Collects one item per comma, each as a list of words. GRANT CREATE SESSION, CLERK TO BOB
    // gives the items [CREATE, SESSION] and [CLERK], and the cursor stops at TO.
    while (!c.End() && !c.At(revoke ? "FROM" : "TO") && !c.At("ON")) {
        words.clear();
        while (!c.End() && !c.Sym(",") && !c.At(revoke ? "FROM" : "TO") && !c.At("ON")) {
            if (c.Sym("(")) return false;   // a column list: object privileges
            words << c.Cur().Name(), ++c.I;
        }
        items << words;
        c.EatSym(",");
    }
    if (c.At("ON")) return false;
    for (const QStringList& item : items) {
        // Only a single word can be a role, and the role table is asked before the privilege map.
        // An existing role therefore wins over a privilege spelled the same way.
        if (item.size() == 1 && !QueryP(QStringLiteral("SELECT 1 FROM \"KS$ROLES\" WHERE ROLE = ?1"), {item[0]}).isEmpty()) {
            roles << item[0];
            continue;
        }
        const QString privilege = item.join(u' ');
        // ALL is turned away before the map lookup; otherwise it would be reported as an unknown
        // role or privilege.
        if (privilege == QLatin1String("ALL PRIVILEGES") || privilege == QLatin1String("ALL"))
            NotSupported(QStringLiteral("GRANT ALL PRIVILEGES"));
        // The dot is inside the quotes, so "SYS.SYSTEM_PRIVILEGE_MAP" is one table name and not a
        // schema with a table.
        if (QueryP(QStringLiteral("SELECT 1 FROM \"SYS.SYSTEM_PRIVILEGE_MAP\" WHERE NAME = ?1"), {privilege}).isEmpty()) {
            // One word that is no privilege names a role, as Oracle reads it.
            if (item.size() == 1) Ora(QStringLiteral("ORA-01919: role '%1' does not exist").arg(item[0]));
            Ora(QStringLiteral("ORA-00990: missing or invalid privilege"));
        }
        privileges << privilege;
    }
    // GRANT TO BOB reaches this point with no items at all, since the loop above ends at once.
    if (roles.isEmpty() && privileges.isEmpty()) Ora(QStringLiteral("ORA-00990: missing or invalid privilege"));
    const QStringList grantees = ReadGrantees(c, revoke);
    bool admin = false;
    // WITH is read for a grant only. After a REVOKE it stays unread and ends in ORA-00933 below.
    if (!revoke && c.Eat("WITH")) {
        if (c.At("GRANT")) Ora(QStringLiteral("ORA-01939: only the ADMIN OPTION can be specified"));
        c.Expect("ADMIN", QStringLiteral("ORA-00905: missing keyword"));
        c.Expect("OPTION", QStringLiteral("ORA-00905: missing keyword"));
        admin = true;
    }
    // The last syntax check, placed ahead of the loops so that stray words stop the statement
    // before a row changes.
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    const QString option = admin ? QStringLiteral("YES") : QStringLiteral("NO");
    // Every grantee is combined with every role and every privilege: two grantees with one role
    // and one privilege make four rows.
    for (const QString& g : grantees) {
        for (const QString& role : roles) {
            if (revoke) {
                // A DELETE that matches nothing succeeds silently, so the missing grant has to be
                // found by a query first.
                if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$ROLE_PRIVS\" WHERE GRANTEE = ?1 AND GRANTED_ROLE = ?2"), {g, role}).isEmpty())
                    Ora(QStringLiteral("ORA-01951: ROLE '%1' not granted to '%2'").arg(role, g));
                ExecP(QStringLiteral("DELETE FROM \"KS$ROLE_PRIVS\" WHERE GRANTEE = ?1 AND GRANTED_ROLE = ?2"), {g, role});
            } else {
                if (g == role) Ora(QStringLiteral("ORA-01934: circular role grant detected"));
                // A grant again keeps the admin option once given; a new one is a default role.
                ExecP(QStringLiteral("INSERT INTO \"KS$ROLE_PRIVS\"(GRANTEE, GRANTED_ROLE, ADMIN_OPTION) VALUES (?1, ?2, ?3)"
                                     " ON CONFLICT(GRANTEE, GRANTED_ROLE) DO UPDATE SET ADMIN_OPTION ="
                                     " CASE WHEN ADMIN_OPTION = 'YES' THEN 'YES' ELSE EXCLUDED.ADMIN_OPTION END"),
                      {g, role, option});
            }
        }
        // System privileges follow the same pattern as roles, in a table of their own. In the
        // upsert the bare ADMIN_OPTION is the stored value and EXCLUDED.ADMIN_OPTION the new one:
        // stored YES with new NO stays YES, stored NO with new YES becomes YES. ON CONFLICT needs
        // a unique key on exactly the columns it lists.
        for (const QString& privilege : privileges) {
            if (revoke) {
                if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$SYS_PRIVS\" WHERE GRANTEE = ?1 AND PRIVILEGE = ?2"), {g, privilege}).isEmpty())
                    Ora(QStringLiteral("ORA-01952: system privileges not granted to '%1'").arg(g));
                ExecP(QStringLiteral("DELETE FROM \"KS$SYS_PRIVS\" WHERE GRANTEE = ?1 AND PRIVILEGE = ?2"), {g, privilege});
            } else {
                ExecP(QStringLiteral("INSERT INTO \"KS$SYS_PRIVS\"(GRANTEE, PRIVILEGE, ADMIN_OPTION) VALUES (?1, ?2, ?3)"
                                     " ON CONFLICT(GRANTEE, PRIVILEGE) DO UPDATE SET ADMIN_OPTION ="
                                     " CASE WHEN ADMIN_OPTION = 'YES' THEN 'YES' ELSE EXCLUDED.ADMIN_OPTION END"),
                      {g, privilege, option});
            }
        }
    }
    return true;
}

// Handles the form with ON object. It returns false when the list ends without ON, before any
// query or write. Otherwise it checks the object, the grantees and the options, and only then
// changes KS$TAB_PRIVS, one row per grantee and privilege.
bool TStandinSession::GrantObjectPrivileges(const TToks& toks, bool revoke)
{
    TCur c{toks};
    c.I = 1;
    // The privileges before ON; one with a column list is a column privilege, which the table's
    // privilege views do not show.
    QStringList privileges;
    while (!c.End() && !c.At("ON")) {
        QStringList words;
        bool columns = false;
        while (!c.End() && !c.Sym(",") && !c.At("ON")) {
            if (c.Sym("(")) {
                // Jumps over the whole column list, so the commas inside it do not split the item.
                // For UPDATE (A, B) the words are just UPDATE, and columns is set.
                const int close = MatchParen(toks, c.I);
                if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                c.I = close + 1;
                columns = true;
                continue;
            }
            words << c.Cur().Upper, ++c.I;
        }
        c.EatSym(",");
        const QString privilege = words.join(u' ');
        // ALL is stored as seven separate rows and not under its own name, so that a later REVOKE
        // of one of them, say DELETE, finds a row to remove.
        if (privilege == QLatin1String("ALL") || privilege == QLatin1String("ALL PRIVILEGES"))
            privileges << QStringLiteral("ALTER") << QStringLiteral("DELETE") << QStringLiteral("INDEX") << QStringLiteral("INSERT")
                       << QStringLiteral("REFERENCES") << QStringLiteral("SELECT") << QStringLiteral("UPDATE");
        else if (!columns && !privilege.isEmpty())
            privileges << privilege;
    }
    if (!c.Eat("ON")) return false;
    QString owner, name;
    // FSchema is handed over as the owner for a name without a schema.
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-00942: table or view does not exist"));
    // DBMS_SYSTEM is SYS's alone: SYS grants EXECUTE on it.
    const bool sysOnly = owner == QLatin1String("SYS") && name == QLatin1String("DBMS_SYSTEM");
    // The test is on FUser and not on FSchema, which is what names without an owner resolve to.
    if (sysOnly && FUser != QLatin1String("SYS")) Ora(QStringLiteral("ORA-01031: insufficient privileges"));
    // DBMS_SYSTEM passes without a row in KS$OBJECTS; any other object must be listed there under
    // its owner.
    if (!sysOnly && QueryP(QStringLiteral("SELECT 1 FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2"), {owner, name}).isEmpty())
        Ora(QStringLiteral("ORA-00942: table or view does not exist"));
    const QStringList grantees = ReadGrantees(c, revoke);
    bool grantable = false;
    if (!revoke && c.Eat("WITH")) {
        // WITH HIERARCHY OPTION is accepted but leaves grantable false, so the rows are the same
        // as without it.
        if (c.Eat("HIERARCHY")) {
            c.Expect("OPTION", QStringLiteral("ORA-00905: missing keyword"));
        } else {
            c.Expect("GRANT", QStringLiteral("ORA-00905: missing keyword"));
            c.Expect("OPTION", QStringLiteral("ORA-00905: missing keyword"));
            grantable = true;
        }
    }
    // Looks at all grantees before the first insert, so one role among them stops the whole
    // statement and not just its own row.
    if (grantable)
        for (const QString& g : grantees)
            // A user or PUBLIC may hold the grant option; a role may not.
            if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$ROLES\" WHERE ROLE = ?1"), {g}).isEmpty())
                Ora(QStringLiteral("ORA-01926: cannot GRANT to a role WITH GRANT OPTION"));
    // CASCADE CONSTRAINTS and FORCE are read so that the end check passes; they do not alter which
    // rows are deleted.
    if (revoke && c.Eat("CASCADE")) c.Expect("CONSTRAINTS", QStringLiteral("ORA-00905: missing keyword"));
    if (revoke) c.Eat("FORCE");
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    // When each privilege had a column list, privileges is empty here. GRANT UPDATE (A) ON T TO
    // BOB then succeeds after all the checks without writing a row.
    for (const QString& g : grantees)
        for (const QString& privilege : privileges) {
            // The order matters: these four values are ?1 to ?4 in the revoke statements. The
            // grant uses the same numbers and adds the grantor as ?5 and the option as ?6.
            // Granting again updates GRANTABLE alone, so the first GRANTOR stays in the row.
            const QVariantList key{owner, name, g, privilege};
            if (revoke) {
                if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$TAB_PRIVS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND GRANTEE = ?3 AND PRIVILEGE = ?4"), key).isEmpty())
                    Ora(QStringLiteral("ORA-01927: cannot REVOKE privileges you did not grant"));
                // Removes the grantee's own row; the statement after it follows the GRANTOR column
                // for the same object and privilege. If BOB granted to CAROL and CAROL to DAVE, a
                // revoke from BOB builds G as BOB, CAROL, DAVE and deletes the rows CAROL and DAVE
                // got. It starts from the name ?3, so it does not need the row deleted here. UNION
                // drops repeated names, which ends the recursion when grants form a circle.
                ExecP(QStringLiteral("DELETE FROM \"KS$TAB_PRIVS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND GRANTEE = ?3 AND PRIVILEGE = ?4"), key);
                // What the grantee passed on under the grant option goes too, down the chain.
                ExecP(QStringLiteral("WITH RECURSIVE G(GRANTEE) AS (SELECT ?3 UNION SELECT P.GRANTEE FROM \"KS$TAB_PRIVS\" P JOIN G"
                                     " ON P.GRANTOR = G.GRANTEE WHERE P.OWNER = ?1 AND P.TABLE_NAME = ?2 AND P.PRIVILEGE = ?4)"
                                     " DELETE FROM \"KS$TAB_PRIVS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PRIVILEGE = ?4"
                                     " AND GRANTOR IN (SELECT GRANTEE FROM G)"), key);
            } else {
                // A grant again keeps the grant option once given.
                ExecP(QStringLiteral("INSERT INTO \"KS$TAB_PRIVS\"(GRANTOR, OWNER, TABLE_NAME, GRANTEE, PRIVILEGE, GRANTABLE)"
                                     " VALUES (?5, ?1, ?2, ?3, ?4, ?6) ON CONFLICT(OWNER, TABLE_NAME, GRANTEE, PRIVILEGE)"
                                     " DO UPDATE SET GRANTABLE = CASE WHEN GRANTABLE = 'YES' THEN 'YES' ELSE EXCLUDED.GRANTABLE END"),
                      {owner, name, g, privilege, FUser, grantable ? QStringLiteral("YES") : QStringLiteral("NO")});
            }
        }
    return true;
}

// Reads the optional words in their fixed order, then the name, then the clauses, and writes a
// single row at the end. Nothing here contacts the remote server.
void TStandinSession::CreateDbLink(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    bool replace = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    // A shared link shares its connection among sessions: nothing the dictionary shows.
    c.Eat("SHARED");
    const bool isPublic = c.Eat("PUBLIC");
    c.Expect("DATABASE", QStringLiteral("ORA-00901: invalid CREATE command"));
    c.Expect("LINK", QStringLiteral("ORA-00901: invalid CREATE command"));
    // A link's name may hold dots (a domain); it is one name, upper-cased.
    QStringList parts;
    parts << c.Name(QStringLiteral("ORA-01729: database link name expected"));
    while (c.EatSym(".")) parts << c.Name(QStringLiteral("ORA-01729: database link name expected"));
    const QString link = parts.join(u'.');
    QString user;
    QString host;
    // user IDENTIFIED BY password; the password is the remote server's to check.
    const auto credentials = [&c] {
        // The password is consumed and dropped; only the user name goes back to the caller.
        const QString name = c.Name(QStringLiteral("ORA-01935: missing user or role name"));
        c.Expect("IDENTIFIED", QStringLiteral("ORA-00905: missing keyword"));
        c.Expect("BY", QStringLiteral("ORA-00924: missing BY keyword"));
        c.Name(QStringLiteral("ORA-00988: missing or invalid password(s)"));
        return name;
    };
    // The clauses may come in any order. Each branch moves the cursor or raises an error, so the
    // loop cannot stall. If CONNECT TO names a user twice, the later one is kept.
    while (!c.End()) {
        if (c.Eat("CONNECT")) {
            c.Expect("TO", QStringLiteral("ORA-00905: missing keyword"));
            // CURRENT_USER sets no user, so a link with this clause alone is stored with USERNAME
            // as NULL.
            if (c.Eat("CURRENT_USER")) continue;
            user = credentials();
        } else if (c.Eat("AUTHENTICATED")) {
            c.Expect("BY", QStringLiteral("ORA-00924: missing BY keyword"));
            // The user of AUTHENTICATED BY is checked for syntax only. The result is not kept, so
            // it cannot replace the user of CONNECT TO.
            credentials();
        } else if (c.Eat("USING")) {
            // End is tested first so that Cur is not read once the tokens have run out.
            if (c.End() || c.Cur().Kind != TTokKind::String) Ora(QStringLiteral("ORA-00905: missing keyword"));
            host = c.Cur().Text;
            ++c.I;
        } else {
            NotSupported(QStringLiteral("this form of CREATE DATABASE LINK"));
        }
    }
    // Public links are filed under the owner PUBLIC. A private and a public link may therefore
    // share a name, and DropAccessObject picks the owner by the same rule.
    const QString owner = isPublic ? QStringLiteral("PUBLIC") : FSchema;
    const bool exists = !QueryP(QStringLiteral("SELECT 1 FROM \"KS$DB_LINKS\" WHERE OWNER = ?1 AND DB_LINK = ?2"), {owner, link}).isEmpty();
    // INSERT OR REPLACE would overwrite an existing link without a word, so a plain CREATE has to
    // be stopped here.
    if (exists && !replace) Ora(QStringLiteral("ORA-02011: duplicate database link name"));
    // Replacing writes the whole row anew: a clause left out this time becomes NULL instead of
    // keeping its old value, and CREATED is set again from the server's clock.
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$DB_LINKS\"(OWNER, DB_LINK, USERNAME, HOST, CREATED) VALUES (?1, ?2, ?3, ?4, ?5)"),
          {owner, link, user.isEmpty() ? QVariant() : QVariant(user), host.isEmpty() ? QVariant() : QVariant(host),
           CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate))});
}

// Records a library's name and file text. The file is not opened or looked for here, so a path
// that does not exist is accepted.
void TStandinSession::CreateLibrary(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    bool replace = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    while (c.Eat("EDITIONABLE") || c.Eat("NONEDITIONABLE")) {}
    c.Expect("LIBRARY", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-04050: invalid or missing procedure, function, or package name"));
    if (!c.Eat("IS") && !c.Eat("AS")) Ora(QStringLiteral("ORA-00905: missing keyword"));
    if (c.End() || c.Cur().Kind != TTokKind::String) Ora(QStringLiteral("ORA-00905: missing keyword"));
    const QString file = c.Cur().Text;
    ++c.I;
    if (c.At("AGENT") || c.At("CREDENTIAL")) NotSupported(QStringLiteral("the %1 clause of CREATE LIBRARY").arg(c.Cur().Upper));
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    // ObjectType gives the types found under a name, separated by line breaks. SkipEmptyParts is
    // needed because splitting an empty result would otherwise yield one empty entry, and each new
    // name would look taken.
    const QStringList existing = ObjectType(owner, name).split(u'\n', Qt::SkipEmptyParts);
    // OR REPLACE helps only when the name already belongs to a library. If it belongs to a table,
    // for example, the error is raised with or without it.
    if (!existing.isEmpty() && !(replace && existing.contains(QStringLiteral("LIBRARY"))))
        Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    // KS$LIBRARIES holds the file, while AddObject records the name with its type. Both steps are
    // needed for a new library.
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$LIBRARIES\"(OWNER, LIBRARY_NAME, FILE_SPEC) VALUES (?1, ?2, ?3)"), {owner, name, file});
    AddObject(owner, name, QStringLiteral("LIBRARY"));
}

// Stores a directory's name and path. The path is kept as written and is not checked against the
// file system.
void TStandinSession::CreateDirectory(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    bool replace = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    c.Expect("DIRECTORY", QStringLiteral("ORA-00901: invalid CREATE command"));
    const QString name = c.Name(QStringLiteral("ORA-22928: invalid privilege on directories"));
    c.Expect("AS", QStringLiteral("ORA-00905: missing keyword"));
    // An empty literal is NULL: no path.
    if (c.End() || c.Cur().Kind != TTokKind::String || c.Cur().Text.isEmpty()) Ora(QStringLiteral("ORA-22929: invalid or missing directory name"));
    const QString path = c.Cur().Text;
    ++c.I;
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    // The lookup goes by name alone, because directories are not divided by schema: the insert
    // below files each one under SYS, whoever creates it.
    const bool exists = !QueryP(QStringLiteral("SELECT 1 FROM \"KS$DIRECTORIES\" WHERE DIRECTORY_NAME = ?1"), {name}).isEmpty();
    if (exists && !replace) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$DIRECTORIES\"(OWNER, DIRECTORY_NAME, DIRECTORY_PATH) VALUES ('SYS', ?1, ?2)"), {name, path});
}

// Drops a role, a database link or a directory. True means the object was found and removed, a
// missing one raises its own error, and false means the statement is about something else and
// nothing was changed.
bool TStandinSession::DropAccessObject(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    // PUBLIC is read before the kind of object is known. The cursor is local, so on a false result
    // the caller's tokens are as they were.
    const bool isPublic = c.Eat("PUBLIC");
    if (c.Eat("ROLE")) {
        const QString role = c.Name(QStringLiteral("ORA-01937: missing or invalid role name"));
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$ROLES\" WHERE ROLE = ?1"), {role}).isEmpty())
            Ora(QStringLiteral("ORA-01919: role '%1' does not exist").arg(role));
        // Clears both directions: grants of this role to others and grants of other roles to it.
        // The role's own row goes last, after its system and object privileges. A grant left
        // behind would come back to life if a role of the same name were created later.
        ExecP(QStringLiteral("DELETE FROM \"KS$ROLE_PRIVS\" WHERE GRANTED_ROLE = ?1 OR GRANTEE = ?1"), {role});
        ExecP(QStringLiteral("DELETE FROM \"KS$SYS_PRIVS\" WHERE GRANTEE = ?1"), {role});
        ExecP(QStringLiteral("DELETE FROM \"KS$TAB_PRIVS\" WHERE GRANTEE = ?1"), {role});
        ExecP(QStringLiteral("DELETE FROM \"KS$ROLES\" WHERE ROLE = ?1"), {role});
        return true;
    }
    // Both words are tested before the cursor moves, so DATABASE followed by anything else falls
    // through to the later checks.
    if (c.At("DATABASE") && c.At("LINK", 1)) {
        c.I += 2;
        QStringList parts;
        parts << c.Name(QStringLiteral("ORA-01729: database link name expected"));
        while (c.EatSym(".")) parts << c.Name(QStringLiteral("ORA-01729: database link name expected"));
        // Without PUBLIC only the current schema's link is looked for; a public link of the same
        // name is neither dropped nor reported as found.
        const QVariantList key = {isPublic ? QStringLiteral("PUBLIC") : FSchema, parts.join(u'.')};
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$DB_LINKS\" WHERE OWNER = ?1 AND DB_LINK = ?2"), key).isEmpty())
            Ora(QStringLiteral("ORA-02024: database link not found"));
        ExecP(QStringLiteral("DELETE FROM \"KS$DB_LINKS\" WHERE OWNER = ?1 AND DB_LINK = ?2"), key);
        return true;
    }
    // DROP PUBLIC DIRECTORY is not taken here and ends in the false result.
    if (!isPublic && c.Eat("DIRECTORY")) {
        const QString name = c.Name(QStringLiteral("ORA-04043: object does not exist"));
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$DIRECTORIES\" WHERE DIRECTORY_NAME = ?1"), {name}).isEmpty())
            Ora(QStringLiteral("ORA-04043: object %1 does not exist").arg(name));
        ExecP(QStringLiteral("DELETE FROM \"KS$DIRECTORIES\" WHERE DIRECTORY_NAME = ?1"), {name});
        return true;
    }
    return false;
}

// Refuses a statement that goes through a link by looking at its tokens alone, without asking
// KS$DB_LINKS, so a link that was created is refused like an unknown one.
void CheckNoDbLinks(const TToks& toks)
{
    // The bounds leave a token on either side of i. Writing i + 1 < size() instead of i < size() -
    // 1 matters for an empty list, where the unsigned subtraction would wrap round.
    for (size_t i = 1; i + 1 < toks.size(); ++i)
        if (toks[i].Kind == TTokKind::Symbol && toks[i].Text == QLatin1String("@") && toks[i - 1].IsName() && toks[i + 1].IsName())
            NotSupported(QStringLiteral("database links (%1@%2): a link names no server here").arg(toks[i - 1].Name(), toks[i + 1].Name()));
}

} // namespace dac::standin
