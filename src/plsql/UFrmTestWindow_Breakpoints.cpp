// The test window's breakpoints: its own, set in the marker band of the script and of the source
// pages, and those program windows set in stored units (the shared module's global list). Before
// every command the new and removed ones reach the server; after every stop the server's list
// fills the "Breakpoints" page, and a breakpoint of the window the server does not hold becomes
// an error place, drawn grey and no longer counted.
//
// Server numbers are valid for one debug session: a new run sends every breakpoint again. The
// global breakpoints sent in a session are remembered with their numbers, so each is sent once
// and one removed in its program window is deleted on the server.

#include "plsql/UFrmTestWindow.h"

#include <QAction>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UObjectTypes.h"
#include "core/UPreferences.h"
#include "framework/UParse.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Forms.h"
#include "plsql/UDMTestWGeneral.h"

namespace {

// Keeps the window's breakpoints, the server's and the grid rows in step. A click in the marker
// band changes just the list FBreakPoints and the drawn marks; UpdateBreakPointsOnServer later
// turns the flags bNew and bForDel into server calls, and UpdateBreakpointsWindow reads the result
// back into MT_Breakpoints. The grid's commands go the other way: from the current row to its
// page, from page and line to the breakpoint, then to the server through DebugCall. Editor lines
// count from 0 and server lines from 1, with LineOffset or HeaderLines between them for units
// whose header the server does not count. Code that writes the StatusCh field itself first
// detaches its OnChange handler, which would otherwise call the server.
const QString kAnonymous = QStringLiteral("<ANONYMOUS>");

void Set(dac::TOraSQL* s, const char* name, const QVariant& value) { s->ParamByName(QLatin1String(name))->SetValue(value); }

// A Null bind reads as 0, so a call that gives no breakpoint number back yields 0.
int Int(const dac::TOraSQL* s, const char* name)
{
    const dac::TOraParam* p = s->ParamByName(QLatin1String(name));
    return p->IsNull() ? 0 : p->AsInteger();
}

QString Field(db::TMemTableEh* t, const char* name) { return t->FieldByName(QLatin1String(name))->AsString(); }

QString TypeText(const QString& Code)
{
    static const QHash<QString, QString> types{{QStringLiteral("0"), QStringLiteral("cursor")},
                                               {QStringLiteral("7"), QStringLiteral("procedure")},
                                               {QStringLiteral("8"), QStringLiteral("function")},
                                               {QStringLiteral("9"), QStringLiteral("package")},
                                               {QStringLiteral("11"), QStringLiteral("package body")},
                                               {QStringLiteral("12"), QStringLiteral("trigger")}};
    // A code not in the table gives an empty text. FindPage2 then compares with an empty type, and
    // FindPageForCurrentBreakpoint has its second search, by owner, name and line, to fall back
    // on.
    return types.value(Code);
}

// The anonymous block: no owner, and no name or "<ANONYMOUS>" (the server lists an empty one).
bool IsAnonymous(const QString& Owner, const QString& Name) { return Owner.isEmpty() && (Name.isEmpty() || Name == kAnonymous); }

// A unit line as the Breakpoints page lists it: every anonymous block alike, names without
// regard to case.
QString HeldKey(const QString& Owner, const QString& Name, const QString& Line)
{
    return (IsAnonymous(Owner, Name) ? QString(u'\n') : Owner.toUpper() + u'\n' + Name.toUpper()) + u'\n' + Line;
}

QString GlobKey(const TGlobBreakPointIg* b)
{
    // HeaderLines is part of the key because the server line is computed from it: when a trigger's
    // header grows from 2 lines to 3, the breakpoint counts as a new one, and the number stored
    // under the old key is deleted.
    return b->ObjType + u'\n' + b->ObjOwner + u'\n' + b->ObjName + u'\n' + QString::number(b->Line) + u'\n'
           + QString::number(b->HeaderLines);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The list

TBreakPointIg* TBreakPointsListIg::AddBreakPt(int ALine, editor::TSyntaxMemo* ASyntaxMemo, QWidget* pTab)
{
    // The items are held by unique_ptr, so the pointer returned stays valid while the list grows.
    // It ends with DelBreakPt or ClearSyntaxMemo.
    auto bp = std::make_unique<TBreakPointIg>();
    bp->Line = ALine;
    bp->pSyntaxMemo = ASyntaxMemo;
    // The unit's identity is copied from the source page when the breakpoint is set. Any other
    // widget, and null too, takes the else branch and counts as the script, with an empty owner.
    if (const auto* page = dynamic_cast<const TDebugTabSheetIg*>(pTab)) {
        bp->ObjOwner = page->ObjOwner;
        bp->ObjName = page->ObjName;
        bp->ObjType = page->ObjType;
        bp->LineOffset = page->LineOffset;
    } else {
        bp->ObjName = kAnonymous;
    }
    FItems.push_back(std::move(bp));
    return FItems.back().get();
}

// Finds a breakpoint by editor line (from 0) and editor together, as the same line number occurs
// on several pages. One marked for deletion is found too, which lets ToggleBreakpoint bring it
// back.
TBreakPointIg* TBreakPointsListIg::FindBreakPt(int ALine, const editor::TSyntaxMemo* ASyntaxMemo) const
{
    if (!ASyntaxMemo) return nullptr;
    for (const auto& b : FItems)
        if (b->Line == ALine && b->pSyntaxMemo == ASyntaxMemo) return b.get();
    return nullptr;
}

bool TBreakPointsListIg::IsBreakPt(int ALine, const editor::TSyntaxMemo* ASyntaxMemo) const
{
    const TBreakPointIg* b = FindBreakPt(ALine, ASyntaxMemo);
    return b && b->Effective();
}

// Frees the breakpoint, so the caller's pointer is dead afterwards; whatever is still needed, such
// as its editor, has to be read before. The server is not told: that is up to the caller.
void TBreakPointsListIg::DelBreakPt(TBreakPointIg* bp)
{
    std::erase_if(FItems, [bp](const auto& b) { return b.get() == bp; });
}

void TBreakPointsListIg::ClearSyntaxMemo(const editor::TSyntaxMemo* ASyntaxMemo)
{
    std::erase_if(FItems, [ASyntaxMemo](const auto& b) { return b->pSyntaxMemo == ASyntaxMemo; });
}

// ---------------------------------------------------------------------------------------------
// The components

void TFrmTestWindow::CreateBreakpointComponents()
{
    TDMTestWGeneral* dm = TDMTestWGeneral::Get();
    // The holder object is made by CreateDebugComponents, which calls this method at its end.
    // Called earlier, the search would give null and the statements would have no such owner.
    QObject* debug = findChild<QObject*>(QStringLiteral("DebugSessionComponents"), Qt::FindDirectChildrenOnly);
    OraSQL_AddBreakPoint = dm->NewSQL(dm->OraSQL_AddBreakPoint, debug, DEBUG_SESSION);
    OraSQL_DelBreakPoint = dm->NewSQL(dm->OraSQL_DelBreakPoint, debug, DEBUG_SESSION);
    OraSQL_AllBreakPoints = dm->NewSQL(dm->OraSQL_AllBreakPoints, debug, DEBUG_SESSION);
    OraSQL_EnDisBreakpoint = dm->NewSQL(dm->OraSQL_EnDisBreakpoint, debug, DEBUG_SESSION);

    ToolBarBreakpoints = new QToolBar(TSBreakpoints);
    ToolBarBreakpoints->setObjectName(QStringLiteral("ToolBarBreakpoints"));
    static_cast<QVBoxLayout*>(TSBreakpoints->layout())->insertWidget(0, ToolBarBreakpoints);
    const auto button = [this](const char* name, const QString& text, void (TFrmTestWindow::*handler)()) {
        QAction* a = ToolBarBreakpoints->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
        return a;
    };
    tbDeleteSelectedBreakpoint = button("tbDeleteSelectedBreakpoint", QStringLiteral("Delete Selected Breakpoint"),
                                        &TFrmTestWindow::tbDeleteSelectedBreakpointClick);
    tbDeleteAllBreakpoints = button("tbDeleteAllBreakpoints", QStringLiteral("Delete All Breakpoints"), &TFrmTestWindow::tbDeleteAllBreakpointsClick);
    tbEnableAllBreakpoints = button("tbEnableAllBreakpoints", QStringLiteral("Enable All Breakpoints"), &TFrmTestWindow::tbEnableAllBreakpointsClick);
    tbDisableAllBreakpoints = button("tbDisableAllBreakpoints", QStringLiteral("Disable All Breakpoints"),
                                     &TFrmTestWindow::tbDisableAllBreakpointsClick);

    // Only "Active" is edited.
    grid::TDBGridEh* g = DBGridBreakpoints;
    g->Columns().BeginUpdate();
    for (const auto& [field, title] : {std::pair{"StatusCh", "Active"}, std::pair{"Type", "Type"}, std::pair{"Owner", "Owner"},
                                       std::pair{"Name", "Name"}, std::pair{"Line", "Line"}}) {
        grid::TColumnEh* c = g->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(title));
        c->SetReadOnly(qstrcmp(field, "StatusCh") != 0);
    }
    g->Columns().EndUpdate();
    connect(g, &QAbstractItemView::doubleClicked, this, [this] { vcl::RunHandled(this, [this] { DBGridBreakpointsDblClick(); }); });
    // The handler runs for a change made by code as well as for a click on the box, hence the
    // detaching wherever this unit fills the field.
    MT_Breakpoints->FieldByName(QStringLiteral("StatusCh"))->OnChange = [this](db::TField*) {
        vcl::RunHandled(this, [this] { MT_BreakpointsStatusChChange(); });
    };
}

// Gives null for no page and for a widget that is neither the script nor a source page.
// PaintBreakpoints and FindBreakPt both accept that null.
editor::TSyntaxMemo* TFrmTestWindow::PageEditor(QWidget* Page) const
{
    if (!Page) return nullptr;
    if (Page == TS_Script) return SMSQLWin;
    const auto* page = dynamic_cast<const TDebugTabSheetIg*>(Page);
    return page ? page->pSyntaxMemo : nullptr;
}

// The numbers are the ones GetObjText and FindPage work with: 1 for packages and standalone units,
// 2 for bodies, 3 for triggers. Everything else, the anonymous block included, gives 0.
int TFrmTestWindow::GetOraNamespace(TObjectTypeIg Type)
{
    switch (Type) {
    case igFunction:
    case igPackage:
    case igPackage_Header:
    case igProcedure:
    case igType: return 1;
    case igPackage_Body:
    case igType_Body: return 2;
    case igTrigger: return 3;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The marker band

void TFrmTestWindow::PaintLine(editor::TSyntaxMemo* Memo, int Line)
{
    if (Line < 0 || Line >= Memo->LinesCount()) return;
    const TBreakPointIg* bp = FBreakPoints.FindBreakPt(Line, Memo);
    // The execution line is drawn only while the page where the run stopped is the one shown, and
    // only in that page's editor.
    const bool exec = Line == FCurrentLine && Memo == GetActiveSynMemo() && CurrentDebugPage && PCDebug->currentWidget() == CurrentDebugPage;
    const bool effective = bp && bp->Effective();
    // The execution line is not treated as a code line here, so the code mark and the plain
    // breakpoint mark give way to the execution marks.
    const bool code = !exec && UFunc::IsCodeLine(Line, Memo);
    // A breakpoint clicked away but not yet deleted on the server is already drawn as gone: its
    // line shows the plain code mark again.
    const bool kept = bp && !bp->bForDel;
    // Example: a code line with an effective breakpoint gets kMarkerBreak; when the run stops
    // there, exec turns true, code turns false, and kMarkerBreakExec replaces it. The error mark
    // does not depend on exec, so it can stand beside the execution mark.
    const std::pair<int, bool> marks[] = {
        {kMarkerCodeLine, code && !kept},
        {kMarkerExecLine, exec && !effective},
        {kMarkerBreakExec, exec && effective},
        {kMarkerBreak, !exec && effective && code},
        {kMarkerBreakErr, kept && bp->bActive && bp->bErrPlace},
        {kMarkerBreakOff, !exec && kept && !bp->bActive && !bp->bErrPlace},
    };
    // One bit per marker number. Comparing with it avoids adding a marker twice and spares the
    // editor changes where nothing differs.
    const unsigned have = Memo->markersAtLine(Line);
    for (const auto& [marker, want] : marks) {
        const bool is = have & (1u << marker);
        if (want && !is) Memo->markerAdd(Line, marker);
        else if (!want && is) Memo->markerDelete(Line, marker);
    }
}

void TFrmTestWindow::PaintBreakpoints(editor::TSyntaxMemo* Memo)
{
    if (!Memo) return;
    const int mask = (1 << kMarkerBreakExec) | (1 << kMarkerBreak) | (1 << kMarkerBreakErr) | (1 << kMarkerBreakOff);
    // The first pass visits lines that still carry a breakpoint mark, which clears marks whose
    // breakpoint has left the list. The second pass, over the list, draws those not yet marked.
    // The search goes on at line + 1, so it ends even where a mark stays.
    for (int line = Memo->markerFindNext(0, mask); line >= 0; line = Memo->markerFindNext(line + 1, mask)) PaintLine(Memo, line);
    for (int i = 0; i < FBreakPoints.Count(); ++i)
        if (const TBreakPointIg* b = FBreakPoints.Items(i); b->pSyntaxMemo == Memo) PaintLine(Memo, b->Line);
}

void TFrmTestWindow::ToggleBreakpoint(int ALine, editor::TSyntaxMemo* ASyntaxMemo)
{
    // A second click only flips bForDel. A breakpoint the server already knows keeps its number,
    // so two clicks between commands cost no server call; one still new and marked for deletion is
    // dropped without having been sent.
    if (TBreakPointIg* b = FBreakPoints.FindBreakPt(ALine, ASyntaxMemo)) b->bForDel = !b->bForDel;
    else FBreakPoints.AddBreakPt(ALine, ASyntaxMemo, PCDebug->currentWidget());
    PaintBreakpoints(ASyntaxMemo);
}

// ---------------------------------------------------------------------------------------------
// The server

void TFrmTestWindow::SendEnabled(TBreakPointIg* bp, bool Enable)
{
    dac::TOraSQL* s = OraSQL_EnDisBreakpoint;
    // Enabling and disabling share one statement object, so its text is chosen anew for each call
    // and the bind is described after that.
    s->SetSQL(Enable ? TDMTestWGeneral::kEnableBreakpointSQL : TDMTestWGeneral::kDisableBreakpointSQL);
    dac::TOraParam* b = s->ParamByName(QStringLiteral("b"));
    b->SetDataType(db::ftInteger);
    b->SetParamType(db::ptInputOutput);
    b->SetValue(bp->BreakPointNumber);
    DebugCall([s] { s->Execute(); });
    // Reached only when the call succeeded, as DebugCall throws the server's error. On failure
    // bActive still tells the old state, and the callers rely on that to correct the box.
    bp->bActive = Enable;
}

void TFrmTestWindow::UpdateBreakPointsOnServer()
{
    dac::TOraSQL* add = OraSQL_AddBreakPoint;
    dac::TOraSQL* del = OraSQL_DelBreakPoint;
    // Sets all the binds on each call, since the statement is shared and would otherwise carry
    // values over from the breakpoint before. The result is the server's number, read from the
    // bind "b".
    const auto send = [this, add](int ns, const QString& owner, const QString& name, int line) {
        Set(add, "ns", ns);
        Set(add, "o", owner);
        Set(add, "n", name);
        Set(add, "d", QString());
        Set(add, "l", line);
        Set(add, "b", -1);
        Set(add, "r", 0);
        DebugCall([add] { add->Execute(); });
        return Int(add, "b");
    };
    const auto remove = [this, del](int number) {
        Set(del, "b", number);
        DebugCall([del] { del->Execute(); });
    };
    // The window's own.
    for (int i = 0; i < FBreakPoints.Count(); ++i) {
        TBreakPointIg* b = FBreakPoints.Items(i);
        // Four cases: new and wanted is sent; known and marked for deletion is removed; new and
        // marked for deletion needs no call; known and wanted is left alone.
        if (b->bNew && !b->bForDel) {
            TObjectTypeIg type = b->ObjType;
            QString owner = b->ObjOwner, name = b->ObjName;
            // A breakpoint without a known object type takes its unit from the text of its editor,
            // so a script that creates a procedure is addressed by that procedure's name. The
            // names found go to the server only; the breakpoint's own fields stay as they were.
            if (type == igUnknown) {
                const TOraObjectIg unit = UParse::GetOraObjectIgFromScript(b->pSyntaxMemo->Text(), false);
                type = unit.ObjectType;
                owner = unit.ObjectOwner;
                name = unit.ObjectName;
            }
            b->BreakPointNumber = send(GetOraNamespace(type), owner, name, b->ServerLine());
            // Cleared after the send, so a breakpoint whose call failed is still new and is tried
            // again before the next command.
            b->bNew = false;
            // One drawn inactive stops nothing.
            if (!b->bActive) SendEnabled(b, false);
        } else if (b->bForDel && !b->bNew) {
            remove(b->BreakPointNumber);
        }
    }
    // Backwards, because a deletion moves the later items down by one.
    for (int i = FBreakPoints.Count() - 1; i >= 0; --i)
        if (FBreakPoints.Items(i)->bForDel) FBreakPoints.DelBreakPt(FBreakPoints.Items(i));
    // The program windows': a new one once, one removed there deleted.
    const TGlobBreakPointsListIg* glob = TDMTestWGeneral::Get()->GlobBreakPoints;
    QSet<QString> present;
    for (int i = 0; i < glob->Count(); ++i) {
        const TGlobBreakPointIg* b = glob->Items(i);
        const QString key = GlobKey(b);
        // Noted before any skipping: the keys missing from this set are the ones deleted from the
        // server below.
        present.insert(key);
        // A line of a trigger's header is no line of its block.
        if (FGlobSent.contains(key) || b->Line < b->HeaderLines) continue;
        FGlobSent.insert(key, send(GetOraNamespace(UObjectTypes::GetObjectTypeFromText(b->ObjType)), b->ObjOwner, b->ObjName,
                                   b->Line + 1 - b->HeaderLines));
    }
    for (auto it = FGlobSent.begin(); it != FGlobSent.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // Removed on the server before the entry is forgotten, so a failed call keeps the number
        // for another try.
        remove(it.value());
        it = FGlobSent.erase(it);
    }
}

void TFrmTestWindow::UpdateBreakpointsWindow()
{
    db::TMemTableEh* t = MT_Breakpoints;
    // 1.
    t->EmptyTable();
    // Leaves the page empty when there is no debug connection, or when the preference is off and
    // the window has no breakpoints of its own. With own breakpoints the list is read whatever the
    // preference says, since step 5 needs it to find the refused ones.
    if ((!Prefs().Get(Pref::CBTestWindowShowBreakpointsTab) && FBreakPoints.Count() == 0) || !DEBUG_SESSION->Connected()) return;
    // 2.
    dac::TOraSQL* s = OraSQL_AllBreakPoints;
    DebugCall([s] { s->Execute(); });
    const QString listed = s->ParamByName(QStringLiteral("o"))->AsString();
    // 3.
    const int row = t->RecNo();
    db::TField* check = t->FieldByName(QStringLiteral("StatusCh"));
    // Filling the rows below sets StatusCh, which would run MT_BreakpointsStatusChChange for each
    // row. The guard puts the handler back on an exception too.
    const auto handler = std::exchange(check->OnChange, nullptr);
    t->DisableControls();
    const auto restore = qScopeGuard([t, check, &handler, row] {
        if (row > 0 && row <= t->RecordCount()) t->SetRecNo(row);
        else t->First();
        check->OnChange = handler;
        t->EnableControls();
    });
    QSet<QString> rows;
    // The unit lines listed, by the key HeldKey gives, so a breakpoint is looked up once and not
    // by walking the rows.
    QSet<QString> held;
    for (const QString& line : listed.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList v = line.split(u';');
        // A line holds type code, owner, name, line and status. "8;HR;CALC;12;1" becomes function,
        // HR, CALC, 12, with the box ticked; a line with fewer than five parts is skipped.
        if (v.size() < 5) continue;
        const QString type = TypeText(v[0]);
        // 4. A unit line once, however often the server holds it.
        const QString key = type + u'\n' + v[1] + u'\n' + v[2] + u'\n' + v[3];
        if (rows.contains(key) || (type.isEmpty() && v[1].isEmpty() && v[2].isEmpty() && v[3].isEmpty())) continue;
        rows.insert(key);
        bool ok = false;
        const int status = v[4].trimmed().toInt(&ok);
        t->Append();
        t->FieldByName(QStringLiteral("Type"))->SetAsString(type);
        t->FieldByName(QStringLiteral("Owner"))->SetAsString(v[1]);
        t->FieldByName(QStringLiteral("Name"))->SetAsString(v[2]);
        t->FieldByName(QStringLiteral("Line"))->SetAsString(v[3]);
        t->FieldByName(QStringLiteral("Status"))->SetAsInteger(ok ? status : 0);
        // A status other than these three, or one that is no number, leaves the box unticked.
        check->SetAsBoolean(ok && (status == 1 || status == 2 || status == 17));
        t->Post();
        held.insert(HeldKey(Field(t, "Owner"), Field(t, "Name"), Field(t, "Line")));
    }
    // 5. What the server does not hold was refused.
    editor::TSyntaxMemo* active = GetActiveSynMemo();
    bool repaint = false;
    QList<editor::TSyntaxMemo*> touched;
    for (int i = 0; i < FBreakPoints.Count(); ++i) {
        TBreakPointIg* b = FBreakPoints.Items(i);
        // Inactive breakpoints, those about to be deleted and those already marked as errors are
        // not judged.
        if (!b->bActive || b->bForDel || b->bErrPlace) continue;
        // The script's breakpoint is stored as "<ANONYMOUS>" while the server lists an empty name;
        // HeldKey makes both alike.
        if (held.contains(HeldKey(b->ObjOwner, b->ObjName, QString::number(b->ServerLine())))) continue;
        b->bErrPlace = true;
        // Collected first, so an editor with several refused breakpoints is repainted once.
        if (!touched.contains(b->pSyntaxMemo)) touched << b->pSyntaxMemo;
        repaint = repaint || b->pSyntaxMemo == active;
    }
    for (editor::TSyntaxMemo* memo : touched) PaintBreakpoints(memo);
    if (repaint && active) active->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// The page

int TFrmTestWindow::FindPage2(const QString& ObjTypeStr, const QString& ObjOwner, const QString& ObjName) const
{
    // The script is the tab at index 0, hence 0 as an answer here and the search from 1 below; -1
    // means no page.
    if (ObjName.isEmpty() || ObjName == kAnonymous) return 0;
    for (int i = 1; i < PCDebug->count(); ++i)
        if (const TDebugTabSheetIg* page = SourcePage(i); page && page->ObjTypeStr.compare(ObjTypeStr, Qt::CaseInsensitive) == 0
                                                          && page->ObjOwner.compare(ObjOwner, Qt::CaseInsensitive) == 0
                                                          && page->ObjName.compare(ObjName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Gives null only for an empty table. A line that is no number and a page that cannot be found are
// reported through ShowError, which must not return here: the index would still be -1.
QWidget* TFrmTestWindow::FindPageForCurrentBreakpoint()
{
    db::TMemTableEh* t = MT_Breakpoints;
    if (t->IsEmpty()) return nullptr;
    // 1.
    bool ok = false;
    const int serverLine = Field(t, "Line").trimmed().toInt(&ok);
    if (!ok) UFunc::ShowError(QStringLiteral("Line is not available"));
    const QString owner = Field(t, "Owner"), name = Field(t, "Name");
    // 2.
    int index = FindPage2(Field(t, "Type"), owner, name);
    // When the type does not match, owner and name are enough if that page has an effective
    // breakpoint on the row's line. This tells a package's page from its body's when both are
    // open.
    for (int i = 1; i < PCDebug->count() && index < 0; ++i) {
        const TDebugTabSheetIg* page = SourcePage(i);
        if (page && page->ObjOwner.compare(owner, Qt::CaseInsensitive) == 0 && page->ObjName.compare(name, Qt::CaseInsensitive) == 0
            && FBreakPoints.IsBreakPt(serverLine - 1 + page->LineOffset, page->pSyntaxMemo))
            index = i;
    }
    // 3.
    if (index < 0) UFunc::ShowError(QStringLiteral("Page not found"));
    return PCDebug->widget(index);
}

TBreakPointIg* TFrmTestWindow::RowBreakpoint(QWidget* Page)
{
    const int offset = Page == TS_Script ? 0 : static_cast<TDebugTabSheetIg*>(Page)->LineOffset;
    return FBreakPoints.FindBreakPt(Field(MT_Breakpoints, "Line").trimmed().toInt() - 1 + offset, PageEditor(Page));
}

void TFrmTestWindow::DBGridBreakpointsDblClick()
{
    QWidget* page = FindPageForCurrentBreakpoint();
    if (!page) return;
    // The page is shown first, because ScrollToCursor works on the active editor.
    PCDebug->setCurrentWidget(page);
    const int offset = page == TS_Script ? 0 : static_cast<TDebugTabSheetIg*>(page)->LineOffset;
    ScrollToCursor(Field(MT_Breakpoints, "Line").trimmed().toInt() - 1 + offset, true);
}

void TFrmTestWindow::MT_BreakpointsStatusChChange()
{
    db::TMemTableEh* t = MT_Breakpoints;
    if (t->IsEmpty()) return;
    db::TField* check = t->FieldByName(QStringLiteral("StatusCh"));
    // Detached for the whole method, so that the correction made by undo does not call this
    // handler again.
    const auto handler = std::exchange(check->OnChange, nullptr);
    const auto reattach = qScopeGuard([check, &handler] { check->OnChange = handler; });
    const bool checked = check->AsBoolean();
    // Ends the grid's edit first; undo can then open an edit of its own.
    if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
    QWidget* page = FindPageForCurrentBreakpoint();
    if (!page) return;
    TBreakPointIg* bp = RowBreakpoint(page);
    // The lines after this use bp, so ShowError must not return.
    if (!bp) UFunc::ShowError(QStringLiteral("Breakpoint information not found"));
    if (bp->bActive == checked) return;
    // A refused call, or one while a command waits, leaves the box as the breakpoint is.
    const auto undo = qScopeGuard([t, check, bp] {
        if (check->AsBoolean() == bp->bActive) return;
        t->Edit();
        check->SetAsBoolean(bp->bActive);
        t->Post();
    });
    if (FCommandRunning) return;
    vcl::SetScreenCursor(vcl::crSQLWait);
    const auto cursor = qScopeGuard([] { vcl::SetScreenCursor(vcl::crDefault); });
    SendEnabled(bp, checked);
    PaintBreakpoints(bp->pSyntaxMemo);
}

void TFrmTestWindow::tbDeleteSelectedBreakpointClick()
{
    // The debug session is busy while a command waits.
    if (FCommandRunning) return;
    db::TMemTableEh* t = MT_Breakpoints;
    if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
    if (t->IsEmpty()) return;
    QWidget* page = FindPageForCurrentBreakpoint();
    if (!page) return;
    TBreakPointIg* bp = RowBreakpoint(page);
    if (!bp) UFunc::ShowError(QStringLiteral("Breakpoint information not found"));
    dac::TOraSQL* del = OraSQL_DelBreakPoint;
    Set(del, "b", bp->BreakPointNumber);
    // The server goes first: if the call throws, the breakpoint and its row both stay.
    DebugCall([del] { del->Execute(); });
    // Kept for the repaint at the end, since DelBreakPt frees bp.
    editor::TSyntaxMemo* memo = bp->pSyntaxMemo;
    FBreakPoints.DelBreakPt(bp);
    t->Delete();
    PaintBreakpoints(memo);
}

void TFrmTestWindow::tbDeleteAllBreakpointsClick()
{
    if (FCommandRunning) return;
    db::TMemTableEh* t = MT_Breakpoints;
    if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
    if (t->IsEmpty()) return;
    const int row = t->RecNo();
    vcl::SetScreenCursor(vcl::crHourGlass);
    t->DisableControls();
    // Runs on each way out, an exception in the middle included, so breakpoints already deleted
    // lose their marks. If the old row number no longer exists, say row 4 with 2 rows left, the
    // first row becomes current.
    const auto restore = qScopeGuard([this, t, row] {
        if (row > 0 && row <= t->RecordCount()) t->SetRecNo(row);
        else t->First();
        t->EnableControls();
        for (int i = 0; i < PCDebug->count(); ++i) PaintBreakpoints(PageEditor(PCDebug->widget(i)));
        vcl::SetScreenCursor(vcl::crDefault);
    });
    dac::TOraSQL* del = OraSQL_DelBreakPoint;
    t->First();
    while (!t->IsEmpty() && !t->Eof()) {
        QWidget* page = FindPageForCurrentBreakpoint();
        if (!page) return;
        TBreakPointIg* bp = RowBreakpoint(page);
        // A row without a breakpoint of this window stays in the list and is stepped over; without
        // Next the loop would stand on it for ever.
        if (!bp) {
            t->Next();
            continue;
        }
        Set(del, "b", bp->BreakPointNumber);
        DebugCall([del] { del->Execute(); });
        FBreakPoints.DelBreakPt(bp);
        // No Next here: after the deletion the following row is the current one, and Next would
        // skip it.
        t->Delete();
    }
}

void TFrmTestWindow::EnableAllBreakpoints(bool Enable)
{
    if (FCommandRunning) return;
    db::TMemTableEh* t = MT_Breakpoints;
    if (t->State() == db::dsEdit || t->State() == db::dsInsert) t->Post();
    if (t->IsEmpty()) return;
    const int row = t->RecNo();
    db::TField* check = t->FieldByName(QStringLiteral("StatusCh"));
    // Taken off for the loop, because each box set there would otherwise start a change of its own
    // through the handler.
    const auto handler = std::exchange(check->OnChange, nullptr);
    vcl::SetScreenCursor(vcl::crHourGlass);
    t->DisableControls();
    const auto restore = qScopeGuard([this, t, row, check, &handler] {
        if (row > 0 && row <= t->RecordCount()) t->SetRecNo(row);
        else t->First();
        check->OnChange = handler;
        t->EnableControls();
        for (int i = 0; i < PCDebug->count(); ++i) PaintBreakpoints(PageEditor(PCDebug->widget(i)));
        vcl::SetScreenCursor(vcl::crDefault);
    });
    for (t->First(); !t->Eof(); t->Next()) {
        // Rows already in the wanted state cost no server call.
        if (check->AsBoolean() == Enable) continue;
        QWidget* page = FindPageForCurrentBreakpoint();
        if (!page) return;
        TBreakPointIg* bp = RowBreakpoint(page);
        if (!bp) continue;
        // Sent before the box is set, so a failed call leaves the row showing the state the
        // breakpoint really has. The rows done before it keep their new state.
        SendEnabled(bp, Enable);
        t->Edit();
        check->SetAsBoolean(Enable);
        t->Post();
    }
}

void TFrmTestWindow::tbEnableAllBreakpointsClick() { EnableAllBreakpoints(true); }
void TFrmTestWindow::tbDisableAllBreakpointsClick() { EnableAllBreakpoints(false); }
