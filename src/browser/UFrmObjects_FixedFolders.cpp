// The folders that are no list of one kind of the current schema: recent objects (kept in
// "ListRecentObjects.dat" between runs), the recycle bin, users with their schema folders, roles,
// profiles, tablespaces, DBMS_JOB jobs, the scheduler's seven folders and user-defined folders.

#include <QFile>
#include <QHash>
#include <QSet>

#include "browser/UFrmObjects.h"
#include "browser/UFrmObjects_Rows.h"
#include "core/UDM_Pref.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "framework/UUseDBAViews.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

using namespace UFrmObjectsRows;

namespace {

const QString kUserConditionEmpty = QStringLiteral("Where clause for this user defined folder is empty.");

} // namespace

QString GetIniFileListRecentObjects()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("ListRecentObjects.dat");
}

// ---------------------------------------------------------------------------------------------
// Recent objects

void TFrmObjects::LoadListRecentObjects()
{
    QString text;
    try {
        const QString file = GetIniFileListRecentObjects();
        // A missing file returns before anything is assigned, so entries gathered in memory
        // survive.
        if (!QFile::exists(file)) return;
        text = rtl::LoadTextFile(file);
    } catch (const rtl::Exception&) {
        // An unreadable file (or a settings folder that cannot be made, which start-up reports)
        // is as good as none: the list stays as it is.
        return;
    }
    QStringList lines;
    // Splitting at the line feed and then dropping one CR accepts both kinds of line ending. Empty
    // lines, such as the piece after the last break, are no entries.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString entry = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (!entry.isEmpty()) lines << entry;
    }
    FListRecentObjects = lines;
    // The copy marks what the file holds. Until the list differs from it, SaveListRecentObjects
    // has nothing to write.
    FRecentSaved = FListRecentObjects;
}

// Writes the list in the form LoadListRecentObjects reads back: one entry a line, as UTF-8, each
// closed by CR LF.
void TFrmObjects::SaveListRecentObjects()
{
    // An unchanged list leaves the file as it is (another copy of the program may have written it).
    if (FListRecentObjects == FRecentSaved) return;
    QByteArray bytes;
    for (const QString& entry : FListRecentObjects) bytes += entry.toUtf8() + "\r\n";
    // The bytes are complete before the file is touched, and the replacement is atomic, so a
    // failed write does not leave half a list behind.
    rtl::WriteFileAtomically(GetIniFileListRecentObjects(), [&](QIODevice& to) {
        rtl::WriteAll(to, bytes, GetIniFileListRecentObjects());
    });
    // Reached only after a successful write. If writing throws, the old copy stays, the lists
    // still differ and the next call tries again.
    FRecentSaved = FListRecentObjects;
}

