// CREATE USER and ALTER USER: the identification, the default and temporary tablespaces, the
// profile, password expiry, the account lock, quotas and (ALTER only) the default roles, kept in
// KS$USERS, KS$TS_QUOTAS and KS$ROLE_PRIVS.DEFAULT_ROLE behind DBA_USERS, DBA_/USER_TS_QUOTAS and
// DBA_ROLE_PRIVS. The stand-in has one profile, DEFAULT; its tablespaces are those of
// Tablespaces(), TEMP the temporary one. A locked account's logon is ORA-28000, an expired one's ORA-28001
// until a new password is given at logon (StandinServer).

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"

namespace dac::standin {

using ddl::Ora;
using ddl::TCur;

namespace {

// What one CREATE or ALTER USER says; an empty string or absent value leaves a setting as it is.
struct TUserClauses {
    // Password is filled by IDENTIFIED BY, OldPassword by the REPLACE that may follow it in ALTER
    // USER.
    QString Password, OldPassword;
    bool Replace = false;
    bool External = false;
    QString DefaultTablespace, TemporaryTablespace, Profile;
    bool Expire = false;
    int Lock = 0;   // 1 lock, -1 unlock
    // One entry per QUOTA clause, in statement order. Zero is a real value here: it means no quota
    // row, unlike an empty list, which leaves quotas alone.
    QList<QPair<QString, qint64>> Quotas;   // -1 unlimited
    // Set for any DEFAULT ROLE clause, so that AlterUser can tell DEFAULT ROLE NONE from no clause
    // at all.
    bool DefaultRoles = false;
    QString DefaultRoleMode;   // "ALL", "NONE" or "LIST"
    QStringList DefaultRoleList;
};

// Reads a tablespace name and refuses one that Tablespaces() does not list, so callers only have
// to decide whether TEMP fits their clause.
QString Tablespace(TCur& c)
{
    const QString name = c.Name(QStringLiteral("ORA-02216: tablespace name expected"));
    if (!ddl::Tablespaces().contains(name)) Ora(QStringLiteral("ORA-00959: tablespace '%1' does not exist").arg(name));
    return name;
}

// Reads clauses in any order until the tokens run out. It only fills the struct and writes no
// table, so a syntax error in a late clause leaves the user as it was. A repeated single-value
// clause overwrites the earlier one, while quotas and listed roles add up.
TUserClauses ReadUserClauses(TCur& c, bool alter)
{
    TUserClauses u;
    while (!c.End()) {
        if (c.Eat("IDENTIFIED")) {
            if (c.Eat("EXTERNALLY")) {
                // EXTERNALLY is already consumed here, so an AS form is refused by name instead of
                // being read as the start of the next clause.
                if (c.At("AS")) NotSupported(QStringLiteral("IDENTIFIED EXTERNALLY AS"));
                u.External = true;
                continue;
            }
            if (c.At("GLOBALLY")) NotSupported(QStringLiteral("IDENTIFIED GLOBALLY"));
            c.Expect("BY", QStringLiteral("ORA-00924: missing BY keyword"));
            // End() is tested first because Cur() needs a token to look at. The password is the
            // token's own Text, not the result of c.Name() as for the other names.
            if (c.End() || !c.Cur().IsName()) Ora(QStringLiteral("ORA-00988: missing or invalid password(s)"));
            u.Password = c.Cur().Text;
            ++c.I;
            // REPLACE is read only for ALTER. In CREATE USER it stays unread, and the next round
            // finds no branch for it and refuses it.
            if (alter && c.Eat("REPLACE")) {
                if (c.End() || !c.Cur().IsName()) Ora(QStringLiteral("ORA-00988: missing or invalid password(s)"));
                u.Replace = true;
                u.OldPassword = c.Cur().Text;
                ++c.I;
            }
        } else if (c.At("DEFAULT") && c.At("TABLESPACE", 1)) {
            // DEFAULT can open either TABLESPACE or ROLE, so both words are tested before any is
            // consumed; At() leaves the position alone and the two words are skipped here.
            c.I += 2;
            u.DefaultTablespace = Tablespace(c);
            // TEMP is the one temporary tablespace, so it is refused here, and the TEMPORARY
            // TABLESPACE branch below refuses everything else.
            if (u.DefaultTablespace == QLatin1String("TEMP"))
                Ora(QStringLiteral("ORA-12910: cannot specify temporary tablespace as default tablespace"));
        } else if (c.At("TEMPORARY") && c.At("TABLESPACE", 1)) {
            c.I += 2;
            u.TemporaryTablespace = Tablespace(c);
            if (u.TemporaryTablespace != QLatin1String("TEMP"))
                Ora(QStringLiteral("ORA-12911: permanent tablespace cannot be temporary tablespace"));
        } else if (c.Eat("QUOTA")) {
            // Stays -1 for UNLIMITED; otherwise the size that ReadSize finds replaces it.
            qint64 bytes = -1;
            if (!c.Eat("UNLIMITED")) bytes = ddl::ReadSize(c, true);
            c.Expect("ON", QStringLiteral("ORA-00905: missing keyword"));
            const QString ts = Tablespace(c);
            if (ts == QLatin1String("TEMP")) Ora(QStringLiteral("ORA-30041: Cannot grant quota on the tablespace"));
            u.Quotas.append({ts, bytes});
        } else if (c.Eat("PROFILE")) {
            // DEFAULT is the sole profile, so naming it is accepted and any other name gets the
            // error for a missing profile.
            const QString profile = c.Name(QStringLiteral("ORA-02380: profile does not exist"));
            if (profile != QLatin1String("DEFAULT")) Ora(QStringLiteral("ORA-02380: profile %1 does not exist").arg(profile));
            u.Profile = profile;
        } else if (c.At("PASSWORD") && c.At("EXPIRE", 1)) {
            c.I += 2;
            u.Expire = true;
        } else if (c.Eat("ACCOUNT")) {
            if (c.Eat("LOCK")) u.Lock = 1;
            else if (c.Eat("UNLOCK")) u.Lock = -1;
            else Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        } else if (alter && c.At("DEFAULT") && c.At("ROLE", 1)) {
            c.I += 2;
            u.DefaultRoles = true;
            if (c.Eat("NONE")) {
                u.DefaultRoleMode = QStringLiteral("NONE");
            } else if (c.Eat("ALL")) {
                // ALL is already consumed, so a following EXCEPT must be caught here; otherwise
                // the mode would be set to ALL and the exceptions ignored.
                if (c.At("EXCEPT")) NotSupported(QStringLiteral("DEFAULT ROLE ALL EXCEPT"));
                u.DefaultRoleMode = QStringLiteral("ALL");
            } else {
                // Anything other than NONE or ALL is taken as a role list. The loop reads a name
                // before it looks for a comma, so at least one role is required. AlterUser checks
                // that the roles exist and are granted.
                u.DefaultRoleMode = QStringLiteral("LIST");
                do u.DefaultRoleList << c.Name(QStringLiteral("ORA-01937: missing or invalid role name"));
                while (c.EatSym(","));
            }
        } else if (c.At("DEFAULT") && c.At("ROLE", 1)) {
            // Roles are granted after the user exists.
            Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        } else {
            // No branch matched: a word is reported as an unsupported form together with its name,
            // such as "ALTER USER ... " and the word, while a symbol or other token is a plain
            // syntax error.
            QString form = alter ? QStringLiteral("ALTER USER ... ") : QStringLiteral("CREATE USER ... ");
            if (c.Cur().IsWord()) NotSupported(form + c.Cur().Upper);
            Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        }
    }
    return u;
}

} // namespace

// Parses the whole statement, checks that the name is free, then writes the user row, the quotas
// and finally the password. The password comes last, so the row in KS$USERS exists before the
// account is stored.
void TStandinSession::CreateUser(const TToks& toks)
{
    TCur c{toks};
    // Skips the words CREATE USER; the name is the third token.
    c.I = 2;
    const QString user = c.Name(QStringLiteral("ORA-01935: missing user or role name"));
    const TUserClauses u = ReadUserClauses(c, false);
    // Users and roles share one set of names, so both tables are searched. ?1 appears twice but is
    // bound once.
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1 UNION ALL SELECT 1 FROM \"KS$ROLES\" WHERE ROLE = ?1"), {user}).isEmpty())
        Ora(QStringLiteral("ORA-01920: user name '%1' conflicts with another user or role name").arg(user));
    // An explicit ACCOUNT UNLOCK gives the same result as no ACCOUNT clause, since only Lock above
    // zero changes the status. PASSWORD EXPIRE with ACCOUNT LOCK gives "EXPIRED & LOCKED", which
    // AlterUser later takes apart again.
    QString status = u.Expire ? QStringLiteral("EXPIRED") : QStringLiteral("OPEN");
    if (u.Lock > 0) status = u.Expire ? QStringLiteral("EXPIRED & LOCKED") : QStringLiteral("LOCKED");
    // Settings the statement did not give are stored as NULL, not as empty text, so a reader can
    // tell them from a chosen value. CREATED is cut to a DATE, without a fraction.
    ExecP(QStringLiteral("INSERT INTO \"KS$USERS\"(USERNAME, CREATED, ACCOUNT_STATUS, DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE, PROFILE,"
                         " AUTHENTICATION_TYPE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          {user, CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate)), status,
           u.DefaultTablespace.isEmpty() ? QVariant() : QVariant(u.DefaultTablespace),
           u.TemporaryTablespace.isEmpty() ? QVariant() : QVariant(u.TemporaryTablespace),
           u.Profile.isEmpty() ? QVariant() : QVariant(u.Profile),
           u.External ? QStringLiteral("EXTERNAL") : QStringLiteral("PASSWORD")});
    // A quota of 0 needs no row, because having no row already stands for no quota.
    for (const auto& q : u.Quotas)
        if (q.second != 0)
            ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$TS_QUOTAS\"(USERNAME, TABLESPACE_NAME, MAX_BYTES) VALUES (?1, ?2, ?3)"),
                  {user, q.first, q.second});
    // Without IDENTIFIED BY there is no account to set up, as with an externally identified user,
    // so the work ends with the row and quotas.
    if (u.Password.isEmpty()) return;
    // There is no old password to give for a new user, hence the empty argument and false for
    // replace. The value NewPassword returns, not the clear password, is what both following calls
    // receive.
    const QString stored = FServer->NewPassword(user, QString(), u.Password, false);
    SetAccount(user, stored, false);
    StoreAccount(user, stored);
}

