// Objects of the tree dropped on an editor: the menu PM_DDsynMemo turns the selected nodes into
// text at the editor's caret: their names, their DDL, or statement skeletons (select, select
// into, a cursor loop, insert, update, delete, the log-errors forms, a sequence's nextval or
// currval). The columns of all dropped tables come from one query and their key columns from
// another; owners and names enter those queries' literals with their quotes doubled.

#include "browser/UFrmObjects.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>

#include "browser/UMenuOperationForObjectType.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"

using namespace UMenuOperationForObjectType;

namespace {

// InsertDropText splits on exactly this CR LF pair, so a text joined with a bare line feed would
// count there as one line and get its indentation only once.
const QString kBreak = QStringLiteral("\r\n");

// These kinds get the insert, update and delete items of the menu. Materialized views and external
// tables are left out, so a caller that wants them names them as well.
bool TableOrView(TObjectTypeIg k)
{
    return k == igTable || k == igIndOrgTable || k == igPartitionedTable || k == igPartitionedIndOrgTable || k == igView;
}

// Kinds whose columns and keys are looked up in the dictionary before any text is built. Functions
// and recycle bin tables are not among them although they get a statement too, so their column
// list stays empty and their select reads "*".
bool Queried(TObjectTypeIg k)
{
    return TableOrView(k) || k == igMaterialized_View || k == igExternalTable;
}

// A text literal's inside: its quotes doubled.
QString Lit(const QString& Text)
{
    // The replacement runs on a copy, so the node's own name stays as it was; O'X becomes O''X.
    return QString(Text).replace(u'\'', QStringLiteral("''"));
}

using TKey = QPair<QString, QString>;

// The first column of each row grouped by the owner and table of columns 1 and 2 (in row order).
QHash<TKey, QStringList> Grouped(dac::TOraQuery* q)
{
    // The select list must keep the order column name, owner, table name. Rows of several tables
    // may alternate: ID of T1, ID of T2, NAME of T1 gives T1 the list ID, NAME and T2 the list ID.
    // The hash has no order, but each list keeps that of the rows, which is how "order by
    // column_id" reaches the statements.
    QHash<TKey, QStringList> out;
    for (q->First(); !q->Eof(); q->Next())
        out[{q->Fields().Fields(1)->AsString(), q->Fields().Fields(2)->AsString()}] << q->Fields().Fields(0)->AsString();
    return out;
}

} // namespace

void TFrmObjects::MakeDropMenu()
{
    QMenu* p = PM_DDsynMemo;
    // The object name given here is the key by which PM_DDsynMemoPopup finds the item again. A
    // name changed in one place only leaves that item's visibility untouched, without any message.
    const auto item = [this, p](const char* name, const QString& caption, std::function<void()> handler) {
        QAction* a = p->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, handler); });
        return a;
    };
    // The number travels unchanged to SetDDTextFromSelObj, which tells the statements apart by it:
    // 1 select, 2 select into, 3 loop, 4 insert, 5 update, 6 delete, 7 nextval, 8 currval. The
    // log-errors forms are 41 and 51, the insert and update numbers with a 1 behind them.
    const auto statement = [this](int kind) { return [this, kind] { SetDDTextFromSelObj(kind); }; };
    item("ObjDDName1", QStringLiteral("Name"), [this] { ObjDDName1Click(); });
    p->addSeparator();
    item("ObjDDSelect1", QStringLiteral("Select"), statement(1));
    item("ObjDDInsert1", QStringLiteral("Insert"), statement(4));
    item("ObjDDUpdate1", QStringLiteral("Update"), statement(5));
    item("ObjDDDelete1", QStringLiteral("Delete"), statement(6));
    p->addSeparator();
    // Qt shows "&&" as one ampersand; a single one would mark a shortcut letter instead.
    item("InsertLogError1", QStringLiteral("Insert && Log Error"), statement(41));
    item("UpdateLogError1", QStringLiteral("Update && Log Error"), statement(51));
    p->addSeparator();
    item("ObjDDSelectNextval1", QStringLiteral("Select Nextval"), statement(7));
    item("ObjDDSelectCurrval1", QStringLiteral("Select Currval"), statement(8));
    p->addSeparator();
    item("ObjDDSelectInto1", QStringLiteral("Select Into"), statement(2));
    item("ObjDDSelectLoop1", QStringLiteral("Select Loop"), statement(3));
    p->addSeparator();
    item("ObjDDDDL", QStringLiteral("DDL"), [this] { ObjDDDDLClick(); });
}

void TFrmObjects::PopupDropMenu(editor::TSyntaxMemo* Editor, const QPoint& GlobalPos)
{
    // QMenu::popup returns before the user has chosen, so the editor is kept in a field for the
    // handlers that run later.
    FDropEditor = Editor;
    PM_DDsynMemoPopup();
    PM_DDsynMemo->popup(GlobalPos);
}