// The stored list says only which objects to show. Whether they still exist, how their names are
// spelled and whether they are invalid comes from one query on sys.all_objects for all entries
// together.
void TFrmObjects::Load_Recent_Objects(TObjNode* Node)
{
    if (!MainConnected()) return;
    // The file is read only while the list in memory is empty; otherwise the list of this run
    // counts.
    if (FListRecentObjects.isEmpty()) LoadListRecentObjects();
    // The entries split in kind, owner and name; a line without its two ";" names nothing.
    struct TEntry {
        QString Kind, Owner, Name;
    };
    std::vector<TEntry> entries;
    QString values;
    for (const QString& line : FListRecentObjects) {
        // "VIEW;HR;EMP_V" has its separators at 4 and 7, which gives the kind VIEW, the owner HR
        // and the name EMP_V. With a single ";" both searches find the same place, and the line is
        // skipped.
        const qsizetype first = line.indexOf(QLatin1Char(';'));
        const qsizetype last = line.lastIndexOf(QLatin1Char(';'));
        if (first < 0 || last == first) continue;
        TEntry e{line.left(first), line.mid(first + 1, last - first - 1), line.mid(last + 1)};
        values += QStringLiteral(",(") + Quoted(e.Kind) + QLatin1Char(',') + Quoted(e.Owner) + QLatin1Char(',') +
                  Quoted(e.Name) + QLatin1Char(')');
        entries.push_back(std::move(e));
    }
    // Without a usable entry the condition would read "in ()", which Oracle rejects.
    if (entries.empty()) return;
    // Each entry was added with a comma before it; the first one has to go.
    values.remove(0, 1);
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(QStringLiteral("select owner, object_name, object_type, status from sys.all_objects where (object_type, owner, "
                             "object_name) in (") +
              values + QLatin1Char(')'));
    TOraDataSetHelper::OpenSafe(q);
    // The rows by kind, owner and name without regard to case: one look-up an entry.
    struct TFound {
        QString Owner, Name, Kind;
        bool Invalid;
    };
    // The key has the form of a list entry, kind;owner;name, in upper case. Both sides must build
    // it the same way or no entry will be found.
    QHash<QString, TFound> found;
    {
        TRows rows(q, 4);
        while (rows.Next()) {
            TFound f{rows.Text(0), rows.Text(1), rows.Text(2), rows.Is(3, QLatin1StringView("INVALID"))};
            found.insert((f.Kind + QLatin1Char(';') + f.Owner + QLatin1Char(';') + f.Name).toUpper(), f);
        }
    }
    TtnData data;
    // The walk goes over the entries, not over the rows, whose order the query leaves open. The
    // items are thus added in the order of the list.
    for (const TEntry& e : entries) {
        const auto it = found.constFind((e.Kind + QLatin1Char(';') + e.Owner + QLatin1Char(';') + e.Name).toUpper());
        // A dropped object is not shown; its entry stays in the list.
        if (it == found.constEnd()) continue;
        // Owner and name are taken from the dictionary row, so an entry stored in another case
        // still yields the real spelling.
        data.ObjectOwner = it->Owner;
        data.ObjectName = it->Name;
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), UObjectTypes::GetObjectTypeFromText(it->Kind), Node,
                    &data, it->Invalid ? osigInvalid : osigNormal);
    }
}

// ---------------------------------------------------------------------------------------------
// Recycle bin, users, roles, profiles, tablespaces

void TFrmObjects::Load_Recycle_Bin(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    // Records which of the two texts answered. They differ in their columns: the DBA text brings
    // the owner as a third one, the user's own has two.
    bool dba = true;
    try {
        OpenScratch(NamedText("GetRecyclebinTables_DBA", GetUsersString(Node), QString()));
    } catch (const rtl::EAbort&) {
        // An abort leaves the method at once. Treated like other errors, it would start the
        // fallback query after the user's work was broken off.
        throw;
    } catch (const rtl::Exception&) {
        // Without access to the DBA view: the user's own recycle bin.
        dba = false;
        const QString text = DM->TS->GetMinSQL(QStringLiteral("GetRecyclebinTables_User"));
        try {
            OpenScratch(text);
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            UFunc::ShowError(e.Message() + QStringLiteral("\r\n") + text);
        }
    }
    // Captions carry the owner only when the connected user is not CurrentUser.
    const bool withOwner = DM->User != CurrentUser;
    TtnData data;
    // The user's own recycle bin has no owner column, so the owner is set once here and holds for
    // every row.
    if (!dba) data.ObjectOwner = DM->User;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igRecycle_Bin_Table, osigNormal);
    TRows rows(q, dba ? 3 : 2);
    while (rows.Next()) {
        if (dba) rows.Shared(2, data.ObjectOwner);
        const QString binName = rows.Text(1);
        // Names in the recycle bin contain characters such as "=" that Oracle accepts in an
        // identifier only between double quotes. The quoted form goes into ObjectName, while the
        // caption shows the bare one: a dropped EMP reads "EMP  -  " and then its bin name. The
        // original name is also kept in ObjectDopInf.
        data.ObjectName = QLatin1Char('"') + binName + QLatin1Char('"');
        data.ObjectDopInf = rows.Text(0);
        QString caption = data.ObjectDopInf + QStringLiteral("  -  ") + binName;
        if (withOwner) caption = data.ObjectOwner + QLatin1Char('.') + caption;
        AddTreeItem(caption, igRecycle_Bin_Table, Node, &data, osigNormal, picture);
    }
}