// An externally identified user has no password to log on with.
void TStandinSession::ForgetPassword(const QString& user)
{
    SetAccount(user, QString(), false);
    // KS$ACCOUNTS may not exist yet, and SQLite fails a DELETE on a missing table, so the catalog
    // is asked first.
    if (!QueryP(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'KS$ACCOUNTS'"), {}).isEmpty())
        ExecP(QStringLiteral("DELETE FROM \"KS$ACCOUNTS\" WHERE USERNAME = ?1"), {user});
}

// Works in the order check, then write: the user must exist, the clauses must parse, and listed
// roles must be granted before the password, status, settings, quotas and default roles are
// changed one after another. New checks belong before the password step, or a refused statement
// could leave part of its work behind.
void TStandinSession::AlterUser(const TToks& toks)
{
    TCur c{toks};
    c.I = 2;
    const QString user = c.Name(QStringLiteral("ORA-01935: missing user or role name"));
    // The status is read before the clauses are parsed, so an unknown user is reported even when
    // the rest of the statement is wrong. The row is used again below to work out the new status.
    const auto rows = QueryP(QStringLiteral("SELECT ACCOUNT_STATUS FROM \"KS$USERS\" WHERE USERNAME = ?1"), {user});
    if (rows.isEmpty()) Ora(QStringLiteral("ORA-01918: user '%1' does not exist").arg(user));
    const TUserClauses u = ReadUserClauses(c, true);
    // ALTER USER with a name and no clause is an error. A new clause in TUserClauses must be added
    // to this test, or a statement with only that clause would be refused.
    if (u.Password.isEmpty() && !u.External && u.DefaultTablespace.isEmpty() && u.TemporaryTablespace.isEmpty() && u.Profile.isEmpty()
        && !u.Expire && u.Lock == 0 && u.Quotas.isEmpty() && !u.DefaultRoles)
        Ora(QStringLiteral("ORA-00922: missing or invalid option"));
    // Roles named as default must be granted to the user directly; checked before anything changes.
    if (u.DefaultRoleMode == QLatin1String("LIST"))
        for (const QString& role : u.DefaultRoleList) {
            // The role's existence is tested before its grant, so that a misspelt role gets
            // ORA-01919 and not the message about a missing grant.
            if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$ROLES\" WHERE ROLE = ?1"), {role}).isEmpty())
                Ora(QStringLiteral("ORA-01919: role '%1' does not exist").arg(role));
            if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$ROLE_PRIVS\" WHERE GRANTEE = ?1 AND GRANTED_ROLE = ?2"), {user, role}).isEmpty())
                Ora(QStringLiteral("ORA-01955: DEFAULT ROLE '%1' not granted to user").arg(role));
        }
    if (!u.Password.isEmpty()) {
        // Replace tells NewPassword whether an old password was given, since OldPassword alone
        // cannot show that.
        const QString stored = FServer->NewPassword(user, u.OldPassword, u.Password, u.Replace);
        SetAccount(user, stored, true);
        StoreAccount(user, stored);
    }
    // The stored text is split into two independent flags, changed separately and joined again.
    // From "EXPIRED & LOCKED", a new password alone leaves "LOCKED", ACCOUNT UNLOCK alone leaves
    // "EXPIRED", and both together give "OPEN".
    const QString was = rows[0][0].toString();
    bool locked = was.contains(QLatin1String("LOCKED"));
    // A new password ends the expiry, unless this statement expires it again.
    bool expired = was.contains(QLatin1String("EXPIRED")) && u.Password.isEmpty();
    // Zero means no ACCOUNT clause, which must keep the lock as it was.
    if (u.Lock) locked = u.Lock > 0;
    if (u.Expire) expired = true;
    const QString status = expired && locked ? QStringLiteral("EXPIRED & LOCKED")
                           : expired       ? QStringLiteral("EXPIRED")
                           : locked        ? QStringLiteral("LOCKED")
                                           : QStringLiteral("OPEN");
    // Written for each ALTER USER, even when the status comes out the same.
    ExecP(QStringLiteral("UPDATE \"KS$USERS\" SET ACCOUNT_STATUS = ?2 WHERE USERNAME = ?1"), {user, status});
    // Switching to external identification also drops the stored password; otherwise the old one
    // would remain in the account.
    if (u.External) {
        ExecP(QStringLiteral("UPDATE \"KS$USERS\" SET AUTHENTICATION_TYPE = 'EXTERNAL' WHERE USERNAME = ?1"), {user});
        ForgetPassword(user);
    } else if (!u.Password.isEmpty())
        ExecP(QStringLiteral("UPDATE \"KS$USERS\" SET AUTHENTICATION_TYPE = 'PASSWORD' WHERE USERNAME = ?1"), {user});
    if (!u.DefaultTablespace.isEmpty())
        ExecP(QStringLiteral("UPDATE \"KS$USERS\" SET DEFAULT_TABLESPACE = ?2 WHERE USERNAME = ?1"), {user, u.DefaultTablespace});
    if (!u.TemporaryTablespace.isEmpty())
        ExecP(QStringLiteral("UPDATE \"KS$USERS\" SET TEMPORARY_TABLESPACE = ?2 WHERE USERNAME = ?1"), {user, u.TemporaryTablespace});
    if (!u.Profile.isEmpty()) ExecP(QStringLiteral("UPDATE \"KS$USERS\" SET PROFILE = ?2 WHERE USERNAME = ?1"), {user, u.Profile});
    // Applied in statement order. Size 0 removes the row, for example QUOTA 0 ON a tablespace that
    // had 10M, which matches CreateUser writing no row for 0.
    for (const auto& q : u.Quotas) {
        if (q.second == 0)
            ExecP(QStringLiteral("DELETE FROM \"KS$TS_QUOTAS\" WHERE USERNAME = ?1 AND TABLESPACE_NAME = ?2"), {user, q.first});
        else
            ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$TS_QUOTAS\"(USERNAME, TABLESPACE_NAME, MAX_BYTES) VALUES (?1, ?2, ?3)"),
                  {user, q.first, q.second});
    }
    // First all of the user's grants get the same flag, then the listed ones are turned on. With
    // A, B and C granted, DEFAULT ROLE A sets all three to NO and then A to YES, so the new list
    // replaces the old choice instead of adding to it.
    if (u.DefaultRoles) {
        const QString all = u.DefaultRoleMode == QLatin1String("ALL") ? QStringLiteral("YES") : QStringLiteral("NO");
        ExecP(QStringLiteral("UPDATE \"KS$ROLE_PRIVS\" SET DEFAULT_ROLE = ?2 WHERE GRANTEE = ?1"), {user, all});
        for (const QString& role : u.DefaultRoleList)
            ExecP(QStringLiteral("UPDATE \"KS$ROLE_PRIVS\" SET DEFAULT_ROLE = 'YES' WHERE GRANTEE = ?1 AND GRANTED_ROLE = ?2"), {user, role});
    }
}

} // namespace dac::standin