// Each flag is the union over the selection: a table and a sequence dropped together show the
// table items and the sequence items at once. The handlers therefore have to cope with nodes that
// do not fit the chosen item.
void TFrmObjects::PM_DDsynMemoPopup()
{
    bool select = false, tables = false, dml = false, sequence = false, ddl = false;
    for (TObjNode* n : SelectedNodes()) {
        const TObjectTypeIg k = n->Data.ObjectType;
        tables = tables || TableOrView(k) || k == igMaterialized_View;
        // Wider than the flag for select into and the loop: CheckMenuItem_QueryPlus may admit
        // further nodes, for which only the plain select is offered.
        select = select || TableOrView(k) || k == igMaterialized_View || CheckMenuItem_QueryPlus(n);
        dml = dml || TableOrView(k);
        sequence = sequence || k == igSequence;
        ddl = ddl || CheckMenuItem_Open(k);
    }
    const auto show = [this](const char* name, bool visible) {
        if (QAction* a = PM_DDsynMemo->findChild<QAction*>(QLatin1String(name))) a->setVisible(visible);
    };
    show("ObjDDSelect1", select);
    show("ObjDDSelectInto1", tables);
    show("ObjDDSelectLoop1", tables);
    for (const char* name : {"ObjDDInsert1", "ObjDDUpdate1", "ObjDDDelete1", "InsertLogError1", "UpdateLogError1"}) show(name, dml);
    show("ObjDDSelectNextval1", sequence);
    show("ObjDDSelectCurrval1", sequence);
    // The DDL comes from the extraction, once routed.
    show("ObjDDDDL", ddl);
    if (QAction* a = PM_DDsynMemo->findChild<QAction*>(QStringLiteral("ObjDDDDL")))
        a->setEnabled(UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::GetDDLForObj));
}

// Common last step of the name and statement items. What happens depends on the caret's line: an
// empty line takes the text as it is, a line of blanks lends its indentation to every line, and a
// line with text makes the insertion start with a break. Trailing white space goes first, so
// builders may end each statement with breaks.
void TFrmObjects::InsertDropText(QString Text)
{
    editor::TSyntaxMemo* e = FDropEditor;
    if (!e || e->ReadOnly()) return;
    while (!Text.isEmpty() && Text.back().isSpace()) Text.chop(1);
    if (Text.isEmpty()) return;
    const QString line = e->LineText(e->CaretPos().Y);
    if (!line.isEmpty() && line.trimmed().isEmpty()) {
        // A line of blanks: every inserted line takes its indentation (the caret stands after it).
        QString indented;
        // With four blanks on the line, "a", break, "b" becomes "    a", break, "    b", break.
        // The loop below then cuts the leading blanks of the first line only, because those
        // already stand in the editor before the caret; keeping them would indent that line twice.
        for (const QString& l : Text.split(kBreak)) indented += line + l + kBreak;
        Text = indented;
        qsizetype start = 0;
        while (start < Text.size() && Text.at(start).isSpace()) ++start;
        Text = Text.mid(start);
    } else if (!line.trimmed().isEmpty()) {
        Text.prepend(kBreak);
    }
    e->SetSelText(Text);
}

void TFrmObjects::ObjDDName1Click()
{
    QStringList texts;
    for (TObjNode* n : SelectedNodes()) {
        const TtnData& d = n->Data;
        // Kinds accepted by CheckMenuItem_CopyOnlyObjName give their bare object name, the others
        // the caption shown in the tree. The names are joined with a comma and a break, so each
        // stands on its own line.
        texts << UFunc::AnsiUpperCaseForObjNameWithDelimiter(CheckMenuItem_CopyOnlyObjName(d.ObjectType) ? d.ObjectName : d.Caption, u'.',
                                                             false);
    }
    InsertDropText(texts.join(QStringLiteral(",") + kBreak));
}

// The DDL does not pass through InsertDropText: its lines keep the layout they come with, and
// neither indentation nor trailing white space is adjusted.
void TFrmObjects::ObjDDDDLClick()
{
    UDM::CheckMainSessionConn_Abort();
    editor::TSyntaxMemo* e = FDropEditor;
    if (!e) return;
    QString text;
    {
        const vcl::TCursor cursor = vcl::ScreenCursor();
        vcl::SetScreenCursor(vcl::crHourGlass);
        // The guard puts the former cursor back even if an extraction throws. The inner block ends
        // before the editor is changed, so the hourglass covers the extraction alone.
        const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
        for (TObjNode* n : SelectedNodes()) {
            const TtnData& d = n->Data;
            text += UObjectsOperations::GetDDLForObj(d.ObjectType, d.ObjectOwner, d.ObjectName, d.ObjectDBLink);
        }
    }
    // The test looks at the whole editor, not at the caret's line: an empty editor starts with the
    // DDL itself, any other gets a break first.
    if (!e->Text().isEmpty()) text.prepend(kBreak);
    e->SetSelText(text);
}