void TFrmObjects::Load_Users(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    // Both user lists go through this step: the stored text is set first, because the DBLink macro
    // belongs to the text and can be filled only afterwards.
    auto open = [&](const char* name) {
        q->Close();
        q->SetSQL(DM->TS->GetMinSQL(QString::fromLatin1(name)));
        q->MacroByName(QStringLiteral("DBLink"))->SetValue(Node->Data.ObjectDBLink);
        q->Open();
    };
    bool states = true;
    try {
        open("GetUsersList");
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // ORA-00942, table or view does not exist, is what a user without rights on the view gets,
        // so it is passed over in silence. Other errors are shown, but the simpler list is tried
        // after them as well. If that one fails too, its exception goes to the caller.
        if (!e.Message().contains(QLatin1String("ORA-00942"))) UFunc::ShowError(e.Message());
        states = false;
        open("GetUsersList2");
    }
    TPictures pictures(igUser);
    TtnData data;
    // The second list has no status column; with states false, column 1 is never read and each
    // user counts as normal.
    TRows rows(q, states ? 2 : 1);
    while (rows.Next()) {
        data.ObjectName = rows.Text(0);
        // Locked adds 1 and expired adds 2, so the sum names each combination once: "EXPIRED &
        // LOCKED" gives 3 and osigLockedAndExpired, "EXPIRED(GRACE)" gives 2, "OPEN" gives 0 and
        // osigNormal.
        int sum = 0;
        if (states) {
            const QString status = rows.Text(1);
            if (status.contains(QLatin1String("LOCKED"))) sum += 1;
            if (status.contains(QLatin1String("EXPIRED"))) sum += 2;
        }
        const TObjectStateIg state = sum == 1 ? osigLocked : sum == 2 ? osigExpired : sum == 3 ? osigLockedAndExpired : osigNormal;
        AddTreeItem(data.ObjectName, igUser, Node, &data, state, pictures(state));
    }
}

// Fills a user's node with folders only. They come from the settings table in memory, so no
// connection is needed here.
void TFrmObjects::Load_User(TObjNode* Node)
{
    if (!DM_Pref) return;
    // Built once, at the first call, in upper case to match the upper-cased OriginalName below. A
    // folder kind missing from this set does not appear under a user, even if it is visible in the
    // settings.
    static const QSet<QString> schemaFolders = [] {
        QSet<QString> s;
        for (const char* n : {"Constraints", "Database links", "DBMS_Scheduler", "DBMS_Jobs", "Functions", "Indexes", "Java classes",
                              "Java sources", "Libraries", "Materialized views", "Packages", "Procedures", "Sequences", "Synonyms",
                              "Tables", "Triggers", "Types", "Views"})
            s.insert(QString::fromLatin1(n).toUpper());
        return s;
    }();
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) {
        if (!t->FieldByName(QStringLiteral("Visible"))->AsBoolean() || t->FieldByName(QStringLiteral("ID"))->AsInteger() <= 0)
            continue;
        // The kind is derived from OriginalName and the caption from Name, so a folder with a
        // different display name keeps its kind.
        const QString original = t->FieldByName(QStringLiteral("OriginalName"))->AsString();
        if (!schemaFolders.contains(original.toUpper())) continue;
        AddTreeItem(t->FieldByName(QStringLiteral("Name"))->AsString(), UObjectTypes::GetObjectTypeFromText(original), Node,
                    nullptr, osigNormal);
    }
    // The scan has moved the table's shared cursor to its end; it goes back to the first record
    // before the controls are switched on again.
    t->First();
    t->EnableControls();
}

void TFrmObjects::Load_Roles(TObjNode* Node)
{
    if (!MainConnected() || !DM_SPR) return;
    DM_SPR->LoadRolesList();
    dac::TOraQuery* q = DM_SPR->QRolesList;
    // If the list is not open after loading, there are no rows to read and the node stays without
    // roles.
    if (!q->Active()) return;
    AddNameRows(q, igRole, Node);
}

void TFrmObjects::Load_Profiles(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetProfiles")));
    q->MacroByName(QStringLiteral("DBLink"))->SetValue(Node->Data.ObjectDBLink);
    q->Open();
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igProfile, osigNormal);
    TRows rows(q, 1);
    while (rows.Next()) {
        data.ObjectName = rows.Text(0);
        AddTreeItem(GePVirtualNodeObjName(QString(), data.ObjectName), igProfile, Node, &data, osigNormal, picture);
    }
}

