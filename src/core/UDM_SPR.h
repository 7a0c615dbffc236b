#pragma once
// Reference lists shared by many windows: users, roles, tablespaces, database
// links, directories and system privileges of the connected database (queries on
// the main session, loaded on first use and kept while their queries stay open),
// and the program's fixed vocabulary for the code assistant (keywords, templates,
// dictionary names, data types, SQL functions) in five memory tables.

#include <QString>
#include <QStringList>
#include "platform/vcl/Classes.h"

namespace dac { class TOraQuery; }
namespace db { class TMemTableEh; }

class TDM_SPR : public vcl::TDataModule {
    Q_OBJECT
public:
    explicit TDM_SPR(QObject* owner = nullptr);
    ~TDM_SPR() override;

    dac::TOraQuery* QTablespaces;
    // "select username from sys.all_users"; the users-filter dialog rewrites it.
    dac::TOraQuery* QUsers;
    dac::TOraQuery* QTablesForFK;
    dac::TOraQuery* QColumnsForTable;
    dac::TOraQuery* Qsystem_privilege_map;
    dac::TOraQuery* QRolesList;
    dac::TOraQuery* QTestDependency;
    dac::TOraQuery* QDBLinks;
    db::TMemTableEh* MT_Keywords;
    db::TMemTableEh* MT_Template;
    db::TMemTableEh* MT_DataDictionaryViews;
    db::TMemTableEh* MT_DataTypes;
    db::TMemTableEh* MT_SQLFunctions;
    dac::TOraQuery* QDirectories;

    // The user names of QUsers, in query order; rebuilt after every open and refresh.
    QStringList UsersList;
    // The database links (sorted when more than one).
    QStringList DBLinksList;
    // The editions of the database, read once per logon when first needed.
    QStringList EditionsList;
    // The directory names, one a line (CR LF), no trailing break.
    QString DirectoryList;

    // Loads the links once (while QDBLinks stays open); errors are shown.
    void LoadDBLinksList();
    // (Re)opens the roles: the DBA view, else (ORA-00942) the user's granted roles.
    void LoadRolesList();
    void UpdateUsersList();
    // The users and "PUBLIC", one a line; "PUBLIC" alone while QUsers is closed or empty.
    QString UsersListWithPublic();
    // Users and roles, one a line, sorted without regard to case; "" while not connected.
    QString GetUsersAndRoles();
    // Writes the kind words into the keyword and data-type rows, once per run.
    void InitMTSpr();
    // Writes the rows of the five fixed memory tables (keywords, templates, dictionary views, data
    // types, SQL functions) at their first use, so that start-up does not pay for them; callers
    // that read those tables call it first.
    void EnsureRows();
    // Whether the loaded role list holds the word (without regard to case); never for a dotted word.
    bool IsRole(const QString& AWord) const;
    // Loads the directories once (while QDirectories stays open); errors are shown.
    void LoadDirectories();

private:
    bool FSprInited = false;
    void QUsersAfterOpen();
    void QUsersAfterRefresh();
    void FillMemoryTables();
    bool FRowsWritten = false;
    // The queries are on the main session; without one they read nothing.
    bool MainSessionConnected() const;
};

extern TDM_SPR* DM_SPR;