// Works in two passes. The first reads columns and keys of all dropped tables into hashes by owner
// and table; the second walks the nodes in selection order and builds each text from those hashes,
// so the number of dictionary queries does not grow with the selection.
void TFrmObjects::SetDDTextFromSelObj(int SelectDDType)
{
    UDM::CheckMainSessionConn_Abort();
    const std::vector<TObjNode*> nodes = SelectedNodes();
    // C: the dropped tables, views and materialized views.
    QStringList parts;
    for (TObjNode* n : nodes)
        if (Queried(n->Data.ObjectType))
            parts << QStringLiteral("(c.owner='") + Lit(n->Data.ObjectOwner) + QStringLiteral("' and c.table_name='") + Lit(n->Data.ObjectName)
                         + QStringLiteral("')");
    // Two tables give "(c.owner='A' and c.table_name='T1')or(c.owner='A' and c.table_name='T2')";
    // the brackets make blanks around "or" unnecessary. Both queries must know their view by the
    // alias c, since the same condition goes into each.
    const QString condition = parts.join(QStringLiteral("or"));
    QHash<TKey, QStringList> columns, primary, unique;
    // A selection of sequences or functions alone leaves the condition empty. No query is run
    // then, as "where" with nothing behind it would not parse, and the hashes stay empty.
    if (!condition.isEmpty()) {
        dac::TOraQuery* q = DM->OraQuery1;
        const auto close = qScopeGuard([q] { q->Close(); });
        // A delete names no columns besides those of the key, so the column query is spared for
        // it.
        if (SelectDDType != 6) {
            q->Close();
            q->SetSQL(QStringLiteral("select column_name, owner, table_name from sys.all_tab_columns c where ") + condition
                      + QStringLiteral(" order by column_id"));
            q->Open();
            columns = Grouped(q);
            q->Close();
        }
        // Only update, delete and the update with log errors have a where clause built from key
        // columns.
        if (SelectDDType == 5 || SelectDDType == 6 || SelectDDType == 51) {
            dac::TOraQuery* k = DM->OraQuery2;
            const auto closeKeys = qScopeGuard([k] { k->Close(); });
            k->Close();
            k->SetSQL(DM->TS->GetMinSQL(QStringLiteral("KeysColumns")));
            // In parentheses: the stored text goes on with "and".
            k->MacroByName(QStringLiteral("owner__table_name"))->SetValue(u'(' + condition + u')');
            k->Open();
            for (k->First(); !k->Eof(); k->Next()) {
                // Column 3 tells the key's kind: "P" sends the column to the primary key list, any
                // other value to the unique one. The two are kept apart because the unique columns
                // are a fallback only.
                const TKey key{k->Fields().Fields(1)->AsString(), k->Fields().Fields(2)->AsString()};
                (k->Fields().Fields(3)->AsString() == QLatin1String("P") ? primary : unique)[key] << k->Fields().Fields(0)->AsString();
            }
        }
    }
    const QString end = UPreferences::EndDMLChar();
    QString result;
    for (TObjNode* n : nodes) {
        const TtnData& d = n->Data;
        const QString f = UFunc::AnsiLowerCaseForObjNameWithDelimiter(
            UObjectsOperations::GetFullVariantObjName(d.ObjectOwnerEng(), d.ObjectNameEng(), QString()), u'.', false);
        // Sequences need no dictionary data and are finished here. For a sequence S with 7 the
        // text selects its nextval into v_s from dual; any other number gives currval.
        if (d.ObjectType == igSequence) {
            result += QStringLiteral("select ") + f + u'.' + (SelectDDType == 7 ? QStringLiteral("nextval") : QStringLiteral("currval")) + kBreak
                      + QStringLiteral("into v_") + d.ObjectName.toLower() + kBreak + QStringLiteral("from dual") + end + kBreak + kBreak;
            continue;
        }
        // Nodes of other kinds add nothing to the result, so a mixed selection still yields text
        // for the rest.
        if (d.ObjectType != igFunction && d.ObjectType != igMaterialized_View && d.ObjectType != igRecycle_Bin_Table
            && !TableOrView(d.ObjectType) && d.ObjectType != igExternalTable)
            continue;
        QStringList l, v, a;
        // Owner and name must match the dictionary's spelling exactly, case included; a key not in
        // the hash gives an empty list rather than an error.
        for (const QString& column : columns.value({d.ObjectOwner, d.ObjectName})) {
            // The three lists grow together, so column and variable keep the same position, which
            // the insert relies on. Column ID gives the variable v_id, and the assignment puts the
            // written column name, " = " and v_id on a line indented by two. Only the column
            // itself goes through the naming functions; the variable is plain lower case.
            const QString written = UFunc::AnsiLowerCaseForObjName(UFunc::GetEngName(column));
            l << written;
            v << QStringLiteral("v_") + column.toLower();
            a << QStringLiteral("  ") + written + QStringLiteral(" = v_") + column.toLower();
        }
        const QString list = l.join(QStringLiteral(", ")), vars = v.join(QStringLiteral(", "));
        QString source = f;
        if (d.ObjectType == igFunction) {
            QString procName, resultType;
            bool isFunction = false, cancelled = false;
            QString params = UObjectsOperations::GetFuncParams(igFunction, d.ObjectOwner, d.ObjectName, QString(), 11, procName,
                                                                     resultType, isFunction, &cancelled);
            // A cancelled parameter request drops this function only; the loop goes on with the
            // next node.
            if (cancelled) continue;
            // Continuation lines of the parameter list stand under its first parameter.
            const QString head = QStringLiteral("from table(") + procName + u'(';
            // The pattern takes a line feed with the blanks behind it and puts as many blanks
            // there as the text before the first parameter is long. For A.F that is "from
            // table(A.F(", 15 characters. The words "from " are counted although they are added
            // only later, when the select is put together.
            source = QStringLiteral("table(") + procName
                     + QString(params).replace(QRegularExpression(QStringLiteral("\n +")), kBreak + QString(head.size(), u' ')) + u')';
        }
        // Built for each node before the kind is examined, because both the plain select and the
        // cursor loop use it.
        const QString select = QStringLiteral("select ") + (list.isEmpty() ? QStringLiteral("*") : list) + kBreak + QStringLiteral("from ")
                               + source + end + kBreak + kBreak;
        QStringList keyColumns = primary.value({d.ObjectOwner, d.ObjectName});
        // Unique key columns serve only where the table has no primary key.
        if (keyColumns.isEmpty()) keyColumns = unique.value({d.ObjectOwner, d.ObjectName});
        // For the key columns ID and LINE this becomes "  id = v_id", break, "  and line =
        // v_line". The break after the last condition is cut, so that the statement's end or the
        // log errors clause follows directly.
        QString key;
        for (int i = 0; i < keyColumns.size(); ++i)
            key += QStringLiteral("  ") + (i ? QStringLiteral("and ") : QString()) + keyColumns[i].toLower() + QStringLiteral(" = v_")
                   + keyColumns[i].toLower() + kBreak;
        while (!key.isEmpty() && key.back().isSpace()) key.chop(1);
        const QString logErrors = kBreak + QStringLiteral("log errors reject limit unlimited");
        switch (SelectDDType) {
        case 2:
            result += QStringLiteral("select ") + (list.isEmpty() ? QStringLiteral("*") : list) + kBreak + QStringLiteral("into ") + vars
                      + kBreak + QStringLiteral("from ") + source + end + kBreak + kBreak;
            break;
        case 3: {
            // The select moves onto one line: "select id", break, "from t;" and two breaks become
            // "select id from t;" once the trailing blanks are gone.
            QString flat = QString(select).replace(kBreak, QStringLiteral(" "));
            while (!flat.isEmpty() && flat.back().isSpace()) flat.chop(1);
            // Takes off the statement end, which has no place inside the loop's brackets. One
            // character is cut, so this counts on EndDMLChar giving exactly one.
            flat.chop(1);
            result += QStringLiteral("for c in (") + flat + u')' + kBreak + QStringLiteral("loop") + kBreak + kBreak
                      + QStringLiteral("end loop;") + kBreak + kBreak;
            break;
        }
        case 4: case 41:
            result += QStringLiteral("insert into ") + f + QStringLiteral(" (") + list + u')' + kBreak + QStringLiteral("values (") + vars + u')'
                      + (SelectDDType == 41 ? logErrors : QString()) + end + kBreak + kBreak;
            break;
        case 5: case 51:
            result += QStringLiteral("update ") + f + kBreak + QStringLiteral("set") + kBreak + a.join(QStringLiteral(",") + kBreak) + kBreak
                      + QStringLiteral("where") + kBreak + key + (SelectDDType == 51 ? logErrors : QString()) + end;
            break;
        case 6:
            result += QStringLiteral("delete from ") + f + kBreak + QStringLiteral("where ") + kBreak + key + end;
            break;
        // Number 1 arrives here, as do 7 and 8 for selected nodes that are no sequences.
        default:
            result += select;
            break;
        }
    }
    InsertDropText(result);
}