void TFrmObjects::Load_Tablespaces(TObjNode* Node)
{
    if (!MainConnected() || !DM_SPR) return;
    dac::TOraQuery* q = DM_SPR->QTablespaces;
    // The dataset belongs to DM_SPR and may be tied to another session; the tablespaces must come
    // from the main one, so this is settled before it is opened.
    if (q->Session() != DM->OraSessionMain) q->SetSession(DM->OraSessionMain);
    TOraDataSetHelper::OpenRefresh(q);
    AddNameRows(q, igTablespace, Node);
}

// ---------------------------------------------------------------------------------------------
// Jobs and the scheduler

void TFrmObjects::Load_Dbms_Jobs(TObjNode* Node)
{
    if (!MainConnected()) return;
    auto text = [&](const char* name) {
        // The job views call the owner's column SCHEMA_USER, while the common condition speaks of
        // owner. The replacement looks for exactly " and owner ", case and blanks included, so it
        // depends on the form in which that condition is written.
        QString t = NamedText(name, GetUsersString(Node), QString());
        return t.replace(QStringLiteral(" and owner "), QStringLiteral(" and SCHEMA_USER "));
    };
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    if (UseDBAViews.GetDBA_Jobs_available()) {
        try {
            OpenScratch(text("DBA_Jobs"));
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            // The DBA view is not readable: the ALL view serves the rest of this logon.
            UseDBAViews.FDBA_Jobs_available = false;
        }
    }
    // Covers both ways of getting here without rows: the DBA view was already known to be out of
    // reach, or opening it has just failed.
    if (!q->Active()) {
        q->Close();
        q->SetSQL(text("ALL_Jobs"));
        TOraDataSetHelper::OpenSafe(q);
    }
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igDBMS_Job, osigNormal);
    TRows rows(q, 3);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        // The job's text from its first non-blank character up to its first CR.
        QString what = rows.Text(2);
        qsizetype start = 0;
        while (start < what.size() && what.at(start).isSpace()) ++start;
        // A job text of a break, two blanks, "begin p; end;", CR and more lines leaves "begin p;
        // end;" for the caption. Without a CR the rest stays whole.
        what = what.mid(start);
        const qsizetype cr = what.indexOf(QLatin1Char('\r'));
        if (cr >= 0) what.truncate(cr);
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName) + QLatin1Char(' ') + what, igDBMS_Job, Node, &data,
                    osigNormal, picture);
    }
}

// The seven folders are fixed and need no query. Each kind given here must have its row in the
// table of Load_SchedulerObjects, which fills the folder by that kind.
void TFrmObjects::Load_DBMS_Scheduler(TObjNode* Node)
{
    const std::pair<const char*, TObjectTypeIg> folders[] = {
        {"Chains", igChains},   {"Jobs", igJobs},       {"Job classes", igJob_Classes},       {"Programs", igPrograms},
        {"Schedules", igSchedules}, {"Windows", igWindows}, {"Windows groups", igWindows_Groups}};
    for (const auto& [caption, kind] : folders) AddTreeItem(QString::fromLatin1(caption), kind, Node, nullptr, osigNormal);
}

