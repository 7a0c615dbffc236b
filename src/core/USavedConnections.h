#pragma once
// The saved connections: the table MT_Connections, its file "connections.xml"
// in the settings folder, and the current saved connection. The logon dialog
// (FrmConnections) owns one and exposes it under the same names; the
// connection list, the connection menu and session restore use it without the
// dialog's widgets.
//
// MT_Connections has 20 fields (two calculated); "connections.xml" is
// owner-only, LastConnection declared "Date", and a damaged one is kept aside
// while its rows in memory stay. SaveMT (USavedConnections_Save.cpp) writes
// this copy's added, changed and deleted rows since the last LoadMT/SaveMT
// (told by ID from a snapshot) onto the file re-read under its lock, so another
// running copy's rows stay and its deletions are not undone; a row both changed
// is the last saver's; a new row whose ID the file gave another row takes the
// next free ID (CurrentDBConnectionID with it). The seven connect-mode texts
// are one list (ConnectModeTexts, the password box's bare names
// ConnectModeNames); ConnectModeIndex finds any spelling without regard to case.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/dac/OraSession.h"

namespace db {
class TMemTableEh;
}

namespace USavedConnections {

// The connect modes as the logon dialog's lists and the saved rows write them:
// "as Normal", "as SysDBA", "as SysOper", "as SysASM", "as SysBackup",
// "as SysDG", "as SysKM".
const QStringList& ConnectModeTexts();
// The same modes as the password box lists them: "Normal", "SysDBA", ...
const QStringList& ConnectModeNames();
// The position of a mode text in either list, without regard to case ("as
// SYSDBA", "SysDBA" and "as SysDBA" are all 1); 0 (Normal) when it is in neither.
int ConnectModeIndex(const QString& Text);
// The session's connect mode of a list position; Normal for any other number.
dac::TConnectMode ConnectModeOf(int Index);

// The server string of a saved row's values: the database for a TNS row,
// host:port:sn=name or host:port:sid=name for a direct row.
QString DatabaseString(int ConnType, const QString& Database, const QString& Host, const QString& Port,
                       const QString& ServiceName, int SnOrSID);

} // namespace USavedConnections

class TSavedConnections : public QObject {
    Q_OBJECT
public:
    explicit TSavedConnections(QObject* owner = nullptr);
    ~TSavedConnections() override;

    // The saved rows (fields ID .. ProtectExecSQLTestWnd); closed until LoadMT.
    db::TMemTableEh* MT_Connections;
    // The saved connection of the current logon: 0 after creation and for a
    // typed logon that saved nothing, -99999 while a switch is under way,
    // 2147483647 for the plain logon box.
    int CurrentDBConnectionID = 0;

    // The settings folder followed by "connections.xml".
    static QString GetXMLFileName();
    // Opens the table (empty) when closed, loads the file when it exists and
    // goes back to the current record number.
    void LoadMT();
    // Writes this copy's changes since the last LoadMT or SaveMT (rows added,
    // changed or deleted) onto the file as it is now, under its lock, so that
    // rows another running copy saved meanwhile stay; a row both changed is the
    // last saver's. A new row whose ID the file already gives another row takes
    // the next free ID (CurrentDBConnectionID follows it). A damaged file is
    // kept aside (with a message) and the whole table written. The file is
    // owner-only and replaced atomically.
    void SaveMT();
    // Records now as the last logon time of the row with this ID and saves the
    // file; an unknown ID changes nothing. Rows a filter hides count too.
    void AddConnectionInfo(int ID);
    // The server string of the current row.
    QString GetDatabaseStringFromMT() const;
    // The password of the current row when it has a usable saved one (see
    // UFunc::TryDecodePassw); false when the row saves none or its text does
    // not decipher, so the caller asks for it.
    bool SavedPassword(QString& Password) const;

    // Moves to the saved row a typed logon would update, ignoring case and any
    // filter: same user and database for a TNS logon, same user, host, port,
    // service name and kind of service name (0 service name, 1 SID) for a
    // direct one. False (position unchanged) when there is none.
    bool LocateTypedLogon(const QString& Username, bool Direct, const QString& Database, const QString& Host,
                          const QString& Port, const QString& ServiceName, int SnOrSID);

    // Runs fn with the table's filter off and its controls disabled; the filter
    // and the current record number come back afterwards, also on failure.
    void ForAllRows(const std::function<void()>& fn);

private:
    void CalcFields();
    void NewRecord();

    using TRows = QHash<int, QVariantList>;
    // The data values of every row by ID, whatever the filter.
    TRows RowsByID();
    void ApplyChanges(TSavedConnections& Disk, const TRows& Mine);
    void RenumberRow(int From, int To);

    // The rows as the file named FSavedFile held them after the last LoadMT or
    // SaveMT: what this copy's changes are told from.
    TRows FSavedRows;
    QString FSavedFile;
};
