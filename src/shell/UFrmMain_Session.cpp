// The Session menu and the DBA menu's "Alter System": fixed ALTER SESSION and ALTER SYSTEM
// statements, the current schema, SQL trace and its file, the edition, session information and
// the password.

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFrmChangePassword.h"
#include "core/UFrmSessionInfo.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_Strings.h"
#include "core/UPreferences.h"
#include "core/TextsStore.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"

namespace {

// One item of a fixed statement: the submenu it sits in (empty: the menu itself), its name
// and caption, and the statement it runs.
struct TFixedCommand {
    // Rows with the same text here end up in one submenu; the text is its caption and, without
    // spaces, part of its object name.
    const char* Submenu;
    // Becomes the object name. It has to be unique, since captions such as "Enable" repeat from
    // one submenu to the next.
    const char* Name;
    const char* Caption;
    // Sent as it stands, and also shown to the user in the question before and the message after.
    const char* Statement;
};

// The order of rows is the order in the menu. Each statement has to begin with "ALTER SESSION " in
// capitals, because ExecuteCmdFromMenu chooses the session by that beginning.
const TFixedCommand kAlterSession[] = {
    {"Advise", "AlterSessionAdviceCommit2", "Commit", "ALTER SESSION ADVISE COMMIT"},
    {"Advise", "AlterSessionAdviceRollback1", "Rollback", "ALTER SESSION ADVISE ROLLBACK"},
    {"Advise", "AlterSessionAdviceNothing1", "Nothing", "ALTER SESSION ADVISE NOTHING"},
    {"Commit In Procedure", "AlterSessionEnableCommitInProcedure1", "Enable", "ALTER SESSION ENABLE COMMIT IN PROCEDURE"},
    {"Commit In Procedure", "AlterSessionDisableCommitInProcedure1", "Disable", "ALTER SESSION DISABLE COMMIT IN PROCEDURE"},
    {"Guard", "AlterSessionEnableGuard1", "Enable", "ALTER SESSION ENABLE GUARD"},
    {"Guard", "AlterSessionDisableGuard1", "Disable", "ALTER SESSION DISABLE GUARD"},
};

// Rows with an empty first column become entries of "Alter System" itself, at the point where they
// stand among the submenus. A new fixed statement needs only a row here.
const TFixedCommand kAlterSystem[] = {
    {"Checkpoint", "AlterSystemCheckpoint1", "Default", "ALTER SYSTEM CHECKPOINT"},
    {"Checkpoint", "AlterSystemCheckpointGlobal1", "Global", "ALTER SYSTEM CHECKPOINT GLOBAL"},
    {"Checkpoint", "AlterSystemCheckpointLocal1", "Local", "ALTER SYSTEM CHECKPOINT LOCAL"},
    {"Check Datafiles", "AlterSystemCheckDatafiles1", "Default", "ALTER SYSTEM CHECK DATAFILES"},
    {"Check Datafiles", "AlterSystemCheckDatafilesGlobal1", "Global", "ALTER SYSTEM CHECK DATAFILES GLOBAL"},
    {"Check Datafiles", "AlterSystemCheckDatafilesLocal1", "Local", "ALTER SYSTEM CHECK DATAFILES LOCAL"},
    {"Distributed Recovery", "AlterSystemEnableDistributedRecovery1", "Enable", "ALTER SYSTEM ENABLE DISTRIBUTED RECOVERY"},
    {"Distributed Recovery", "AlterSystemDisableDistributedRecovery1", "Disable", "ALTER SYSTEM DISABLE DISTRIBUTED RECOVERY"},
    {"Flush", "AlterSystemFlushSharedPool1", "Shared Pool", "ALTER SYSTEM FLUSH SHARED_POOL"},
    {"Flush", "AlterSystemFlushBufferCache1", "Buffer Cache", "ALTER SYSTEM FLUSH BUFFER_CACHE"},
    {"Quiesce", "AlterSystemQuiesceRestricted1", "Restricted", "ALTER SYSTEM QUIESCE RESTRICTED"},
    {"Quiesce", "AlterSystemUnquiesce1", "Unquiesce", "ALTER SYSTEM UNQUIESCE"},
    {"", "AlterSystemSuspend1", "Suspend", "ALTER SYSTEM SUSPEND"},
    {"", "AlterSystemResume1", "Resume", "ALTER SYSTEM RESUME"},
    {"", "AlterSystemRegister1", "Register", "ALTER SYSTEM REGISTER"},
    {"Rolling Migration", "AlterSystemRollingMigrationStop1", "Stop", "ALTER SYSTEM STOP ROLLING MIGRATION"},
};

// Makes the submenu and also adds it to parent, so the order of calls is the order of entries.
QMenu* NewSubmenu(QMenu* parent, const QString& name, const QString& caption)
{
    auto* m = new QMenu(caption, parent);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name + QStringLiteral("Item"));
    parent->addMenu(m);
    return m;
}