void TFrmObjects::Load_SchedulerObjects(TObjNode* Node)
{
    if (!MainConnected()) return;
    // One row describes a folder completely: its own kind, the kind of its items, the name of the
    // stored text and how the columns are to be read. A new folder of this sort needs a row here
    // and an entry in Load_DBMS_Scheduler.
    struct TSchedulerFolder {
        TObjectTypeIg Folder, Kind;
        const char* Text;
        bool Owner;      // the text lists owner and name, with the owner condition
        bool NameOnly;   // the caption is the name alone
    };
    static const TSchedulerFolder folders[] = {
        {igChains, igChain, "ALL_Chains", true, false},
        {igJobs, igJob, "ALL_Schedule_Jobs", true, false},
        {igJob_Classes, igJob_Class, "ALL_Schedule_job_classes", false, false},
        {igPrograms, igProgram, "ALL_Schedule_programs", true, false},
        {igSchedules, igSchedule, "ALL_Schedule_schedules", true, false},
        {igWindows, igWindow, "ALL_Scheduler_windows", false, false},
        {igWindows_Groups, igWindows_Group, "ALL_Scheduler_groups", false, true},
    };
    const TSchedulerFolder* f = nullptr;
    for (const TSchedulerFolder& c : folders)
        if (c.Folder == Node->Data.ObjectType) f = &c;
    // A node of a kind not in the table is left alone, before any query is touched.
    if (!f) return;
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(NamedText(f->Text, f->Owner ? GetUsersString(Node) : QString(), QString()));
    TOraDataSetHelper::OpenSafe(q);
    // Owner also asks for the owner condition, NameOnly does not, yet both texts deliver the owner
    // as column 0. Window groups are such a case: no condition on the owner, the owner kept in the
    // node's data, the name alone in the caption.
    const bool ownerColumn = f->Owner || f->NameOnly;
    const bool jobs = f->Kind == igJob;
    TPictures pictures(f->Kind);
    TtnData data;
    // Jobs have three columns (owner, name, enabled), the other texts with an owner two, windows
    // and job classes just the name.
    TRows rows(q, jobs ? 3 : ownerColumn ? 2 : 1);
    while (rows.Next()) {
        if (ownerColumn) rows.Shared(0, data.ObjectOwner);
        // The name moves to column 0 when there is no owner column; ObjectOwner then stays empty
        // for all rows.
        data.ObjectName = rows.Text(ownerColumn ? 1 : 0);
        // Only jobs have the third column, so it is read behind the test for them. Anything but
        // "TRUE" there shows the job as disabled.
        const TObjectStateIg state = jobs && !rows.Is(2, QLatin1StringView("TRUE")) ? osigDisable : osigNormal;
        const QString caption = f->NameOnly ? data.ObjectName : GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName);
        AddTreeItem(caption, f->Kind, Node, &data, state, pictures(state));
    }
}

// ---------------------------------------------------------------------------------------------
// User-defined folders

void TFrmObjects::Load_UserDefined(TObjNode* Node)
{
    if (!MainConnected() || !DM_Pref) return;
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    QString where, orderBy;
    bool found = false;
    // The folder's settings are found by their ID. Where and OrderBy are copied out before the
    // cursor returns to the first record, since the fields follow the cursor.
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next())
        if (t->FieldByName(QStringLiteral("ID"))->AsInteger() == Node->Data.IDUserDefined) {
            found = true;
            where = t->FieldByName(QStringLiteral("Where"))->AsString();
            orderBy = t->FieldByName(QStringLiteral("OrderBy"))->AsString();
            break;
        }
    t->First();
    t->EnableControls();
    // The node may refer to an ID that the settings table does not contain; without its condition
    // there is nothing to query.
    if (!found) return;
    if (where.trimmed().isEmpty()) UFunc::ShowError(kUserConditionEmpty);
    // The condition reads the objects view itself (any of its columns), in its own brackets.
    QString sql = QStringLiteral("select owner, object_name, status, object_type from sys.all_objects") +
                  Node->Data.ObjectDBLink + QStringLiteral(" where (") + where + QLatin1Char(')');
    // The sort order stands outside the brackets of the condition, as the last clause. Blank text
    // adds nothing, since "order by" alone would not parse.
    if (!orderBy.trimmed().isEmpty()) sql += QStringLiteral(" order by ") + orderBy;
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    try {
        OpenScratch(sql);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // The condition is the user's own text, so the full statement is shown below the message:
        // an error can then be read against what was really sent.
        UFunc::ShowError(e.Message() + QStringLiteral("\r\n") + sql);
    }
    const bool withOwner = DM->User != CurrentUser;
    TtnData data;
    TRows rows(q, 4);
    QString kindText;
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        rows.Shared(3, kindText);
        const TObjectStateIg state = rows.Is(2, QLatin1StringView("INVALID")) ? osigInvalid : osigNormal;
        // The kind is taken from each row, not from the folder, so one folder can hold tables,
        // views and packages side by side, each with the right kind.
        AddTreeItem(withOwner ? data.ObjectOwner + QLatin1Char('.') + data.ObjectName : data.ObjectName,
                    UObjectTypes::GetObjectTypeFromText(kindText), Node, &data, state);
    }
}
