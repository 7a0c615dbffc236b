// The table editor's CREATE script: the CREATE TABLE statement of the form, then the blocks that
// complete the table (project column, comments, privileges, indexes, keys, checks). It reads only
// the form, never the database.

#include "editors/UFrmEditorTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>

#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "editors/UIndexesFunc.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/vcl/ComCtrls.h"

namespace {

// Reads one field of the row the dataset stands on, as text, so the caller has to place the cursor
// first. The script treats an empty text as "not set" and leaves the matching clause out.
QString F(db::TDataSet* t, const char* field)
{
    return t->FieldByName(QLatin1String(field))->AsString();
}

// The script's casing for column and constraint names, whereas owner, table and partition names go
// through UIC. Widths and comparisons should use the text that comes out of here, since that is
// what gets written.
QString ALC(const QString& name)
{
    return UFunc::AnsiLowerCaseForObjNameIgnoreCase(name);
}

QString UIC(const QString& name)
{
    return UFunc::AnsiUpperCaseForObjNameIgnoreCase(name);
}

// Cases each part of a delimited list on its own: with a comma for the column lists of keys and
// partitions, with a dot for a referenced table that may hold its owner, as in owner.table.
QString UpperList(const QString& text, QChar delimiter)
{
    return UFunc::AnsiUpperCaseForObjNameWithDelimiter(text, delimiter, true);
}

// Single-quoted for a statement, inner quotes doubled.
QString Literal(const QString& s)
{
    // For example, the text it's becomes 'it''s'. Every quote is doubled before the outer pair is
    // added; the other order would double the outer quotes as well.
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// The statement terminator as the script's lines hold it: ";" or a line "/".
QString Terminator()
{
    // The script is joined with plain line feeds, so a CR LF inside the preference is brought to
    // the same form. The result may hold a line break itself, which makes the last entry of a
    // statement span two lines.
    QString t = UPreferences::EndDDLChar();
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Ends the statement on the last line: its blanks on the right trimmed, the terminator appended.
void EndStatement(QStringList& lines)
{
    if (lines.isEmpty()) return;
    // A reference, so the list's own entry is changed. This has to run after the last clause is
    // added: a clause appended later would stand behind the terminator.
    QString& last = lines.last();
    while (!last.isEmpty() && last.back().isSpace()) last.chop(1);
    last += Terminator();
}

// A block after the statement: an empty line and its header before its lines, when it has any.
void AddBlock(QStringList& script, const char* header, const QStringList& block)
{
    // Callers pass their list without testing it; with nothing collected, neither the empty line
    // nor the header is written.
    if (block.isEmpty()) return;
    script << QString() << QLatin1String(header) << block;
}

// One switch for the space attributes of the table, its partitions and its indexes, read by both
// CreateTableScript and GetAddIndexScript so that the parts of a script agree. The table's own
// tablespace line hangs on a separate preference.
bool Storage()
{
    return Prefs().Get(Pref::CBIncludeStorageInformationForTableScript) != 0;
}

} // namespace

// Turns a size box and its unit list into an extent size. Units 1 and 2 keep the text as typed and
// add a letter; unit 3 is converted to megabytes, so "2" gives 2 * 1024 = "2048M". Other units, 0
// and -1 among them, return the text unchanged. Callers test for an empty box first, because an
// empty text would still receive its letter, or "0M" for unit 3.
QString TFrmEditorTable::GetExtendWord(const QString& Value, int Unit)
{
    switch (Unit) {
    case 1: return Value + QLatin1Char('K');
    case 2: return Value + QLatin1Char('M');
    case 3: return QString::number(StrToBytes(Value, 0) * 1024) + QLatin1Char('M');
    default: return Value;
    }
}

// Gathers the digits of the text and skips everything else, so "1,024" reads as 1024 and a text
// without digits gives 0. The unit then scales it: "64" with unit 1 is 64 * 1024 = 65536. A unit
// outside 1 to 3 means plain bytes.
qint64 TFrmEditorTable::StrToBytes(const QString& Value, int Unit)
{
    qint64 n = 0;
    // isDigit also accepts the digits of other scripts, whose code minus that of '0' is not their
    // value; the limit of 128 keeps the subtraction within 0 to 9.
    for (QChar c : Value)
        if (c.isDigit() && c.unicode() < 128) n = n * 10 + (c.unicode() - u'0');
    static const qint64 units[] = {1, 1024, 1024 * 1024, 1024LL * 1024 * 1024};
    return Unit >= 1 && Unit <= 3 ? n * units[Unit] : n;
}

// Prepares the form for a walk over its tables: filters off, current rows remembered, bound
// controls silenced, object name refreshed. EnableFormControls is its counterpart. The filters go
// first, so that the remembered row numbers refer to the full lists and not to a filtered view.
void TFrmEditorTable::DisableFormControls()
{
    ReadyPages();
    // Every row takes part in the script: a grid's search or filter row is given up first.
    // The Partitions and list pages' grids are given up only when made: a grid made since has no
    // search.
    QList<grid::TDBGridEh*> grids{DBGridColumns};
    // The order has to follow TListGrid: the same index g picks the page, its grid and its
    // dataset.
    db::TMemTableEh* const lists[lgCount] = {MT_Keys, MT_Checks, MT_Indexes, MT_Privileges, MT_Triggers};
    for (int g = 0; g < lgCount; ++g) {
        if (FListPage[g].Made()) grids << ListGrid(TListGrid(g));
        else if (lists[g]->Filtered()) lists[g]->SetFiltered(false);
    }
    if (FPartitionsPage.Made()) grids << DBGridPartitions << DBGridSubpartitions;
    // Rows can be hidden in three ways: by the search panel, by the filter row, or by a filter set
    // on the dataset itself. Each is reset separately, and only where it is in use.
    for (grid::TDBGridEh* g : grids) {
        if (!g->SearchPanel().SearchText().isEmpty()) g->SearchPanel().SetSearchText(QString());
        if (!g->STFilter().Empty()) g->STFilter().Clear();
        if (db::TDataSet* ds = g->DataSet(); ds && ds->Filtered()) ds->SetFiltered(false);
    }
    for (db::TMemTableEh* t : {MT_Part, MT_Subpart})
        if (!FPartitionsPage.Made() && t->Filtered()) t->SetFiltered(false);
    // The script walks the lists; the rows the user stood on come back after it.
    FGenerateRows.clear();
    // One entry per table, -1 for a table that is not open. EnableFormControls reads the entries
    // by position, so the order of these five tables must be the same in both methods.
    for (db::TMemTableEh* t : {MT_Columns, MT_Keys, MT_Checks, MT_Indexes, MT_Privileges}) FGenerateRows << (t->Active() ? t->CurrentRow() : -1);
    // Keeps the bound controls from following the cursor through every row of the script's loops.
    // The same nine tables are listed in EnableFormControls; one added here has to be added there
    // too, or its controls stay disabled.
    for (db::TMemTableEh* t : {MT_Columns, MT_Keys, MT_Checks, MT_Indexes, MT_Privileges, MT_Part, MT_Subpart, MT_ExternalLoc, MT_Triggers})
        t->DisableControls();
    // Owner and name are taken afresh from the boxes, trimmed and cased, before InitFullObjectName
    // is called, so what was typed last is already in the fields by then.
    ObjectOwner = UIC(CBOwner->currentText().trimmed());
    ObjectName = UIC(ETableName->text().trimmed());
    InitFullObjectName();
}

// Undoes DisableFormControls. The rows are put back while the controls are still disabled, so the
// grids come back on the final row. Clearing the list afterwards means that a further call moves
// no cursor.
void TFrmEditorTable::EnableFormControls()
{
    db::TMemTableEh* const lists[] = {MT_Columns, MT_Keys, MT_Checks, MT_Indexes, MT_Privileges};
    // Without a preceding DisableFormControls the list is empty and nothing is moved. A table also
    // keeps its present position when its entry is -1, when it has been closed, or when the
    // remembered row now lies beyond the rows in view.
    for (int i = 0; i < FGenerateRows.size() && i < 5; ++i) {
        db::TMemTableEh* t = lists[i];
        if (FGenerateRows[i] >= 0 && t->Active() && FGenerateRows[i] < t->ViewRowCount()) t->MoveToRow(FGenerateRows[i]);
    }
    FGenerateRows.clear();
    for (db::TMemTableEh* t : {MT_Columns, MT_Keys, MT_Checks, MT_Indexes, MT_Privileges, MT_Part, MT_Subpart, MT_ExternalLoc, MT_Triggers})
        t->EnableControls();
}

// Chooses between three outcomes once the base class has run. A new table gets the CREATE script;
// an unchanged existing table gets it for viewing only and an empty text for Apply; a changed
// existing table keeps the text as the base call left it.
void TFrmEditorTable::GenerateSQL()
{
    ReadyPages();
    TFrmTemplateObjectEditor::GenerateSQL();
    // An existing table's changes, or its CREATE script while it is unchanged; Apply then runs
    // nothing (the CREATE script would only fail on the existing table) and reloads.
    if (bNewObject) {
        CreateTableScript();
    } else if (!IsChangedForm()) {
        // Needed because CreateTableScript appends to the text already there; without it the
        // script would follow whatever the base call had put in the editor.
        SMSQLWin->SetText(QString());
        if (!GeneratingForApply()) CreateTableScript();
    }
}

// Together with CBPreserveRowsOnCommitClick this keeps one rule: rows can be preserved on commit
// only for a temporary table. Checking the box also returns the organization to heap, since Oracle
// allows no index-organized or external temporary table.
void TFrmEditorTable::CBTemporaryClick()
{
    if (CBTemporary->isChecked()) RBOrganizationHeap->setChecked(true);
    else CBPreserveRowsOnCommit->setChecked(false);
}

// The other half of the rule in CBTemporaryClick: asking for preserved rows makes the table
// temporary. Unchecking does nothing here, because a temporary table may just as well delete its
// rows on commit.
void TFrmEditorTable::CBPreserveRowsOnCommitClick()
{
    if (CBPreserveRowsOnCommit->isChecked()) CBTemporary->setChecked(true);
}

// The kind of compression can be chosen only while the box is checked. Unchecking returns the list
// to its first entry, which CreateTableScript writes as a bare "compress", so checking the box
// again starts from there.
void TFrmEditorTable::CBCompressClick()
{
    if (!CBCompress->isChecked()) CBoxCompress->setCurrentIndex(0);
    CBoxCompress->setEnabled(CBCompress->isChecked());
}

// A typed maximum and "unlimited" exclude each other. The script asks the box first and reads the
// number only when the box is clear.
void TFrmEditorTable::CBMaxExtentUnlimitedClick()
{
    if (CBMaxExtentUnlimited->isChecked()) EMaxExtent->clear();
}

// Works as for the extents: choosing "unlimited" drops the typed limit, and the script writes the
// number only while this box is clear.
void TFrmEditorTable::CBExternalRejectLimitUnlimitedClick()
{
    if (CBExternalRejectLimitUnlimited->isChecked()) EExternalRejectLimit->clear();
}

// Builds the statement for the row MT_Indexes stands on, or returns an empty text when the index
// needs none. It walks MT_Keys to find out and leaves that table's cursor moved, so it must not be
// called from inside a loop over MT_Keys.
QString TFrmEditorTable::GetAddIndexScript()
{
    const QString owner = F(MT_Indexes, "OWNER"), name = F(MT_Indexes, "INDEX_NAME");
    // An index with the owner and name of a primary or unique key is made by the server along with
    // that constraint; creating it here as well would make one of the two statements fail.
    for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next())
        if (F(MT_Keys, "OWNER").compare(owner, Qt::CaseInsensitive) == 0
            && F(MT_Keys, "CONSTRAINT_NAME").compare(name, Qt::CaseInsensitive) == 0)
            return QString();
    const QString type = F(MT_Indexes, "Type").toUpper();
    // A LOB index comes with its column, one the server made with its key or table.
    if (type == QLatin1String("LOB") || F(MT_Indexes, "GENERATED") == QLatin1String("Y")) return QString();
    const QString full = UFunc::GetEngOwnNameIgnoreCase(owner, name);
    // Only a comment line, without a terminator: the reader sees that the index exists, but there
    // is nothing to run.
    if (type == QLatin1String("CLUSTER")) return QStringLiteral("-- Cluster index ") + full + QStringLiteral(" comes with its cluster");
    const QString columns = UIndexesFunc::AnsiUpperCaseForObjNameWithDelimiterForIndex(F(MT_Indexes, "COLUMNS"));
    QStringList lines;
    // A domain index is finished in this branch. It takes an index type and a parameter string,
    // and none of the storage, compression or partition clauses below.
    if (type == QLatin1String("DOMAIN")) {
        lines << QStringLiteral("create index ") + full + QStringLiteral(" on ") + FullObjectName() + QStringLiteral(" (") + columns + u')';
        const QString itype = F(MT_Indexes, "ITYP_NAME");
        lines << QStringLiteral("  indextype is ")
                     + (F(MT_Indexes, "ITYP_OWNER").isEmpty() ? UFunc::GetEngName(itype) : UFunc::GetEngName2(F(MT_Indexes, "ITYP_OWNER"), itype));
        if (!F(MT_Indexes, "PARAMETERS").isEmpty()) lines << QStringLiteral("  parameters (") + Literal(F(MT_Indexes, "PARAMETERS")) + u')';
        EndStatement(lines);
        return lines.join(u'\n');
    }
    // NORMAL is the type without a word of its own; any other type is written between "create" and
    // "index", as in "create bitmap index".
    lines << QStringLiteral("create ") + (type == QLatin1String("NORMAL") ? QString() : ALC(F(MT_Indexes, "Type")) + u' ')
                 + QStringLiteral("index ") + full + QStringLiteral(" on ") + FullObjectName() + QStringLiteral(" (") + columns + u')';
    if (Storage() && !F(MT_Indexes, "StorageInfo").isEmpty() && !F(MT_Indexes, "TABLESPACE_NAME").isEmpty()) {
        lines << QStringLiteral("  tablespace ") + F(MT_Indexes, "TABLESPACE_NAME");
        for (const auto& [word, field] : {std::pair{"  pctfree ", "PCT_FREE"}, {"  initrans ", "INI_TRANS"}, {"  maxtrans ", "MAX_TRANS"}})
            if (!F(MT_Indexes, field).isEmpty()) lines << QLatin1String(word) + F(MT_Indexes, field);
        QStringList storage;
        // The extent sizes are held as byte counts. They are read as floating point and cut to 64
        // bits, which is exact for whole numbers up to 2^53.
        const auto bytes = [this](const char* field) { return UFunc::BytesToStr(qint64(MT_Indexes->FieldByName(QLatin1String(field))->AsFloat())); };
        if (!F(MT_Indexes, "INITIAL_EXTENT").isEmpty()) storage << QStringLiteral("    initial ") + bytes("INITIAL_EXTENT");
        if (!F(MT_Indexes, "NEXT_EXTENT").isEmpty()) storage << QStringLiteral("    next ") + bytes("NEXT_EXTENT");
        if (!F(MT_Indexes, "MIN_EXTENTS").isEmpty()) storage << QStringLiteral("    minextents ") + F(MT_Indexes, "MIN_EXTENTS");
        // Oracle's dictionary holds 2147483645 where the maximum is unlimited, so that value is
        // written as the word and any other as the number.
        if (!F(MT_Indexes, "MAX_EXTENTS").isEmpty())
            storage << QStringLiteral("    maxextents ")
                           + (F(MT_Indexes, "MAX_EXTENTS") == QLatin1String("2147483645") ? QStringLiteral("unlimited") : F(MT_Indexes, "MAX_EXTENTS"));
        // Written only when at least one attribute was collected, as empty parentheses are not a
        // valid storage clause.
        if (!storage.isEmpty()) lines << QStringLiteral("  storage") << QStringLiteral("  (") << storage << QStringLiteral("  )");
    }
    // The prefix length may be empty. Trimming removes the blank this would leave at the end, but
    // also the indent, which is then put back: "2" gives "  compress 2", an empty length gives "
    // compress".
    if (F(MT_Indexes, "COMPRESSION") == QLatin1String("ENABLED"))
        lines << (QStringLiteral("  compress ") + F(MT_Indexes, "PREFIX_LENGTH")).trimmed().prepend(QStringLiteral("  "));
    if (F(MT_Indexes, "PARTITIONED") == QLatin1String("YES")) lines << QStringLiteral("  local");
    EndStatement(lines);
    return lines.join(u'\n');
}

// Collects the whole script in s, one entry per line, and appends it to the editor at the end. The
// clauses follow the order of Oracle's CREATE TABLE syntax, so a new one has to go in its proper
// place before the first EndStatement. The loops leave the tables' cursors at the end and see only
// unfiltered rows, which is why the work of DisableFormControls and EnableFormControls belongs
// around it.
void TFrmEditorTable::CreateTableScript()
{
    const QString T = FullObjectName();
    const QString term = Terminator();
    const bool storage = Storage();
    const bool index = RBOrganizationIndex->isChecked(), external = RBOrganizationExternal->isChecked();
    QStringList s;
    s << QStringLiteral("-- Create table");
    s << QStringLiteral("create ") + (CBTemporary->isChecked() ? QStringLiteral("global temporary ") : QString()) + QStringLiteral("table ") + T;
    s << QStringLiteral("(");

    // Columns: the type of the longest name one blank after it. A loaded default is an SQL
    // expression and is written as loaded; a typed or changed one is quoted by the type's rule.
    int width = 0;
    // Measured on the name as ALC writes it. With the names id and customer the longest has 8
    // characters, so width becomes 9 and id is followed by 7 blanks.
    for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next()) width = std::max(width, int(ALC(F(MT_Columns, "COLUMN_NAME")).size()));
    ++width;
    // Keyed by the name a column was loaded with. A column renamed in the form is still found
    // through its OLD_NAME, and its untouched default is still recognized as loaded.
    QHash<QString, QString> loadedDefaults;
    for (MT_Columns1->First(); !MT_Columns1->Eof(); MT_Columns1->Next())
        loadedDefaults.insert(F(MT_Columns1, "OLD_NAME").toUpper(), F(MT_Columns1, "DATA_DEFAULT"));
    const int count = MT_Columns->RecordCount();
    int row = 0;
    for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next()) {
        ++row;
        const QString type = F(MT_Columns, "Type"), def = F(MT_Columns, "DATA_DEFAULT"), old = F(MT_Columns, "OLD_NAME");
        QString line = QStringLiteral("  ") + UFunc::N_format(ALC(F(MT_Columns, "COLUMN_NAME")), width, QStringLiteral(" "), false);
        const QString generation = F(MT_Columns, "GENERATION_TYPE");
        // True only for a column that came from the database and whose default still has the
        // loaded text. A new column has no OLD_NAME and therefore counts as typed.
        const bool loaded = !old.isEmpty() && loadedDefaults.contains(old.toUpper()) && loadedDefaults.value(old.toUpper()) == def;
        // The loaded default of an identity column refers to the sequence behind it, which the new
        // table will not share, so the identity clause replaces it. If the default was changed in
        // the form, the column falls through to the ordinary branches below.
        if (!generation.isEmpty() && loaded) {
            // An identity column: its sequence goes with the table.
            line += type + QStringLiteral(" generated ")
                    + (generation == QLatin1String("ALWAYS") ? QStringLiteral("always")
                                                             : QStringLiteral("by default")
                                                                   + (F(MT_Columns, "DEFAULT_ON_NULL") == QLatin1String("YES") ? QStringLiteral(" on null") : QString()))
                    + QStringLiteral(" as identity");
        } else if (def.isEmpty()) {
            line += type;
        } else if (F(MT_Columns, "VIRTUAL_COLUMN") != QLatin1String("YES")) {
            // A loaded default already carries its own quotes; quoting it again would turn an
            // expression into a string. A text that IsCurr accepts is likewise written bare, and
            // only the rest goes through the quoting by type.
            line += type + QStringLiteral(" default ")
                    + (F(MT_Columns, "DEFAULT_ON_NULL") == QLatin1String("YES") ? QStringLiteral("on null ") : QString())
                    + (loaded || UFunc::IsCurr(def) ? def : UFunc::QuotedStrTableDefault(def, type));
        } else {
            // For a virtual column the same field holds the expression it is computed from, so it
            // goes into the parentheses instead of after "default".
            line += type + QStringLiteral(" as (") + def + QStringLiteral(") virtual");
        }
        // Has to come after the default or identity clause: Oracle expects inline constraints
        // behind them.
        if (F(MT_Columns, "NULLABLE") == QLatin1String("N")) line += QStringLiteral(" not null");
        if (row != count) line += u',';
        s << line;
    }
    // Oracle requires the primary key of an index-organized table inside the CREATE statement. The
    // loop over the keys further down skips it under the same condition, so it is written once.
    if (index) {
        for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next())
            if (F(MT_Keys, "CONSTRAINT_TYPE") == QLatin1String("P")) {
                // The last column was written without a comma, as nothing was known to follow it;
                // the constraint now does, so the comma is added here.
                if (!s.isEmpty()) {
                    while (!s.last().isEmpty() && s.last().back().isSpace()) s.last().chop(1);
                    s.last() += u',';
                }
                s << QStringLiteral("constraint ") + ALC(F(MT_Keys, "CONSTRAINT_NAME")) + QStringLiteral(" primary key (")
                         + UpperList(F(MT_Keys, "COLUMNS"), u',') + u')';
                break;
            }
    }
    s << QStringLiteral(")");

    if (index) {
        s << QStringLiteral("organization index");
    } else if (external) {
        s << QStringLiteral("organization external") << QStringLiteral("(");
        if (!CBExternalType->currentText().isEmpty()) s << QStringLiteral("  type ") + CBExternalType->currentText();
        if (!CBExternalDefaultDirectory->currentText().isEmpty())
            s << QStringLiteral("  default directory  ") + CBExternalDefaultDirectory->currentText();
        if (!MemoExternalAccessParameters->toPlainText().isEmpty()) {
            s << QStringLiteral("  access parameters") << QStringLiteral("  (");
            for (const QString& l : MemoExternalAccessParameters->toPlainText().split(u'\n')) s << QStringLiteral("    ") + l.trimmed();
            s << QStringLiteral("  )");
        }
        if (!MT_ExternalLoc->IsEmpty()) {
            // The position is saved and restored on the spot, because this table is not among
            // those whose rows EnableFormControls brings back.
            const int at = MT_ExternalLoc->RecNo();
            QStringList items;
            for (MT_ExternalLoc->First(); !MT_ExternalLoc->Eof(); MT_ExternalLoc->Next())
                items << F(MT_ExternalLoc, "Directory_Name") + u':' + Literal(F(MT_ExternalLoc, "Location"));
            MT_ExternalLoc->SetRecNo(at);
            s << QStringLiteral("  location (") + items.join(QStringLiteral(", ")) + u')';
        }
        s << QStringLiteral(")");
        if (CBExternalRejectLimitUnlimited->isChecked()) s << QStringLiteral("reject limit UNLIMITED");
        else if (!EExternalRejectLimit->text().isEmpty()) s << QStringLiteral("reject limit ") + EExternalRejectLimit->text();
    }
    if (CBTemporary->isChecked())
        s << (CBPreserveRowsOnCommit->isChecked() ? QStringLiteral("on commit preserve rows") : QStringLiteral("on commit delete rows"));

    // The group's enabled state, not its visibility: a hidden editor is never shown.
    const bool physical = GBStorage->isEnabledTo(GBStorage->parentWidget());
    // An external table has no segment: the zero space attributes it loads with are not written.
    if (physical && !external) {
        if (!CBTablespace->currentText().isEmpty() && Prefs().Get(Pref::CBIncludeTablespaceInformationForTableScript) != 0)
            s << QStringLiteral("tablespace ") + CBTablespace->currentText();
        // These attributes stand directly in the statement, while the extent sizes go into the
        // storage clause below. An empty box leaves its word out, so the server's default applies.
        if (storage)
            for (const auto& [word, edit] : {std::pair{"  pctfree ", EPctFree}, {"  pctused ", EPctUsed}, {"  initrans ", EInitialTrans},
                                             {"  maxtrans ", EMaxTrans}})
                if (!edit->text().isEmpty()) s << QLatin1String(word) + edit->text();
    }
    // Logging is the default; leaving it out would make a NOLOGGING table logging again.
    if (!external && physical && !CBTemporary->isChecked() && !CBLogging->isChecked()) s << QStringLiteral("nologging");
    if (!external && physical && storage) {
        QStringList st;
        // The list beside the box gives the unit: "64" with index 1 becomes "initial 64K", and "2"
        // with index 3 becomes "initial 2048M".
        if (!EInitialExtent->text().isEmpty()) st << QStringLiteral("    initial ") + GetExtendWord(EInitialExtent->text(), CBInitialExtentSize->currentIndex());
        if (!ENextExtent->text().isEmpty()) st << QStringLiteral("    next ") + GetExtendWord(ENextExtent->text(), CBNextExtentSize->currentIndex());
        if (!EMinExtent->text().isEmpty()) st << QStringLiteral("    minextents ") + EMinExtent->text();
        if (CBMaxExtentUnlimited->isChecked()) st << QStringLiteral("    maxextents unlimited");
        else if (!EMaxExtent->text().isEmpty()) st << QStringLiteral("    maxextents ") + EMaxExtent->text();
        if (!EPctIncrease->text().isEmpty()) st << QStringLiteral("    pctincrease ") + EPctIncrease->text();
        for (const auto& [word, box] : {std::pair{"    buffer_pool ", CBBufferPool}, {"    flash_cache ", CBFlashCache},
                                        {"    cell_flash_cache ", CBCellFlashCache}})
            if (box->currentIndex() > 0) st << QLatin1String(word) + box->currentText().toUpper();
        if (!st.isEmpty()) s << QStringLiteral("  storage") << QStringLiteral("  (") << st << QStringLiteral("  )");
    }
    // Whether the server reports the property: the box's own state, not its page's.
    if (CBCompress->isChecked() && CBCompress->isEnabledTo(TSAttributes)) {
        // Index 0, or no selection, gives the bare word and index 1 gives "compress basic". The
        // later entries are written out after "compress for", so their captions have to be valid
        // Oracle keywords.
        const int k = CBoxCompress->currentIndex();
        s << (k <= 0 ? QStringLiteral("compress") : k == 1 ? QStringLiteral("compress basic")
                                                           : QStringLiteral("compress for ") + CBoxCompress->currentText().toUpper());
    }
    if (CBResultCache->currentIndex() > 0) s << QStringLiteral("result_cache (mode ") + CBResultCache->currentText().toUpper() + u')';
    if (CBCache->isChecked()) s << QStringLiteral("cache");
    // Before release 18 a table is made read-only after it is created.
    const bool readOnlyInline = !DM || !DM->OraSessionMain->Connected() || UDM::GetOracleVersion() >= 18;
    if (CBReadOnly->isChecked() && readOnlyInline) s << QStringLiteral("read only");
    if (CBParallel->isChecked())
        s << QStringLiteral("parallel ( degree ") + (EDegree->text().isEmpty() ? QStringLiteral("default") : EDegree->text())
                 + QStringLiteral(" instances ") + (EInstances->text().isEmpty() ? QStringLiteral("default") : EInstances->text())
                 + QStringLiteral(" )");

    if (!EPartitionsColumns->text().isEmpty() || !MT_Part->IsEmpty()) {
        const int method = CBPartitionsType->currentIndex();
        if (!(method < 0 && EPartitionsColumns->text().isEmpty())) {
            // Oracle has no "partition by interval": it is range partitioning with an INTERVAL
            // clause added. The word is therefore replaced here, and the interval expression
            // follows for method 3.
            s << QStringLiteral("partition by ") + CBPartitionsType->currentText().toUpper().replace(QStringLiteral("INTERVAL"), QStringLiteral("RANGE"))
                     + QStringLiteral(" (") + UpperList(EPartitionsColumns->text(), u',') + u')';
            if (method == 3 && !CBPartitionInterval->currentText().isEmpty())
                s << QStringLiteral("INTERVAL(") + CBPartitionInterval->currentText() + u')';
        }
        if (!ESubpartitionsColumns->text().isEmpty() || !MT_Subpart->IsEmpty())
            s << QStringLiteral("subpartition by ")
                     + (CBSubpartitionsType->currentText().isEmpty() ? QStringLiteral("range") : CBSubpartitionsType->currentText().toLower())
                     + QStringLiteral(" (") + UpperList(ESubpartitionsColumns->text(), u',') + u')';
        if (!MT_Part->IsEmpty()) {
            // The subpartitions of every partition, grouped once.
            const bool subBound = DBGridSubpartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE"))->Visible();
            const bool subList = CBSubpartitionsType->currentText() == QLatin1String("List");
            QHash<QString, QStringList> subparts;
            for (MT_Subpart->First(); !MT_Subpart->Eof(); MT_Subpart->Next()) {
                QString line = QStringLiteral("    subpartition ") + UIC(F(MT_Subpart, "SUBPARTITION_NAME"));
                const QString high = F(MT_Subpart, "HIGH_VALUE");
                if (subBound && !high.isEmpty())
                    line += (subList ? QStringLiteral(" values (") : QStringLiteral(" values less than (")) + high + u')';
                if (!F(MT_Subpart, "TABLESPACE_NAME").isEmpty()) line += QStringLiteral(" tablespace ") + F(MT_Subpart, "TABLESPACE_NAME");
                // Grouped under the upper-case partition name; the lookup in the partition loop
                // uses the same casing, so the two tables may spell a name differently. Within a
                // partition the subpartitions keep their row order.
                subparts[F(MT_Subpart, "PARTITION_NAME").toUpper()] << line;
            }
            s << QStringLiteral("(");
            const int parts = MT_Part->RecordCount();
            int p = 0;
            for (MT_Part->First(); !MT_Part->Eof(); MT_Part->Next()) {
                ++p;
                QString line = QStringLiteral("  partition ") + UIC(F(MT_Part, "PARTITION_NAME"));
                // The form of the bound depends on the method: 0 and 3 take an upper limit, 2
                // takes a list of values, and the others, such as 1, are written without a bound.
                if (method == 0 || method == 3) line += QStringLiteral(" values less than (") + F(MT_Part, "HIGH_VALUE") + u')';
                else if (method == 2) line += QStringLiteral(" values (") + F(MT_Part, "HIGH_VALUE") + u')';
                s << line;
                if (storage) {
                    for (const auto& [word, field] : {std::pair{"    tablespace ", "TABLESPACE_NAME"}, {"    pctfree ", "PCT_FREE"},
                                                      {"    pctused ", "PCT_USED"}, {"    initrans ", "INI_TRANS"}, {"    maxtrans ", "MAX_TRANS"}})
                        if (!F(MT_Part, field).isEmpty()) s << QLatin1String(word) + F(MT_Part, field);
                    QStringList st;
                    const auto bytes = [this](const char* field) { return UFunc::BytesToStr(qint64(MT_Part->FieldByName(QLatin1String(field))->AsFloat())); };
                    if (!F(MT_Part, "INITIAL_EXTENT").isEmpty()) st << QStringLiteral("      initial ") + bytes("INITIAL_EXTENT");
                    if (!F(MT_Part, "NEXT_EXTENT").isEmpty()) st << QStringLiteral("      next ") + bytes("NEXT_EXTENT");
                    if (!F(MT_Part, "MIN_EXTENT").isEmpty()) st << QStringLiteral("    minextents ") + F(MT_Part, "MIN_EXTENT");
                    if (CBMaxExtentUnlimited->isChecked()) st << QStringLiteral("    maxextents unlimited");
                    else if (!EMaxExtent->text().isEmpty()) st << QStringLiteral("    maxextents ") + EMaxExtent->text();
                    if (!F(MT_Part, "PCT_INCREASE").isEmpty()) st << QStringLiteral("    pctincrease ") + F(MT_Part, "PCT_INCREASE");
                    if (!st.isEmpty()) s << QStringLiteral("  storage") << QStringLiteral("  (") << st << QStringLiteral("  )");
                }
                // This is a copy, so the commas added next do not reach the hash. A partition
                // without subpartitions gets an empty list and no parentheses.
                QStringList sub = subparts.value(F(MT_Part, "PARTITION_NAME").toUpper());
                for (int i = 0; i + 1 < sub.size(); ++i) sub[i] += u',';
                if (!sub.isEmpty()) s << QStringLiteral("  (") << sub << QStringLiteral("  )");
                // Every partition but the last needs a comma. With 3 partitions it follows the
                // first and second: attached to the closing parenthesis of the subpartitions if
                // there are any, otherwise on a line of its own.
                if (p != parts) {
                    if (!sub.isEmpty()) s.last() += u',';
                    else s << QStringLiteral(",");
                }
            }
            s << QStringLiteral(")");
        }
    }
    // Whether the server has row dependencies: a loaded table's row says so (its box only shows
    // then), a new table's box is enabled by it.
    const bool dependencies = MTTableInfo->Active() && !MTTableInfo->IsEmpty()
                                  ? !MTTableInfo->FieldByName(QStringLiteral("DEPENDENCIES"))->AsString().isEmpty()
                                  : CBRowDependencies->isEnabledTo(TSAttributes);
    if (dependencies && CBRowDependencies->isChecked()) s << QStringLiteral("rowdependencies");
    if (CBEnableRowMovement->isChecked()) s << QStringLiteral("enable row movement");
    // The CREATE TABLE statement ends here. Whatever is added from now on is a statement of its
    // own and has to bring its own terminator.
    EndStatement(s);
    if (CBReadOnly->isChecked() && !readOnlyInline) s << QStringLiteral("alter table ") + T + QStringLiteral(" read only") + term;

    // The blocks that complete the table.
    if (external && CBExternalProjectColumn->currentIndex() == 1) {
        s << QStringLiteral("-- Set project column property") << QStringLiteral("alter table ") + T << QStringLiteral("  project column referenced");
        EndStatement(s);
    }
    // A comment of blanks alone counts as none, but a real one is written with its blanks as
    // typed. The terminator is appended directly, because the literal ends in a quote and leaves
    // nothing to trim.
    if (!ETableComment->text().trimmed().isEmpty())
        AddBlock(s, "-- Add comments to the table",
                 {QStringLiteral("comment on table ") + T, QStringLiteral("  is ") + Literal(ETableComment->text()) + term});
    QStringList block;
    for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next())
        if (!F(MT_Columns, "COMMENTS").isEmpty())
            block << QStringLiteral("comment on column ") + T + u'.' + ALC(F(MT_Columns, "COLUMN_NAME"))
                  << QStringLiteral("  is ") + Literal(F(MT_Columns, "COMMENTS")) + term;
    AddBlock(s, "-- Add comments to the columns", block);
    block.clear();
    // Each word serves twice: as the field name in MT_Privileges and, in lower case, as the
    // privilege in the grant statement.
    static const char* const privileges[] = {"Select", "Insert", "Update", "Delete", "References", "Alter", "Index"};
    for (MT_Privileges->First(); !MT_Privileges->Eof(); MT_Privileges->Next()) {
        const QString grantee = UFunc::GetEngNameIgnoreCase(F(MT_Privileges, "GRANTEE"));
        // "With grant option" applies to a whole statement, so a grantee may need two. If Insert
        // is YES and Select is GRANTABLE, the first pass writes "grant insert" and the second
        // "grant select" with the option.
        for (const char* kind : {"YES", "GRANTABLE"}) {
            QStringList granted;
            for (const char* p : privileges)
                if (F(MT_Privileges, p) == QLatin1String(kind)) granted << QString::fromLatin1(p).toLower();
            if (!granted.isEmpty())
                block << QStringLiteral("grant ") + granted.join(QStringLiteral(", ")) + QStringLiteral(" on ") + T + QStringLiteral(" to ") + grantee
                             + (QLatin1String(kind) == QLatin1String("GRANTABLE") ? QStringLiteral(" with grant option") : QString()) + term;
        }
    }
    AddBlock(s, "-- Privileges", block);
    block.clear();
    // GetAddIndexScript reads the row this loop stands on and moves only MT_Keys, so the loop is
    // not disturbed. The keys are walked afterwards, starting again from First.
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
        if (const QString i = GetAddIndexScript(); !i.isEmpty()) block << i;
    AddBlock(s, "-- Add indexes", block);
    block.clear();
    for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next()) {
        const QString type = F(MT_Keys, "CONSTRAINT_TYPE");
        if (type == QLatin1String("P") && index) continue;
        QStringList k;
        k << QStringLiteral("alter table ") + T;
        const QString kind = type == QLatin1String("P") ? QStringLiteral("primary key ")
                             : type == QLatin1String("R") ? QStringLiteral("foreign key ")
                             : type == QLatin1String("U") ? QStringLiteral("unique ")
                                                          : QString();
        k << QStringLiteral("  add constraint ") + ALC(F(MT_Keys, "CONSTRAINT_NAME")) + u' ' + kind + u'(' + UpperList(F(MT_Keys, "COLUMNS"), u',') + u')';
        if (type == QLatin1String("R")) {
            const QString rTable = F(MT_Keys, "R_TABLE"), rOwner = F(MT_Keys, "R_OWNER");
            // The owner is added only when the table name does not already contain one, the owner
            // is known and NeedAddOwner asks for it; otherwise the reference would be qualified
            // twice or without need.
            const QString prefix = !rTable.contains(u'.') && !rOwner.isEmpty() && UObjectsOperations::NeedAddOwner(rOwner) ? UIC(rOwner) + u'.' : QString();
            const QString rule = F(MT_Keys, "DELETE_RULE");
            // NO ACTION is what Oracle does when no rule is given, and its syntax has no words for
            // it, so it is left out. CASCADE gives "on delete cascade".
            k << QStringLiteral("  references ") + prefix + UpperList(rTable, u'.') + QStringLiteral(" (") + UpperList(F(MT_Keys, "RefColumns"), u',') + u')'
                     + (rule.isEmpty() || rule == QLatin1String("NO ACTION") ? QString() : QStringLiteral(" on delete ") + rule.toLower());
        }
        // "Initially deferred" is considered only for a deferrable constraint, since Oracle does
        // not accept it on one that cannot be deferred.
        if (F(MT_Keys, "DEFERRABLE") == QLatin1String("DEFERRABLE"))
            k << QStringLiteral("  deferrable") + (F(MT_Keys, "DEFERRED") == QLatin1String("DEFERRED") ? QStringLiteral(" initially deferred") : QString());
        if (F(MT_Keys, "STATUS") == QLatin1String("DISABLED")) k << QStringLiteral("  disable");
        EndStatement(k);
        block << k;
    }
    AddBlock(s, "-- Add keys constraints", block);
    block.clear();
    for (MT_Checks->First(); !MT_Checks->Eof(); MT_Checks->Next()) {
        QStringList k;
        k << QStringLiteral("alter table ") + T;
        // Both signs are required before the name is dropped: the generated mark and the SYS_
        // prefix. A constraint with only one of them keeps its name in the script.
        const QString name = F(MT_Checks, "CONSTRAINT_NAME");
        // A name the server gave is given again by the server.
        if (F(MT_Checks, "GENERATED") == QLatin1String("GENERATED NAME") && name.left(4).toUpper() == QLatin1String("SYS_"))
            k << QStringLiteral("  add check (") + F(MT_Checks, "SEARCH_CONDITION") + u')';
        else
            k << QStringLiteral("  add constraint ") + ALC(name) << QStringLiteral("  check (") + F(MT_Checks, "SEARCH_CONDITION") + u')';
        if (F(MT_Checks, "DEFERRABLE") == QLatin1String("DEFERRABLE"))
            k << QStringLiteral("  deferrable") + (F(MT_Checks, "DEFERRED") == QLatin1String("DEFERRED") ? QStringLiteral(" initially deferred") : QString());
        if (F(MT_Checks, "STATUS") == QLatin1String("DISABLED")) k << QStringLiteral("  disable");
        EndStatement(k);
        block << k;
    }
    AddBlock(s, "-- Add checks constraints", block);

    // The script goes behind any text already in the editor, on a new line. With an empty editor
    // no line break is added, so the script starts on the first line.
    const QString before = SMSQLWin->Text();
    SMSQLWin->SetText(before + (before.isEmpty() ? QString() : QStringLiteral("\n")) + s.join(u'\n'));
}