// The entry belongs to the menu and is added at its end; the caller connects the click.
QAction* NewItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

// The submenu of that caption under menu, made when it is not there yet.
QMenu* Submenu(QMenu* menu, const QString& caption, QString name)
{
    // The test for a menu comes first, so a plain entry with the same caption is not mistaken for
    // a submenu.
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == caption) return a->menu();
    // The name is taken by value because remove() changes it: "AlterSystemCheck Datafiles" becomes
    // "AlterSystemCheckDatafiles", while the caption keeps its space.
    return NewSubmenu(menu, name.remove(u' '), caption);
}

// The hourglass while a command runs; the arrow again on every way out.
struct THourGlass {
    THourGlass() { vcl::SetScreenCursor(vcl::crHourGlass); }
    // Sets the default cursor, not the one that was there before, so an inner object of this type
    // would end the hourglass of an outer one.
    ~THourGlass() { vcl::SetScreenCursor(vcl::crDefault); }
};

// The SQL texts for finding the trace file are kept in a collection and fetched by name;
// GetTrace_FilePath goes through four of them.
QString TraceText(const QString& name) { return DM->TS->TextsCollection()->GetText(name); }

} // namespace

// Fills Session1, which CreateMenus has to create first. Entries that depend on the connection or
// the active window are not settled here but in the aboutToShow handlers connected below.
void TFrmMain::CreateSessionMenu()
{
    // Connects an entry to a method of this window; the method pointer is copied into the lambda,
    // as the connection lives on after this method returns.
    const auto handled = [this](QAction* a, void (TFrmMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    QMenu* s = Session1;
    s->addActions({LogOnSessionAction, LogOffSessionAction});
    s->addSeparator();
    QAction* changePassword = findChild<QAction*>(QStringLiteral("ChangePassword1"));
    s->addAction(changePassword);
    SQLTrace1 = NewSubmenu(s, QStringLiteral("SQLTrace1"), QStringLiteral("SQL Trace"));
    // The caption here is only the initial one; Session1Click sets it anew while a window is
    // active.
    handled(NewItem(SQLTrace1, QStringLiteral("SQLTrace2"), QStringLiteral("Set SQL Trace - On")), &TFrmMain::SQLTrace2Click);
    handled(NewItem(SQLTrace1, QStringLiteral("SetTraceFileName1"), QStringLiteral("Set TraceFile Identifier")),
            &TFrmMain::SetTraceFileName1Click);
    handled(NewItem(SQLTrace1, QStringLiteral("OpenFolderWithTraceFile1"), QStringLiteral("Open Folder With Trace File")),
            &TFrmMain::OpenFolderWithTraceFile1Click);
    handled(NewItem(SQLTrace1, QStringLiteral("ShowFolderWithTraceFile1"), QStringLiteral("Show Folder With Trace File")),
            &TFrmMain::ShowFolderWithTraceFile1Click);
    s->addAction(findChild<QAction*>(QStringLiteral("SessionInfo1")));
    s->addSeparator();
    // The same action objects as elsewhere in the main window, so enabling or disabling them shows
    // here too.
    s->addActions({actExecute, actBreak});
    QAction* kill = findChild<QAction*>(QStringLiteral("Kill1"));
    kill->setVisible(false);
    s->addActions({kill, actCommit, actRollback});
    s->addSeparator();

    QMenu* alter = NewSubmenu(s, QStringLiteral("AlterSession1"), QStringLiteral("Alter Session"));
    for (const TFixedCommand& c : kAlterSession) {
        QMenu* sub = Submenu(alter, QString::fromLatin1(c.Submenu), QStringLiteral("AlterSession") + QString::fromLatin1(c.Submenu));
        // Each lambda gets its own copy of the text, so one handler serves all rows.
        const QString statement = QString::fromLatin1(c.Statement);
        connect(NewItem(sub, QString::fromLatin1(c.Name), QString::fromLatin1(c.Caption)), &QAction::triggered, this,
                [this, statement] { vcl::RunHandled(this, [this, statement] { ExecuteCmdFromMenu(statement); }); });
        // The database link item has no command yet: it stays hidden after "Advise".
        if (alter->actions().size() == 1)
            NewItem(alter, QStringLiteral("AlterSessionCloseDatabaseLink1"), QStringLiteral("Close Database Link ..."))
                ->setVisible(false);
    }
    QMenu* set = NewSubmenu(alter, QStringLiteral("AlterSessionSet1"), QStringLiteral("Set"));
    AlterSessionSetCurrentSchema1 = NewSubmenu(set, QStringLiteral("AlterSessionSetCurrentSchema1"), QStringLiteral("Current Schema"));
    // Connected to "Set", one level above the schema list, so the list is already filled when the
    // user moves on to "Current Schema".
    connect(set, &QMenu::aboutToShow, this, [this] { vcl::RunHandled(this, [this] { AlterSessionSet1Click(); }); });
    s->addSeparator();

    Edition1 = NewSubmenu(s, QStringLiteral("Edition1"), QStringLiteral("Edition"));
    // Hidden until Session1Click finds that editions can be used.
    Edition1->menuAction()->setVisible(false);
    mChangeEdition = NewSubmenu(Edition1, QStringLiteral("mChangeEdition"), QStringLiteral("Switch edition"));
    // Here too the parent menu triggers the refill, so "Switch edition" has its entries before it
    // opens.
    connect(Edition1, &QMenu::aboutToShow, this, [this] { vcl::RunHandled(this, [this] { mEdition1Click(); }); });
    connect(s, &QMenu::aboutToShow, this, [this] { vcl::RunHandled(this, [this] { Session1Click(); }); });

    handled(changePassword, &TFrmMain::ChangePassword1Click);
    handled(findChild<QAction*>(QStringLiteral("SessionInfo1")), &TFrmMain::SessionInfo1Click);
}

// Builds "Alter System" at the end of DBA1 from the table. A submenu is made when its first row
// comes up and found again by caption for the following rows.
void TFrmMain::CreateAlterSystemMenu()
{
    QMenu* system = NewSubmenu(DBA1, QStringLiteral("AlterSystem1"), QStringLiteral("Alter System"));
    for (const TFixedCommand& c : kAlterSystem) {
        const QString submenu = QString::fromLatin1(c.Submenu);
        QMenu* sub = submenu.isEmpty() ? system : Submenu(system, submenu, QStringLiteral("AlterSystem") + submenu);
        // "Start To ..." needs a version from the user, so it cannot be a row of the table. The
        // submenu is empty only at its first row, which puts this entry in once and ahead of
        // "Stop".
        if (submenu == QLatin1String("Rolling Migration") && sub->actions().isEmpty()) {
            QAction* startTo = NewItem(sub, QStringLiteral("AlterSystemRollingMigrationStartTo1"), QStringLiteral("Start To ..."));
            connect(startTo, &QAction::triggered, this,
                    [this] { vcl::RunHandled(this, [this] { AlterSystemRollingMigrationStartTo1Click(); }); });
        }
        const QString statement = QString::fromLatin1(c.Statement);
        connect(NewItem(sub, QString::fromLatin1(c.Name), QString::fromLatin1(c.Caption)), &QAction::triggered, this,
                [this, statement] { vcl::RunHandled(this, [this, statement] { ExecuteCmdFromMenu(statement); }); });
    }
}

// The common way for menu statements: check the connection, ask, run, report. The connection is
// checked before the question, so the user is not asked about a command that cannot be sent.
void TFrmMain::ExecuteCmdFromMenu(const QString& Command)
{
    UDM::CheckMainSessionConn_Abort();
    if (!UFunc::UserQ(QStringLiteral("Do you really want to execute the command:\r\n") + Command + QStringLiteral("\r\n?")))
        return;
    QString error;
    {
        // The inner block ends before any message is shown, so the arrow is back by the time the
        // user has to click on something.
        THourGlass wait;
        // Lets the closed question vanish and the hourglass appear before the statement blocks the
        // program. The active window is read only afterwards, because handling events can change
        // it.
        QCoreApplication::processEvents();
        TFrmMDIChild* active = ActiveMDIChild();
        // ALTER SESSION is meant for the session the user works in.
        dac::TOraSession* session =
            Command.startsWith(QLatin1String("ALTER SESSION ")) && active ? active->OraSession1 : nullptr;
        try {
            // With a window active, "ALTER SESSION ENABLE GUARD" goes to that window's session.
            // "ALTER SYSTEM SUSPEND" passes a null session, and so does any statement when no
            // window is active.
            UDM::ExecuteSQLCommandDM(Command, session);
        } catch (const rtl::EAbort&) {
            // An abort is passed on and not turned into an error text; this handler therefore has
            // to stand before the general one.
            throw;
        } catch (const rtl::Exception& e) {
            // Only kept here, and shown after the hourglass is gone.
            error = e.Message();
        }
    }
    if (!error.isNull()) UFunc::ShowError(Command + QStringLiteral("\r\n\r\n") + error);
    UFunc::ShowInfoMsg(QStringLiteral("The command: \r\n") + Command + QStringLiteral("\r\nexecuted."));
}

// Rebuilds the schema list each time "Set" opens: the entry "..." for a typed name comes first,
// then the users.
void TFrmMain::AlterSessionSet1Click()
{
    QMenu* schemas = AlterSessionSetCurrentSchema1;
    for (QAction* a : schemas->actions()) {
        schemas->removeAction(a);
        // Deletion waits for the event loop, so an entry whose click is still being handled is not
        // destroyed under its own handler.
        a->deleteLater();
    }
    // The users are read at their first use in this logon.
    if (DM->OraSessionMain->Connected() && !DM_SPR->QUsers->Active()) {
        try {
            DM_SPR->QUsers->SetSession(DM->OraSessionMain);
            DM_SPR->QUsers->Open();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            // Without the list "..." still takes a typed name.
        }
    }
    QStringList captions{QStringLiteral("...")};
    captions += DM_SPR->UsersList;
    for (const QString& caption : captions) {
        // The random suffix keeps the names apart, also from those of the previous entries, which
        // may still be waiting for their deletion.
        QAction* item = NewItem(schemas, QStringLiteral("NAlterSessionSetCurrentSchema___item") + UFunc::GetNewGUID_OnlySymbol(),
                                caption);
        connect(item, &QAction::triggered, this,
                [this, item] { vcl::RunHandled(this, [this, item] { AlterSessionSetCurrentSchema1UserClick(item); }); });
    }
}

void TFrmMain::AlterSessionSetCurrentSchema1UserClick(QAction* item)
{
    // An ampersand in the caption is the mark of an access key and not part of the schema name.
    QString name = item->text().remove(u'&');
    if (name == QLatin1String("...")) {
        QString value;
        if (!vcl::UI().InputQuery(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA"), QStringLiteral("Schema name"), value))
            return;
        // Blanks around the typed name are dropped before the test for an empty one, so "  HR "
        // gives HR and a name of blanks counts as empty.
        name = value.trimmed();
        if (name.isEmpty())
            UFunc::ShowError(QStringLiteral("The command \"ALTER SESSION SET CURRENT_SCHEMA\" required Schema name"));
    }
    ExecuteCmdFromMenu(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = ") + name);
}

void TFrmMain::AlterSystemRollingMigrationStartTo1Click()
{
    QString value;
    if (!vcl::UI().InputQuery(QStringLiteral("ALTER SYSTEM START ROLLING MIGRATION TO "), QStringLiteral("ASM_version"), value))
        return;
    value = value.trimmed();
    if (value.isEmpty())
        UFunc::ShowError(QStringLiteral("The command \"ALTER SYSTEM START ROLLING MIGRATION TO\" required ASM_version"));
    // At least two characters are needed, otherwise a single quote mark would count as both the
    // opening and the closing one.
    const bool quoted = value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'');
    // The version has to be a string literal: 12.1 becomes '12.1', and a quote inside is doubled.
    // Text that already stands in quotes is taken as typed, so it is not quoted twice.
    if (!quoted) value = u'\'' + QString(value).replace(u'\'', QLatin1String("''")) + u'\'';
    ExecuteCmdFromMenu(QStringLiteral("ALTER SYSTEM START ROLLING MIGRATION TO") + value);
}

// Runs before the Session menu opens and settles the entries that depend on the connection and on
// the active window.
void TFrmMain::Session1Click()
{
    const bool connected = DM->OraSessionMain->Connected();
    findChild<QAction*>(QStringLiteral("ChangePassword1"))->setEnabled(connected);
    TFrmMDIChild* active = ActiveMDIChild();
    // Tracing belongs to the session of a window, so without one the whole submenu is off.
    // Disabling a QMenu also disables the entry that opens it.
    SQLTrace1->setEnabled(active != nullptr);
    if (active) {
        // The caption names what the click will do, not the present state: while tracing is on it
        // offers OFF. Without an active window the old text stays, behind a disabled submenu.
        findChild<QAction*>(QStringLiteral("SQLTrace2"))
            ->setText(active->TraceInfo.StateTraceOn ? QStringLiteral("Set SQL Trace - OFF") : QStringLiteral("Set SQL Trace - ON"));
    }
    // The conditions are tested from left to right, so the version is asked for only when the
    // preference is set and the session is connected. Version 10 hides the entry, 11 shows it.
    Edition1->menuAction()->setVisible(Prefs().Get(Pref::CBEBRSupport) && connected && UDM::GetOracleVersion() > 10);
}

void TFrmMain::SQLTrace2Click()
{
    TFrmMDIChild* active = ActiveMDIChild();
    if (!active) return;
    // The statement is chosen from the state before the click; the flag is turned over only after
    // the call. Session1Click reads the same flag for the caption, and each window keeps its own.
    UDM::ExecuteSQLCommandDM_Safe(active->TraceInfo.StateTraceOn ? QStringLiteral("alter session set sql_trace = false")
                                                                 : QStringLiteral("alter session set sql_trace = true"),
                                  active->OraSession1);
    active->TraceInfo.StateTraceOn = !active->TraceInfo.StateTraceOn;
}

void TFrmMain::SetTraceFileName1Click()
{
    TFrmMDIChild* active = ActiveMDIChild();
    if (!active) return;
    // The question starts with the identifier this window was given last, and cancelling leaves
    // both the session and the stored value as they are.
    QString value = active->TraceInfo.TraceFileName;
    if (!vcl::UI().InputQuery(QStringLiteral("Set TraceFile Identifier"), QStringLiteral("Enter TraceFile Identifier"), value))
        return;
    UDM::ExecuteSQLCommandDM_Safe(QStringLiteral("alter session set tracefile_identifier = ") + value, active->OraSession1);
    active->TraceInfo.TraceFileName = value;
}

// Gives the path in Path and returns true. When it returns false, Path holds the collected error
// text instead, so callers must look at the result before using it as a path.
bool TFrmMain::GetTrace_FilePath(QString& Path)
{
    if (!DM->OraSessionMain->Connected()) UFunc::ShowError(QStringLiteral("You haven't connected to database"));
    TFrmMDIChild* active = ActiveMDIChild();
    // A trace file belongs to one session, so the active window's session is asked; the main
    // session stands in when no window is open.
    dac::TOraSession* session = active ? active->OraSession1 : DM->OraSessionMain;
    const QString separator = QStringLiteral("\r\n") + QString(49, u'+') + QStringLiteral("\r\n\r\n");
    QString errors;
    // Each text in turn until one answers; the last one asks the main session for the folder.
    const struct {
        const char* Name;
        dac::TOraSession* Session;
        bool Reported;   // a failure is listed in the error text
    } tries[] = {
        {"Trace_file_11", session, false},
        {"Default_Trace_File", session, true},
        {"Trace_File_Path", session, true},
        {"Diag_Trace", DM->OraSessionMain, true},
    };
    // Kept apart from the path itself: a text that runs but gives an empty path still counts as an
    // answer and ends the search.
    bool found = false;
    for (const auto& t : tries) {
        const QString sql = TraceText(QString::fromLatin1(t.Name));
        try {
            Path = UDM::SelectSQLCommandDM(sql, {}, {}, t.Session);
            found = true;
            break;
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            // A failure of the first text is passed over in silence, and the next one is tried.
            if (!t.Reported) continue;
            // The separator goes between two failures only, so a single one is shown without the
            // line of plus signs.
            if (!errors.isEmpty()) errors += separator;
            errors += sql + QStringLiteral("\r\n\r\n") + e.Message();
        }
    }
    if (!found) UFunc::ShowError(errors);
    if (!Path.isEmpty()) return true;
    Path = errors;
    return false;
}

void TFrmMain::OpenFolderWithTraceFile1Click()
{
    QString path;
    if (GetTrace_FilePath(path)) UFunc::OpenDirectoryAndLocateFile(path);
    else UFunc::ShowError(path);
}

void TFrmMain::ShowFolderWithTraceFile1Click()
{
    QString path;
    if (!GetTrace_FilePath(path)) UFunc::ShowError(path);
    // Shown in an edit box to be copied; the answer is not used.
    vcl::UI().InputQuery(QStringLiteral("Path to folder with trace file"), QStringLiteral("Path"), path);
}

// Refills the list when "Edition" opens. The present edition is asked from the main session each
// time, so the tick follows the server and not an earlier click.
void TFrmMain::mEdition1Click()
{
    const QString current = UDM::SelectSQLCommandDM_Safe(
        QStringLiteral("select SYS_CONTEXT('USERENV', 'SESSION_EDITION_NAME') from dual"), {}, {}, DM->OraSessionMain);
    for (QAction* a : mChangeEdition->actions()) {
        mChangeEdition->removeAction(a);
        a->deleteLater();
    }
    // The names are read only while the list is empty; later openings use the stored ones.
    if (DM_SPR->EditionsList.isEmpty()) {
        dac::TOraQuery* q = DM->OraQuery1;
        // The query object is shared through DM, so it is closed before its text is replaced and
        // again after the rows have been read.
        q->Close();
        q->SetSQL(QStringLiteral("select edition_name from all_editions"));
        TOraDataSetHelper::OpenSafe(q);
        for (q->First(); !q->Eof(); q->Next()) DM_SPR->EditionsList << q->Fields()[0]->AsString();
        q->Close();
    }
    for (const QString& name : DM_SPR->EditionsList) {
        QAction* item = mChangeEdition->addAction(name);
        item->setCheckable(true);
        // The comparison is exact, including upper and lower case, so at most the entry spelled as
        // the server reports it gets the tick.
        item->setChecked(name == current);
        connect(item, &QAction::triggered, this, [this, item] { vcl::RunHandled(this, [this, item] { mChangeEditionClick(item); }); });
    }
}

void TFrmMain::mChangeEditionClick(QAction* item)
{
    if (!DM->OraSessionMain->Connected()) return;
    const QString name = item->text().remove(u'&');
    const QString statement = QStringLiteral("ALTER SESSION SET EDITION = ") + name;
    // Leaves exactly the chosen entry ticked and refreshes the caption. The entries are in no
    // exclusive group, so Qt would not clear the old tick by itself.
    const auto tick = [this, item] {
        for (QAction* a : mChangeEdition->actions()) a->setChecked(a == item);
        SetMainCaption();
    };
    try {
        // The main session goes first: if it refuses the edition, no other session is touched and
        // they do not drift apart.
        UDM::ExecuteSQLCommandDM(statement, DM->OraSessionMain);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // Nothing has changed: the tick stays where it was.
        item->setChecked(!item->isChecked());
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    // Recorded only after the main session has accepted the statement.
    DM->SessionEdition = name;
    // From here on the main session has the new edition: the menu and the caption say so
    // whatever a later session answers, and a failure names the session that kept the old one.
    QString where;
    // One try covers all further sessions. The text in where is set before each statement, so the
    // handler can name the one that failed; those after it are not tried.
    try {
        if (DM->OraSessionDual->Connected()) {
            where = QStringLiteral("the shared session of the windows");
            UDM::ExecuteSQLCommandDM(statement, DM->OraSessionDual);
        }
        // The background session is switched when no background work holds it; work that
        // holds it now is not waited for.
        if (DM->OraSessionMainDop->Connected() && DM->DopSessionLock().tryLock()) {
            struct TUnlock {
                // Releases the lock when the block is left, also when the statement throws.
                ~TUnlock() { DM->DopSessionLock().unlock(); }
            } unlock;
            where = QStringLiteral("the background session");
            UDM::ExecuteSQLCommandDM(statement, DM->OraSessionMainDop);
        }
        for (TFrmMDIChild* w : MDIChildren()) {
            dac::TOraSession* s = w->OraSession1;
            // Windows without a usable session are passed over, as are those still connecting or
            // executing, whose session is in use.
            if (!s || !s->Connected() || w->SessionConnectRunning() || w->ExecuteStatus == etExecuting) continue;
            // These three were dealt with above. Without this test a window sharing one would get
            // the statement twice, or use the background session although its lock was not
            // obtained.
            if (s == DM->OraSessionMain || s == DM->OraSessionDual || s == DM->OraSessionMainDop) continue;
            where = QStringLiteral("the window \"%1\"").arg(w->windowTitle());
            UDM::ExecuteSQLCommandDM(statement, s);
        }
    } catch (const rtl::EAbort&) {
        // The main session has already changed, so the tick and the caption are set before the
        // abort is passed on.
        tick();
        throw;
    } catch (const rtl::Exception& e) {
        tick();
        UFunc::ShowErrorMsg(QStringLiteral("The edition of %1 stays as it was:\r\n\r\n").arg(where) + e.Message());
        return;
    }
    tick();
}

void TFrmMain::SessionInfo1Click()
{
    TFrmMDIChild* active = ActiveMDIChild();
    // Without an active window a null session is handed over.
    UFrmSessionInfo::ShowSessionInfo(active ? active->OraSession1 : nullptr);
}

void TFrmMain::ChangePassword1Click()
{
    // The dialog works on the main session, whichever window is active, and is freed when this
    // method ends, also when ExecDialog throws.
    auto dialog = std::make_unique<TFrmChangePassword>(DM->OraSessionMain);
    vcl::UI().ExecDialog(dialog.get());
}
