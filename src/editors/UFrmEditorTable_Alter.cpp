// The table editor's ALTER script: the statements that turn the table as loaded (the snapshots,
// MTTableInfo, FTableComment) into the table as the form shows it. Rows are paired with their
// snapshot rows by the names they were loaded with; names compare in identifier form (an
// unquoted name without regard to case, a quoted one exactly).

#include "editors/UFrmEditorTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UFrmStorageParameters.h"
#include "editors/UTableParts.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"

namespace {

// Reads a field of the table's current row as text, through a small per-thread cache of field
// pointers. The cache is keyed by the address of the table and the address of the name, so callers
// pass string literals. Only the pointer is cached: the value is read anew on each call and
// follows the table's cursor.
QString F(db::TDataSet* t, const char* field)
{
    // The generators read the same fields of the same tables row after row: a field is looked up
    // by name once, and its pointer used while it is still one of the table's fields.
    struct TSlot {
        const db::TDataSet* Table = nullptr;
        const char* Name = nullptr;
        db::TField* Field = nullptr;
    };
    static thread_local std::array<TSlot, 512> cache{};
    // Two pairs of table and name may fall into the same one of the 512 slots. The later one then
    // overwrites the earlier, which costs a new lookup but cannot give a wrong field, since the
    // slot stores both addresses and they are compared below.
    TSlot& s = cache[(std::hash<const void*>{}(t) * 31 + std::hash<const void*>{}(field)) % cache.size()];
    // The order of these tests matters. The table's own list is asked for the pointer before the
    // pointer is followed, because a field may have been destroyed since it was cached. The name
    // is compared last, for the case where a new field has taken the old one's address.
    if (s.Table != t || s.Name != field || t->Fields().IndexOf(s.Field) < 0 || s.Field->FieldName() != QLatin1String(field))
        s = {t, field, t->FieldByName(QLatin1String(field))};
    return s.Field->AsString();
}

// The user's statement terminator with line breaks as plain LF, like the lines the generators
// join. Statements append it directly, so a terminator that belongs on a line of its own has to
// bring its line break with it.
QString Term()
{
    QString t = UPreferences::EndDDLChar();
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Doubles the quotes inside the text and puts quotes around it: O'Neil becomes 'O''Neil', and an
// empty text becomes two quotes.
QString Literal(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// A name as the server holds it: a quoted one as written inside its quotes, another in upper case.
QString NameKey(const QString& name)
{
    // For example id, ID and "ID" all give ID and count as one name, while "Id" gives Id and is a
    // different one. The length test keeps a lone quote character, which both starts and ends with
    // a quote, from being treated as a quoted name.
    const QString n = name.trimmed();
    if (n.size() >= 2 && n.startsWith(u'"') && n.endsWith(u'"')) return n.mid(1, n.size() - 2);
    return n.toUpper();
}

// A type as compared: without blanks, in upper case.
QString TypeKey(const QString& type)
{
    // Makes "number(10, 2)" and "NUMBER(10,2)" equal, so a type that was only retyped with other
    // spacing or case writes no modify statement.
    QString t = type;
    t.remove(u' ');
    return t.toUpper();
}

// Only the first character counts, in either case: Y, Yes and true are true. An empty value is
// false, and the emptiness test has to come first because v[0] needs a character.
bool Truth(const QString& v)
{
    return !v.isEmpty() && QStringLiteral("YyTt").contains(v[0]);
}

// A list of names (columns "A, b", or "OWNER.TABLE") in identifier form, for comparing.
QString NamesKey(const QString& list, QChar delimiter = u',')
{
    // The order of the names is kept, so "a, B" and "A,b" both give A|B, but "b, a" gives B|A and
    // counts as a different list. Empty parts are skipped, so a trailing comma makes no
    // difference.
    QStringList names;
    for (const QString& n : list.split(delimiter, Qt::SkipEmptyParts)) names << NameKey(n);
    return names.join(u'|');
}

// Without these defaults a key whose cell is empty on one side and spelled out on the other would
// look changed, and would be dropped and added again for nothing. The delete rule is filled in for
// foreign keys alone, so other key types keep their empty value on both sides.
QString KeyValue(db::TDataSet* t, const char* field)
{
    // What the server reports for a value the form leaves empty.
    const QString v = F(t, field);
    if (!v.isEmpty()) return v;
    if (qstrcmp(field, "DEFERRABLE") == 0) return QStringLiteral("NOT DEFERRABLE");
    if (qstrcmp(field, "DEFERRED") == 0) return QStringLiteral("IMMEDIATE");
    if (qstrcmp(field, "DELETE_RULE") == 0 && F(t, "CONSTRAINT_TYPE") == QLatin1String("R")) return QStringLiteral("NO ACTION");
    return v;
}

// Whether a key's definition is the twin's: type, columns, referenced table and columns, delete
// rule and deferral (a key that now references another table is a changed key too).
bool KeySame(db::TDataSet* k, db::TDataSet* twin)
{
    // Both tables must already stand on the rows to compare, as only their current rows are read.
    // The name and STATUS are left out on purpose of the comparison: the rows are paired by name,
    // and a changed status is a plain enable or disable in ModifyKeys.
    for (const char* f : {"CONSTRAINT_TYPE", "DELETE_RULE", "DEFERRABLE", "DEFERRED"})
        if (KeyValue(k, f) != KeyValue(twin, f)) return false;
    return NamesKey(F(k, "COLUMNS")) == NamesKey(F(twin, "COLUMNS")) && NamesKey(F(k, "RefColumns")) == NamesKey(F(twin, "RefColumns"))
           && NamesKey(F(k, "R_TABLE"), u'.') == NamesKey(F(twin, "R_TABLE"), u'.');
}

QString ALC(const QString& name)
{
    return UFunc::AnsiLowerCaseForObjNameIgnoreCase(name);
}

QString UIC(const QString& name)
{
    return UFunc::AnsiUpperCaseForObjNameIgnoreCase(name);
}

QString UpperList(const QString& text, QChar delimiter)
{
    return UFunc::AnsiUpperCaseForObjNameWithDelimiter(text, delimiter, true);
}

// Ends a statement of several lines: blanks on the right trimmed, the terminator appended.
QString EndStatement(QStringList lines)
{
    // Callers may leave an empty optional clause at the end of the last line; the blanks it leaves
    // are cut here, so the terminator follows the last visible character. Blanks inside the
    // statement stay as they are.
    QString s = lines.join(u'\n');
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s + Term();
}

// Detaches a memory table's controls while a generator walks it, in every case attached again.
struct TDetached {
    // The tables are borrowed, not owned, and must outlive this object. ModifyPartitions still
    // holds its own instance when ModifyPartitionBounds makes a second one for the same tables, so
    // the disable and enable calls have to nest.
    QList<db::TMemTableEh*> Tables;
    explicit TDetached(std::initializer_list<db::TMemTableEh*> t) : Tables(t)
    {
        for (db::TMemTableEh* m : Tables) m->DisableControls();
    }
    ~TDetached()
    {
        for (db::TMemTableEh* m : Tables) m->EnableControls();
    }
};

} // namespace

namespace {

// A list of bound values split where a comma stands outside quotes and parentheses, each trimmed.
QStringList BoundValues(const QString& text)
{
    // Splits in one pass, keeping a parenthesis depth and a flag for being inside quotes. For
    // example 'a,b', TO_DATE('x', 'y'), 3 gives three values: the comma in the first is quoted and
    // the one in the second stands at depth 1.
    QStringList values;
    int depth = 0, from = 0;
    bool quoted = false;
    for (int i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the end and sees a comma there, so the last value is stored
        // by the same branch as the others.
        const QChar c = i < text.size() ? text[i] : QChar(u',');
        // A doubled quote inside a literal switches the flag off and on again, so the literal goes
        // on after it without special handling.
        if (c == u'\'') quoted = !quoted;
        else if (quoted) continue;
        else if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && depth == 0) {
            // Blank values are dropped, so an empty text gives an empty list and a stray comma
            // adds nothing.
            if (const QString v = text.mid(from, i - from).trimmed(); !v.isEmpty()) values << v;
            from = i + 1;
        }
    }
    return values;
}

// What is in the first list and not in the second, in the first's order.
QStringList Missing(const QStringList& in, const QStringList& from)
{
    // Compares the texts exactly, case included, since bound values may be string literals. With
    // 1, 2, 3 against 1, 3 the result is 2; calling it with the lists swapped gives what was
    // removed.
    QStringList out;
    for (const QString& v : in)
        if (!from.contains(v)) out << v;
    return out;
}

// What of a row's physical attributes differs from its twin's; an emptied value writes nothing
// (the server keeps it). Numbers compare as 64-bit numbers.
struct TPhysicalChanges {
    QStringList Attributes;   // pctfree, pctused, initrans, maxtrans
    QStringList Extents;      // initial, minextents: only a rebuild or a move takes them
    QStringList Storage;      // next, maxextents, pctincrease
};

// Compares the current rows of the two tables, so the caller positions both first. The partition
// flag picks the field names that differ between the two kinds of table: MIN_EXTENT and MAX_EXTENT
// for partitions, MIN_EXTENTS and MAX_EXTENTS for indexes.
TPhysicalChanges PhysicalChanges(db::TDataSet* row, db::TDataSet* twin, bool partition)
{
    TPhysicalChanges p;
    const auto field = [](db::TDataSet* t, const char* f) { return t->FieldByName(QLatin1String(f)); };
    // A null in the form is no change, whatever was loaded. A value over a loaded null is a
    // change, and the null test must come before the comparison, so that a typed 0 is still seen
    // as a change against a null.
    const auto changed = [&](const char* f) {
        db::TField* now = field(row, f);
        db::TField* was = field(twin, f);
        return !now->IsNull() && (was->IsNull() || now->AsLargeInt() != was->AsLargeInt());
    };
    const auto number = [&](const char* f) { return QString::number(field(row, f)->AsLargeInt()); };
    const auto bytes = [&](const char* f) { return UFunc::BytesToStr(field(row, f)->AsLargeInt()); };
    // PCTUSED is passed over for indexes, because Oracle does not accept it for them. The words
    // keep this fixed order, and each carries its own trailing blank before the number.
    for (const auto& [word, f] : {std::pair{"pctfree ", "PCT_FREE"}, {"pctused ", "PCT_USED"}, {"initrans ", "INI_TRANS"}, {"maxtrans ", "MAX_TRANS"}})
        if ((partition || qstrcmp(f, "PCT_USED") != 0) && changed(f)) p.Attributes << QLatin1String(word) + number(f);
    const char* min = partition ? "MIN_EXTENT" : "MIN_EXTENTS";
    const char* max = partition ? "MAX_EXTENT" : "MAX_EXTENTS";
    if (changed("INITIAL_EXTENT")) p.Extents << QStringLiteral("initial ") + bytes("INITIAL_EXTENT");
    if (changed(min)) p.Extents << QStringLiteral("minextents ") + number(min);
    if (changed("NEXT_EXTENT")) p.Storage << QStringLiteral("next ") + bytes("NEXT_EXTENT");
    // The number that stands for no limit is written as the word unlimited; other values are
    // written as they are.
    if (changed(max))
        p.Storage << QStringLiteral("maxextents ")
                         + (field(row, max)->AsLargeInt() == TFrmStorageParameters::UnlimitedExtents ? QStringLiteral("unlimited") : number(max));
    if (changed("PCT_INCREASE")) p.Storage << QStringLiteral("pctincrease ") + number("PCT_INCREASE");
    return p;
}

// Gives, for example, "storage (maxextents unlimited pctincrease 0)". With no words it gives an
// empty string rather than empty parentheses, so callers can append the result without testing it.
QString StorageClause(const QStringList& words)
{
    return words.isEmpty() ? QString() : QStringLiteral("storage (") + words.join(u' ') + u')';
}

} // namespace

// Adds a headed group of statements to the end of the script memo. An empty list leaves the memo
// untouched, header included, which matters because IsChangedForm takes any visible text in the
// memo as a change.
void TFrmEditorTable::AppendBlock(const char* Header, const QStringList& Statements)
{
    if (Statements.isEmpty()) return;
    const QString before = SMSQLWin->Text();
    QStringList lines;
    // The empty string at the end makes the joined block finish with a line break. The next block
    // puts one more in front of itself, and the two together show as a blank line between blocks.
    lines << QLatin1String(Header) << Statements << QString();
    SMSQLWin->SetText(before + (before.isEmpty() ? QString() : QStringLiteral("\n")) + lines.join(u'\n'));
}

// The default of the column MT_Columns stands on, as it follows the word default: "on null " comes
// first if the column has that option. A text that IsCurr accepts is written unchanged; another is
// quoted according to the column's type.
QString TFrmEditorTable::ColumnDefault() const
{
    const QString def = F(MT_Columns, "DATA_DEFAULT");
    return (F(MT_Columns, "DEFAULT_ON_NULL") == QLatin1String("YES") ? QStringLiteral("on null ") : QString())
           + (UFunc::IsCurr(def) ? def : UFunc::QuotedStrTableDefault(def, F(MT_Columns, "Type")));
}

// A loaded column survives if some form row still carries its loaded name in OLD_NAME, so a
// renamed column is not dropped. If the user deletes column A and adds a new A, the new row has no
// OLD_NAME: the loaded one is dropped here and the new one added later.
void TFrmEditorTable::DropColumns()
{
    QSet<QString> kept;
    for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next())
        if (!F(MT_Columns, "OLD_NAME").isEmpty()) kept.insert(NameKey(F(MT_Columns, "OLD_NAME")));
    QStringList drops;
    for (MT_Columns1->First(); !MT_Columns1->Eof(); MT_Columns1->Next())
        if (!kept.contains(NameKey(F(MT_Columns1, "COLUMN_NAME"))))
            drops << QStringLiteral("alter table ") + FullObjectName() + QStringLiteral(" drop column ") + F(MT_Columns1, "COLUMN_NAME") + Term();
    AppendBlock("-- Drop columns", drops);
}

// Walks the form's columns once and sorts the statements into four lists, which are written as
// separate blocks at the end. The walk cannot write directly, since one column may need a rename,
// several modifies and a comment, and these belong to different blocks.
void TFrmEditorTable::Columns_Add_Modify_Comments()
{
    const QString T = FullObjectName(), term = Term();
    // The snapshot rows by the names they were loaded with, looked up once.
    QHash<QString, int> loaded;
    for (MT_Columns1->First(); !MT_Columns1->Eof(); MT_Columns1->Next()) loaded.insert(NameKey(F(MT_Columns1, "OLD_NAME")), MT_Columns1->RecNo());
    QStringList renames, modifies, adds, comments;
    for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next()) {
        const QString name = F(MT_Columns, "COLUMN_NAME"), old = F(MT_Columns, "OLD_NAME");
        const QString column = UFunc::AnsiLowerCaseForObjNameIgnoreCase(name);
        const bool virtualColumn = F(MT_Columns, "VIRTUAL_COLUMN") == QLatin1String("YES");
        // The names are compared in identifier form, so changing id to ID renames nothing, while
        // changing id to "Id" does. The old name is used here alone; the modify and comment
        // statements use the new one.
        if (!old.isEmpty() && NameKey(old) != NameKey(name))
            renames << QStringLiteral("alter table ") + T + QStringLiteral(" rename column ") + UFunc::AnsiLowerCaseForObjNameIgnoreCase(old)
                           + QStringLiteral(" to ") + column + term;
        const bool exists = !old.isEmpty() && loaded.contains(NameKey(old));
        // A column without a snapshot row is written whole in a single add, with its type, default
        // and not null. Its comment needs a statement of its own, and the comparisons below are
        // skipped because there is nothing to compare with.
        if (!exists) {
            QString line = QStringLiteral("alter table ") + T + QStringLiteral(" add ") + column;
            const QString def = F(MT_Columns, "DATA_DEFAULT"), type = F(MT_Columns, "Type");
            // With a default text there are two forms. An ordinary column gives "add qty number
            // default 0"; a virtual one gives "add total number as (a + b) virtual", where the
            // type may be left out because the server can derive it from the expression.
            if (def.isEmpty()) line += u' ' + type;
            else if (!virtualColumn) line += u' ' + type + QStringLiteral(" default ") + ColumnDefault();
            else line += (type.isEmpty() ? QString() : u' ' + type) + QStringLiteral(" as (") + def + QStringLiteral(") virtual");
            if (F(MT_Columns, "NULLABLE") == QLatin1String("N")) line += QStringLiteral(" not null");
            adds << line + term;
            if (!F(MT_Columns, "COMMENTS").isEmpty())
                comments << QStringLiteral("comment on column ") + T + u'.' + name << QStringLiteral("  is ") + Literal(F(MT_Columns, "COMMENTS")) + term;
            continue;
        }
        // Puts the snapshot on this column's loaded row. The comparisons below read MT_Columns1 at
        // its cursor, so this has to come before them.
        MT_Columns1->SetRecNo(loaded.value(NameKey(old)));
        // A comment that was cleared is a change too: it is written as an empty literal, which is
        // how Oracle removes a column's comment.
        if (F(MT_Columns1, "COMMENTS") != F(MT_Columns, "COMMENTS"))
            comments << QStringLiteral("comment on column ") + T + u'.' + name << QStringLiteral("  is ") + Literal(F(MT_Columns, "COMMENTS")) + term;
        const QString modify = QStringLiteral("alter table ") + T + QStringLiteral(" modify ") + name;
        // Each changed property gets a modify statement of its own. The type of a virtual column
        // is not written, as its definition is the expression handled below.
        if (TypeKey(F(MT_Columns1, "Type")) != TypeKey(F(MT_Columns, "Type")) && !virtualColumn)
            modifies << modify + u' ' + F(MT_Columns, "Type") + term;
        // Both values go through Truth, so different spellings of yes do not count as a change.
        // Going from nullable to mandatory gives "modify qty not null", the other way "modify qty
        // null".
        if (Truth(F(MT_Columns1, "NULLABLE")) != Truth(F(MT_Columns, "NULLABLE")))
            modifies << modify + (Truth(F(MT_Columns, "NULLABLE")) ? QString() : QStringLiteral(" not")) + QStringLiteral(" null") + term;
        // Oracle has no clause that removes a default, so an emptied one is written as "default
        // null". Turning the on null option on or off also rewrites the default, even if its text
        // is unchanged.
        if (F(MT_Columns1, "DATA_DEFAULT") != F(MT_Columns, "DATA_DEFAULT") || F(MT_Columns1, "DEFAULT_ON_NULL") != F(MT_Columns, "DEFAULT_ON_NULL")) {
            // A virtual column's expression is its definition, not a default.
            if (virtualColumn) modifies << modify + QStringLiteral(" as (") + F(MT_Columns, "DATA_DEFAULT") + u')' + term;
            else
                modifies << modify + QStringLiteral(" default ")
                                + (F(MT_Columns, "DATA_DEFAULT").isEmpty() ? QStringLiteral("null") : ColumnDefault()) + term;
        }
    }
    // The renames must stand first, because the modify and comment statements already name the
    // columns by their new names. The comments stand last, because some of them belong to columns
    // that the add block creates.
    AppendBlock("-- Rename columns", renames);
    AppendBlock("-- Modify columns", modifies);
    AppendBlock("-- Add columns", adds);
    AppendBlock("-- Add comments to the columns", comments);
}

namespace {

// A box's number against the table row's, both as 64-bit numbers (a float's text may be in
// exponent form).
bool SameNumber(const QString& text, db::TField* field)
{
    // A null field equals no number, so a value typed where none was loaded is written. Callers
    // test for an empty box before they come here, which keeps an empty box from being read as a
    // number.
    return !field->IsNull() && TFrmEditorTable::StrToBytes(text, 0) == qint64(field->AsFloat());
}

} // namespace

// Builds up to two statements, one for the storage clause and one for the other attributes. Each
// control is compared with the loaded row of MTTableInfo and writes a line only if it differs.
// Without a loaded row there is nothing to compare with, so nothing is written.
void TFrmEditorTable::ModifyAttributes()
{
    if (!MTTableInfo->Active() || MTTableInfo->IsEmpty()) return;
    MTTableInfo->First();
    const auto field = [this](const char* f) { return MTTableInfo->FieldByName(QLatin1String(f)); };
    const auto text = [&](const char* f) { return field(f)->AsString(); };
    const QString header = QStringLiteral("-- Alter table\nalter table ") + FullObjectName();
    QStringList storage;
    // The box and its unit are turned into bytes before comparing, so the same size shown in
    // another unit is no change: 64 kilobytes equal a loaded 65536. An empty box means leave as it
    // is, not reset.
    if (!ENextExtent->text().isEmpty()
        && (field("NEXT_EXTENT")->IsNull() || StrToBytes(ENextExtent->text(), CBNextExtentSize->currentIndex()) != qint64(field("NEXT_EXTENT")->AsFloat())))
        storage << QStringLiteral("    next ") + GetExtendWord(ENextExtent->text(), CBNextExtentSize->currentIndex());
    if (!EPctIncrease->text().isEmpty() && !SameNumber(EPctIncrease->text(), field("PCT_INCREASE")))
        storage << QStringLiteral("    pctincrease ") + EPctIncrease->text();
    // The loaded value 2147483645 is taken as already unlimited, so a ticked box writes nothing
    // then. With the box cleared, the number beside it is compared like the other numbers, and an
    // empty one is left alone.
    if (CBMaxExtentUnlimited->isChecked() && text("MAX_EXTENTS") != QLatin1String("2147483645"))
        storage << QStringLiteral("    maxextents unlimited");
    else if (!CBMaxExtentUnlimited->isChecked() && !EMaxExtent->text().isEmpty() && !SameNumber(EMaxExtent->text(), field("MAX_EXTENTS")))
        storage << QStringLiteral("    maxextents ") + EMaxExtent->text();
    // A setting that was loaded empty writes nothing, whatever the combo box shows. Otherwise any
    // other choice is a change, regardless of case, and goes into the storage clause in upper
    // case.
    for (const auto& [word, box, f] : {std::tuple{"    buffer_pool ", CBBufferPool, "BUFFER_POOL"}, {"    flash_cache ", CBFlashCache, "FLASH_CACHE"},
                                       {"    cell_flash_cache ", CBCellFlashCache, "CELL_FLASH_CACHE"}})
        if (!text(f).isEmpty() && text(f).compare(box->currentText(), Qt::CaseInsensitive) != 0)
            storage << QLatin1String(word) + box->currentText().toUpper();
    const QString term = Term();
    const QString before = SMSQLWin->Text();
    QString out = before;
    // The text is collected in a local string and handed to the memo once at the end. The line
    // break in front is left out when the memo is still empty, so the script does not begin with a
    // blank line.
    if (!storage.isEmpty())
        out += (out.isEmpty() ? QString() : QStringLiteral("\n")) + header + QStringLiteral("\n  storage\n  (\n") + storage.join(u'\n')
               + QStringLiteral("\n  )") + term;
    QStringList attributes;
    for (const auto& [word, edit, f] : {std::tuple{"  pctfree ", EPctFree, "PCT_FREE"}, {"  pctused ", EPctUsed, "PCT_USED"},
                                        {"  initrans ", EInitialTrans, "INI_TRANS"}, {"  maxtrans ", EMaxTrans, "MAX_TRANS"}})
        if (!edit->text().isEmpty() && !SameNumber(edit->text(), field(f))) attributes << QLatin1String(word) + edit->text();
    // NONE counts as logged here, so a ticked box writes nothing for YES or NONE, and a cleared
    // box writes nologging for either.
    const bool logged = text("LOGGING") == QLatin1String("YES") || text("LOGGING") == QLatin1String("NONE");
    if (CBLogging->isChecked() && !logged) attributes << QStringLiteral("  logging");
    else if (!CBLogging->isChecked() && logged) attributes << QStringLiteral("  nologging");
    // Asks whether the box itself is enabled, not whether it can be used at the moment: a disabled
    // page or form around it does not suppress the compression clause. If the box itself is
    // disabled, compression is left as it is.
    if (CBCompress->isEnabledTo(CBCompress->parentWidget())) {
        // From release 12 the dictionary calls OLTP compression ADVANCED.
        const QString loadedFor = text("COMPRESS_FOR") == QLatin1String("ADVANCED") ? QStringLiteral("OLTP") : text("COMPRESS_FOR");
        const bool disabled = text("COMPRESSION").trimmed() == QLatin1String("DISABLED");
        // A change of kind is written even if the table was already compressed. A loaded ADVANCED
        // has been turned into OLTP above, so it matches that choice in the list and is not
        // written again.
        if (CBCompress->isChecked() && (disabled || loadedFor.compare(CBoxCompress->currentText(), Qt::CaseInsensitive) != 0)) {
            // The place in the list decides the wording: the first entry or no selection gives
            // plain compress, the second gives compress basic, and later ones give their text, as
            // in "compress for OLTP". Reordering the combo box's entries would change the
            // statements.
            const int k = CBoxCompress->currentIndex();
            attributes << (k <= 0 ? QStringLiteral("compress") : k == 1 ? QStringLiteral("compress basic")
                                                                         : QStringLiteral("compress for ") + CBoxCompress->currentText().toUpper());
        } else if (!CBCompress->isChecked() && !disabled) {
            attributes << QStringLiteral("  nocompress");
        }
    }
    // The dictionary pads this value with blanks on the left, so it is trimmed before it is
    // compared with Y. DEGREE and INSTANCES below are trimmed for the same reason.
    if (CBCache->isChecked() && text("CACHE").trimmed() != QLatin1String("Y")) attributes << QStringLiteral("  cache");
    else if (!CBCache->isChecked() && text("CACHE").trimmed() == QLatin1String("Y")) attributes << QStringLiteral("  nocache");
    if (!text("RESULT_CACHE").isEmpty() && text("RESULT_CACHE").compare(CBResultCache->currentText(), Qt::CaseInsensitive) != 0)
        attributes << QStringLiteral("  result_cache (mode ") + CBResultCache->currentText().toUpper() + u')';
    if (CBReadOnly->isChecked() && text("READ_ONLY") != QLatin1String("YES")) attributes << QStringLiteral("  read only");
    else if (!CBReadOnly->isChecked() && text("READ_ONLY") == QLatin1String("YES")) attributes << QStringLiteral("  read write");
    if (CBMonitoring->isChecked() && text("MONITORING") != QLatin1String("YES")) attributes << QStringLiteral("  monitoring");
    else if (!CBMonitoring->isChecked() && text("MONITORING") == QLatin1String("YES")) attributes << QStringLiteral("  nomonitoring");
    if (CBEnableRowMovement->isChecked() && text("ROW_MOVEMENT") == QLatin1String("DISABLED")) attributes << QStringLiteral("  enable row movement");
    else if (!CBEnableRowMovement->isChecked() && text("ROW_MOVEMENT") != QLatin1String("DISABLED"))
        attributes << QStringLiteral("  disable row movement");
    const QString degree = text("DEGREE").trimmed(), instances = text("INSTANCES").trimmed();
    // Either number differing rewrites the whole clause, because degree and instances are set
    // together. The parentheses are written only if at least one box is filled; with both empty
    // the bare word parallel leaves the choice to the server.
    if (CBParallel->isChecked() && (degree != EDegree->text() || instances != EInstances->text())) {
        attributes << QStringLiteral("  parallel");
        if (!EDegree->text().isEmpty() || !EInstances->text().isEmpty()) {
            attributes << QStringLiteral("  (");
            if (!EDegree->text().isEmpty()) attributes << QStringLiteral("    degree ") + EDegree->text();
            if (!EInstances->text().isEmpty()) attributes << QStringLiteral("    instances ") + EInstances->text();
            attributes << QStringLiteral("  )");
        }
    } else if (!CBParallel->isChecked() && !text("DEGREE").isEmpty() && (degree != QLatin1String("1") || instances != QLatin1String("1"))) {
        attributes << QStringLiteral("  noparallel");
    }
    if (!attributes.isEmpty())
        out += (out.isEmpty() ? QString() : QStringLiteral("\n")) + header + u'\n' + attributes.join(u'\n') + term + QStringLiteral("\n");
    // The memo is set only if something was added, so a form without attribute changes leaves its
    // text alone.
    if (out != before) SMSQLWin->SetText(out);
}

namespace {

// A grantee row's values as they lie in its packed block: the grantee and its seven privileges.
constexpr int kPrivilegeCells = 8;
// The order has to match the order of the fields in both privilege tables, since cells are
// addressed by these positions. The names after the first also serve as SQL keywords once in lower
// case, so renaming a field here would change the statements.
constexpr const char* kPrivilegeFields[kPrivilegeCells] = {"GRANTEE", "Select", "Insert", "Update", "Delete", "References", "Alter", "Index"};

} // namespace

// Turns the differences between the form's grantees and the loaded ones into grant and revoke
// statements. Rows are paired first; then each of the seven privilege cells is compared with its
// counterpart. Loaded rows that found no partner are those the user removed.
void TFrmEditorTable::Add_Modify_Drop_Privileges()
{
    const QString Q = ObjectOwner + u'.' + ObjectName, term = Term();
    // A cell holds empty for no privilege, GRANTABLE for one with the grant option, and another
    // text for a plain grant. That is why the value is passed along with the privilege's name.
    const auto grant = [&](const QString& what, const QString& grantee, const QString& value) {
        return QStringLiteral("grant ") + what + QStringLiteral(" on ") + Q + QStringLiteral(" to ") + grantee
               + (value == QLatin1String("GRANTABLE") ? QStringLiteral(" with grant option") : QString()) + term;
    };
    const auto revoke = [&](const QString& what, const QString& grantee) {
        return QStringLiteral("revoke ") + what + QStringLiteral(" on ") + Q + QStringLiteral(" from ") + grantee + term;
    };
    // Every close and refresh compares thousands of grantees: one pass over both tables' packed
    // rows, a row paired with the snapshot's row at its place while the grantees agree there
    // (the load's order), else by name; texts are made only for what changed.
    db::TMemTableEh* const rows = MT_Privileges;
    db::TMemTableEh* const twins = MT_Privileges1;
    // The packed rows are read directly, past the current record, so an edit in progress has to be
    // finished first or its values could be missed.
    for (db::TMemTableEh* t : {rows, twins}) t->CheckBrowseMode();
    std::array<const db::TField*, kPrivilegeCells> fields{}, twinFields{};
    for (int k = 0; k < kPrivilegeCells; ++k) {
        fields[size_t(k)] = rows->FieldByName(QLatin1String(kPrivilegeFields[k]));
        twinFields[size_t(k)] = twins->FieldByName(QLatin1String(kPrivilegeFields[k]));
        // The cells are read by the fields' places, which the tables' one definition gives.
        Q_ASSERT(fields[size_t(k)]->Index() == k && twinFields[size_t(k)]->Index() == k);
    }
    const int count = rows->ViewRowCount(), twinCount = twins->ViewRowCount();
    // One flag for each loaded row, set when a form row is paired with it. The rows left at 0 are
    // revoked in full further down.
    std::vector<char> matched(size_t(twinCount), 0);
    QHash<QString, int> byName;
    // The name index is built on the first miss only. While both tables list the same grantees in
    // the same order it is not needed, and the whole comparison runs without making a text for
    // each name.
    const auto twinByName = [&](const QString& key) {
        if (byName.isEmpty())
            for (int r = 0; r < twinCount; ++r) {
                db::TCellView c[1];
                twins->RowCells(r, c, 1);
                byName.insert(NameKey(UTableParts::CellText(twins, r, twinFields[0], c[0])), r);
            }
        return byName.value(key, -1);
    };
    QStringList changes;
    db::TCellView now[kPrivilegeCells], was[kPrivilegeCells];
    for (int r = 0; r < count; ++r) {
        rows->RowCells(r, now, kPrivilegeCells);
        int twin = -1;
        // With A, B, C loaded and A, C in the form, row 0 pairs with A by place. Row 1 finds B
        // there, so C is looked up by name and pairs with row 2. B stays unmatched and loses its
        // privileges.
        if (r < twinCount) {
            twins->RowCells(r, was, kPrivilegeCells);
            if (UTableParts::SameCell(now[0], was[0])) twin = r;
        }
        if (twin < 0) {
            twin = twinByName(NameKey(UTableParts::CellText(rows, r, fields[0], now[0])));
            // The buffer still holds the row at the same place, which was the wrong one, so it is
            // read again for the twin found by name. Without a twin its contents are stale, and
            // each use below tests twin first.
            if (twin >= 0) twins->RowCells(twin, was, kPrivilegeCells);
        }
        if (twin >= 0) matched[size_t(twin)] = 1;
        // The grantee as a statement names it, made only for a row that writes one.
        QString grantee;
        for (int k = 1; k < kPrivilegeCells; ++k) {
            // The cheap comparison of packed cells comes first and settles unchanged cells. The
            // texts are compared again afterwards, since a new grantee has no twin to compare
            // cells with: its empty privileges equal the empty text and write nothing.
            if (twin >= 0 && UTableParts::SameCell(now[k], was[k])) continue;
            const QString after = UTableParts::CellText(rows, r, fields[size_t(k)], now[k]);
            const QString before = twin >= 0 ? UTableParts::CellText(twins, twin, twinFields[size_t(k)], was[k]) : QString();
            if (after == before) continue;
            if (grantee.isEmpty()) grantee = UFunc::GetEngName(UTableParts::CellText(rows, r, fields[0], now[0]));
            const QString what = QString::fromLatin1(kPrivilegeFields[k]).toLower();
            // An emptied cell is revoked. A plain grant raised to GRANTABLE needs just another
            // grant, which adds the option; lowering GRANTABLE to a plain grant takes the revoke
            // and grant pair.
            if (after.isEmpty()) {
                changes << revoke(what, grantee);
            } else if (before == QLatin1String("GRANTABLE")) {
                // Oracle takes no grant option back alone: revoked and granted again.
                changes << QStringLiteral("-- The revoke also takes back what ") + grantee + QStringLiteral(" granted of ") + what
                               + QStringLiteral(" with the grant option")
                        << revoke(what, grantee) << grant(what, grantee, after);
            } else {
                changes << grant(what, grantee, after);
            }
        }
    }
    // The grantees the form no longer lists lose everything, before the other changes.
    QStringList statements;
    for (int r = 0; r < twinCount; ++r) {
        if (matched[size_t(r)]) continue;
        twins->RowCells(r, was, kPrivilegeCells);
        const QString name = UTableParts::CellText(twins, r, twinFields[0], was[0]);
        for (int k = 1; k < kPrivilegeCells; ++k)
            if (!UTableParts::EmptyCell(was[k])) statements << revoke(QString::fromLatin1(kPrivilegeFields[k]).toLower(), UFunc::GetEngName(name));
    }
    statements << changes;
    if (statements.isEmpty()) return;
    const QString before = SMSQLWin->Text();
    // The block starts with an empty line and ends right after the last terminator. That is why it
    // is put together here and not by AppendBlock; the next block's own leading line break starts
    // it on a new line.
    QStringList lines{QString(), QStringLiteral("-- Grant/Revoke object privileges")};
    lines << statements;
    SMSQLWin->SetText(before + (before.isEmpty() ? QString() : QStringLiteral("\n")) + lines.join(u'\n'));
}

// Checks carry no loaded name of their own, so they are paired by the current name. A check the
// user renamed is therefore dropped here under its old name and added by Checks_Add_Modify under
// the new one.
void TFrmEditorTable::DropChecks()
{
    QSet<QString> kept;
    for (MT_Checks->First(); !MT_Checks->Eof(); MT_Checks->Next()) kept.insert(NameKey(F(MT_Checks, "CONSTRAINT_NAME")));
    QStringList drops;
    for (MT_Checks1->First(); !MT_Checks1->Eof(); MT_Checks1->Next())
        if (!kept.contains(NameKey(F(MT_Checks1, "CONSTRAINT_NAME"))))
            drops << QStringLiteral("alter table ") + ObjectOwner + u'.' + ObjectName + QStringLiteral(" drop constraint ")
                         + UFunc::AnsiUpperCaseForObjNameIgnoreCase(F(MT_Checks1, "CONSTRAINT_NAME")) + Term();
    AppendBlock("-- Drop check constraints ", drops);
}

// Each check of the form ends in one of four ways: it is added as new, dropped and added again
// because its definition changed, merely enabled or disabled, or left alone. MT_Checks stays on
// the row in hand, which the add helper reads.
void TFrmEditorTable::Checks_Add_Modify()
{
    const QString T = FullObjectName(), term = Term();
    QHash<QString, int> loaded;
    for (MT_Checks1->First(); !MT_Checks1->Eof(); MT_Checks1->Next()) loaded.insert(NameKey(F(MT_Checks1, "CONSTRAINT_NAME")), MT_Checks1->RecNo());
    // A check's add statement; the parts on lines of their own, as the memo shows them.
    const auto add = [&](bool disableOnItsLine) {
        const QString name = F(MT_Checks, "CONSTRAINT_NAME");
        QString s = QStringLiteral("alter table ") + T;
        // A name the server made up is not repeated, so that the server gives a new one. Both
        // conditions are needed: if the user replaced a generated name with one of their own, it
        // no longer starts with SYS_ and is written out.
        if (F(MT_Checks, "GENERATED") == QLatin1String("GENERATED NAME") && name.left(4).toUpper() == QLatin1String("SYS_"))
            s += QStringLiteral("\n  add check (") + F(MT_Checks, "SEARCH_CONDITION") + u')';
        else
            s += QStringLiteral("\n  add constraint ") + UFunc::AnsiLowerCaseForObjNameIgnoreCase(name) + QStringLiteral("\n  check (")
                 + F(MT_Checks, "SEARCH_CONDITION") + u')';
        if (F(MT_Checks, "DEFERRABLE") == QLatin1String("DEFERRABLE")) s += QStringLiteral("\n  deferrable");
        if (F(MT_Checks, "DEFERRED") == QLatin1String("DEFERRED")) s += QStringLiteral(" initially deferred");
        // The argument affects the layout only: disable stands on its own line in a modified check
        // and at the end of the last line in a new one.
        if (F(MT_Checks, "STATUS") == QLatin1String("DISABLED")) s += disableOnItsLine ? QStringLiteral("\n  disable") : QStringLiteral(" disable");
        return s + term;
    };
    QStringList modifies, adds, states;
    for (MT_Checks->First(); !MT_Checks->Eof(); MT_Checks->Next()) {
        const QString name = F(MT_Checks, "CONSTRAINT_NAME");
        if (!loaded.contains(NameKey(name))) {
            adds << add(false);
            continue;
        }
        MT_Checks1->SetRecNo(loaded.value(NameKey(name)));
        // The condition is compared as exact text, so a difference in spacing or case already
        // counts as a changed check. Its contents may include string literals, where case matters.
        const bool same = F(MT_Checks1, "SEARCH_CONDITION") == F(MT_Checks, "SEARCH_CONDITION")
                          && F(MT_Checks1, "DEFERRABLE") == F(MT_Checks, "DEFERRABLE") && F(MT_Checks1, "DEFERRED") == F(MT_Checks, "DEFERRED");
        if (same) {
            if (F(MT_Checks1, "STATUS") != F(MT_Checks, "STATUS"))
                states << QStringLiteral("alter table ") + T + u'\n'
                              + (F(MT_Checks, "STATUS") == QLatin1String("DISABLED") ? QStringLiteral("  disable") : QStringLiteral("  enable"))
                              + QStringLiteral(" constraint ") + name + term;
            continue;
        }
        // Oracle cannot change the condition of an existing check, so it is dropped and added
        // again. The pair stays together in one list to keep the drop in front of its add. The add
        // also carries the status, so no enable or disable follows.
        modifies << QStringLiteral("alter table ") + T + QStringLiteral(" drop constraint ") + UFunc::AnsiUpperCaseForObjNameIgnoreCase(name) + term
                 << add(true);
    }
    AppendBlock("-- Modify checks", modifies);
    AppendBlock("-- Add checks", adds);
    AppendBlock("-- Enable/Disable check constraints ", states);
}

// Indexes are paired by OLD_NAME, so a renamed index counts as kept and is left to ModifyIndexes.
// The drop uses the owner and name of the snapshot row, by which the server still knows the index.
void TFrmEditorTable::DropIndexes()
{
    QSet<QString> kept;
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
        if (!F(MT_Indexes, "OLD_NAME").isEmpty()) kept.insert(NameKey(F(MT_Indexes, "OLD_NAME")));
    QStringList drops;
    for (MT_Indexes1->First(); !MT_Indexes1->Eof(); MT_Indexes1->Next())
        if (!kept.contains(NameKey(F(MT_Indexes1, "OLD_NAME"))))
            drops << QStringLiteral("drop index ") + UFunc::GetEngOwnNameIgnoreCase(F(MT_Indexes1, "OWNER"), F(MT_Indexes1, "INDEX_NAME")) + Term();
    AppendBlock("-- Drop indexes", drops);
}

void TFrmEditorTable::AddIndexes()
{
    QSet<QString> loaded;
    for (MT_Indexes1->First(); !MT_Indexes1->Eof(); MT_Indexes1->Next()) loaded.insert(NameKey(F(MT_Indexes1, "OLD_NAME")));
    QStringList adds;
    // GetAddIndexScript takes no argument and describes the row MT_Indexes stands on, so it is
    // called inside the walk. An index for which it returns an empty text is passed over.
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
        if (F(MT_Indexes, "OLD_NAME").isEmpty() || !loaded.contains(NameKey(F(MT_Indexes, "OLD_NAME"))))
            if (const QString statement = GetAddIndexScript(); !statement.isEmpty()) adds << statement;
    AppendBlock("-- Add indexes", adds);
}

// Walks the loaded indexes and moves the form's table to the partner of each. Loaded indexes
// without a partner belong to DropIndexes, and form rows without a loaded one to AddIndexes, so
// each index is handled by one of the three.
void TFrmEditorTable::ModifyIndexes()
{
    const QString term = Term();
    QHash<QString, int> current;
    for (MT_Indexes->First(); !MT_Indexes->Eof(); MT_Indexes->Next())
        if (!F(MT_Indexes, "OLD_NAME").isEmpty()) current.insert(NameKey(F(MT_Indexes, "OLD_NAME")), MT_Indexes->RecNo());
    QStringList statements;
    for (MT_Indexes1->First(); !MT_Indexes1->Eof(); MT_Indexes1->Next()) {
        const auto at = current.find(NameKey(F(MT_Indexes1, "OLD_NAME")));
        if (at == current.end()) continue;
        MT_Indexes->SetRecNo(at.value());
        const QString loadedName = UFunc::GetEngOwnNameIgnoreCase(F(MT_Indexes1, "OWNER"), F(MT_Indexes1, "INDEX_NAME"));
        // Owner, type, columns and partitioning cannot be altered on an existing index, so a
        // difference in any of them means drop and create. The create statement already holds the
        // new name and storage, which is why the finer comparisons are skipped then.
        const bool sameStructure = NameKey(F(MT_Indexes1, "OWNER")) == NameKey(F(MT_Indexes, "OWNER")) && F(MT_Indexes1, "Type") == F(MT_Indexes, "Type")
                                   && F(MT_Indexes1, "COLUMNS").toUpper() == F(MT_Indexes, "COLUMNS").toUpper()
                                   && F(MT_Indexes1, "PARTITIONED") == F(MT_Indexes, "PARTITIONED");
        if (!sameStructure) {
            statements << QStringLiteral("drop index ") + loadedName + term << GetAddIndexScript();
            continue;
        }
        if (NameKey(F(MT_Indexes, "INDEX_NAME")) != NameKey(F(MT_Indexes, "OLD_NAME")))
            statements << QStringLiteral("alter index ") + loadedName + QStringLiteral(" rename to ") + UFunc::GetEngNameIgnoreCase(F(MT_Indexes, "INDEX_NAME")) + term;
        // Taken from the form after the rename has been written, so the statements that follow
        // address the index by its new name. They must stay behind the rename in the list.
        const QString name = UFunc::GetEngOwnNameIgnoreCase(F(MT_Indexes, "OWNER"), F(MT_Indexes, "INDEX_NAME"));
        // Enabled compression with prefix length 2 gives "rebuild compress 2". Without a length
        // the trailing blank is trimmed and the server picks the prefix length.
        if (F(MT_Indexes1, "COMPRESSION") != F(MT_Indexes, "COMPRESSION") || F(MT_Indexes1, "PREFIX_LENGTH") != F(MT_Indexes, "PREFIX_LENGTH"))
            statements << QStringLiteral("alter index ") + name + QStringLiteral(" rebuild ")
                              + (F(MT_Indexes, "COMPRESSION") == QLatin1String("ENABLED")
                                     ? (QStringLiteral("compress ") + F(MT_Indexes, "PREFIX_LENGTH")).trimmed()
                                     : QStringLiteral("nocompress"))
                              + term;
        // A new tablespace is taken by a rebuild, not left out.
        if (F(MT_Indexes1, "TABLESPACE_NAME") != F(MT_Indexes, "TABLESPACE_NAME") && !F(MT_Indexes, "TABLESPACE_NAME").isEmpty())
            statements << QStringLiteral("alter index ") + name + QStringLiteral(" rebuild tablespace ") + F(MT_Indexes, "TABLESPACE_NAME") + term;
        // So is the rest of its storage.
        const TPhysicalChanges p = PhysicalChanges(MT_Indexes, MT_Indexes1, false);
        // A rebuild accepts the extents together with the other storage values, so both lists go
        // into one storage clause. Any of the parts may be empty, and simplified reduces the
        // double blanks that leaves to one.
        if (!p.Attributes.isEmpty() || !p.Extents.isEmpty() || !p.Storage.isEmpty())
            statements << (QStringLiteral("alter index ") + name + QStringLiteral(" rebuild ") + p.Attributes.join(u' ') + u' '
                           + StorageClause(p.Extents + p.Storage)).simplified() + term;
    }
    AppendBlock("-- Modify indexes", statements);
}

void TFrmEditorTable::DropTriggers()
{
    QSet<QString> kept;
    for (MT_Triggers->First(); !MT_Triggers->Eof(); MT_Triggers->Next()) kept.insert(NameKey(F(MT_Triggers, "TRIGGER_NAME")));
    QStringList drops;
    for (MT_Triggers1->First(); !MT_Triggers1->Eof(); MT_Triggers1->Next())
        if (!kept.contains(NameKey(F(MT_Triggers1, "TRIGGER_NAME"))))
            drops << QStringLiteral("drop trigger ") + UFunc::GetEngOwnNameIgnoreCase(F(MT_Triggers1, "OWNER"), F(MT_Triggers1, "TRIGGER_NAME")) + Term();
    AppendBlock("-- Drop triggers", drops);
}

// Writes enable or disable for triggers that exist on both sides with a different status. They are
// paired by owner and name, since the same trigger name may occur in two schemas.
void TFrmEditorTable::ModifyTriggers()
{
    QHash<QString, QString> loaded;
    for (MT_Triggers1->First(); !MT_Triggers1->Eof(); MT_Triggers1->Next())
        loaded.insert(NameKey(F(MT_Triggers1, "OWNER")) + u'.' + NameKey(F(MT_Triggers1, "TRIGGER_NAME")), F(MT_Triggers1, "STATUS"));
    QStringList changes;
    for (MT_Triggers->First(); !MT_Triggers->Eof(); MT_Triggers->Next()) {
        const QString key = NameKey(F(MT_Triggers, "OWNER")) + u'.' + NameKey(F(MT_Triggers, "TRIGGER_NAME")), status = F(MT_Triggers, "STATUS");
        // Triggers without a loaded partner are not handled here. An empty status is skipped as
        // well, as no verb could be formed from it below.
        if (!loaded.contains(key) || loaded.value(key) == status || status.isEmpty()) continue;
        // The verb is the status without its last letter: ENABLED becomes enable and DISABLED
        // becomes disable.
        changes << QStringLiteral("alter trigger ")
                       + UObjectsOperations::GetFullVariantObjName(F(MT_Triggers, "OWNER"), F(MT_Triggers, "TRIGGER_NAME"), QString()) + u' '
                       + status.left(status.size() - 1).toLower() + Term();
    }
    AppendBlock("-- Modify triggers", changes);
}

// Collects the changed properties of an external table as clauses of one alter table statement.
// The texts are compared without regard to case. A table of another organization is left alone.
void TFrmEditorTable::ModifyExternalTabProperties()
{
    if (!MTTableInfo->Active() || !RBOrganizationExternal->isChecked()) return;
    const bool loaded = MTExternal->Active() && !MTExternal->IsEmpty();
    if (loaded) MTExternal->First();
    // If no external properties were loaded, each of them reads as empty, so whatever the form has
    // filled in counts as changed and is written.
    const auto ext = [&](const char* f) { return loaded ? F(MTExternal, f) : QString(); };
    const auto trimmedRight = [](QString t) {
        while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
        return t;
    };
    QStringList clauses;
    const QString directory = trimmedRight(CBExternalDefaultDirectory->currentText());
    if (!directory.isEmpty() && directory.compare(ext("DEFAULT_DIRECTORY_NAME"), Qt::CaseInsensitive) != 0)
        clauses << QStringLiteral("  default directory ") + CBExternalDefaultDirectory->currentText();
    const QString parameters = MemoExternalAccessParameters->toPlainText();
    // Blanks around the whole text are ignored in the comparison, and cleared parameters write
    // nothing. A change writes the complete block again, each line trimmed and given the same
    // indent.
    if (!trimmedRight(parameters).isEmpty() && parameters.trimmed().compare(ext("ACCESS_PARAMETERS").trimmed(), Qt::CaseInsensitive) != 0) {
        clauses << QStringLiteral("  access parameters") << QStringLiteral("  (");
        for (const QString& l : parameters.split(u'\n')) clauses << QStringLiteral("    ") + l.trimmed();
        clauses << QStringLiteral("  )");
    }
    if (!MT_ExternalLoc->IsEmpty()) {
        // A different number of files is a change in itself. With equal numbers the rows are
        // compared in step below, so putting the same files in another order is also a change.
        bool changed = MT_ExternalLoc1->IsEmpty() || MT_ExternalLoc->RecordCount() != MT_ExternalLoc1->RecordCount();
        QStringList items;
        for (MT_ExternalLoc->First(), MT_ExternalLoc1->First(); !MT_ExternalLoc->Eof(); MT_ExternalLoc->Next()) {
            // Each row is collected, not just the changed ones, because the location clause
            // replaces the whole list. Two files give, for example, DATA_DIR:'a.csv',
            // DATA_DIR:'b.csv'.
            items << F(MT_ExternalLoc, "Directory_Name") + u':' + Literal(F(MT_ExternalLoc, "Location"));
            if (!changed && !MT_ExternalLoc1->Eof()) {
                changed = F(MT_ExternalLoc, "Directory_Name").compare(F(MT_ExternalLoc1, "Directory_Name"), Qt::CaseInsensitive) != 0
                          || F(MT_ExternalLoc, "Location").compare(F(MT_ExternalLoc1, "Location"), Qt::CaseInsensitive) != 0;
                MT_ExternalLoc1->Next();
            }
        }
        if (changed) clauses << QStringLiteral("  location (") + items.join(QStringLiteral(", ")) + u')';
    }
    if (CBExternalRejectLimitUnlimited->isChecked() && ext("REJECT_LIMIT") != QLatin1String("UNLIMITED"))
        clauses << QStringLiteral("  reject limit UNLIMITED");
    else if (!CBExternalRejectLimitUnlimited->isChecked() && !EExternalRejectLimit->text().isEmpty()
             && EExternalRejectLimit->text() != ext("REJECT_LIMIT"))
        clauses << QStringLiteral("  reject limit ") + EExternalRejectLimit->text();
    if (!CBExternalProjectColumn->currentText().isEmpty() && CBExternalProjectColumn->currentText().compare(ext("PROPERTY"), Qt::CaseInsensitive) != 0)
        clauses << QStringLiteral("  project column ") + CBExternalProjectColumn->currentText().toLower();
    if (clauses.isEmpty()) return;
    // The terminator belongs to whichever clause came last, perhaps a closing parenthesis, so this
    // must follow the last place that adds a clause. The return above guarantees that there is
    // one.
    clauses.last() += Term();
    const QString before = SMSQLWin->Text();
    QStringList lines{QStringLiteral("-- Alter table"), QStringLiteral("alter table ") + FullObjectName()};
    lines << clauses << QString();
    SMSQLWin->SetText(before + (before.isEmpty() ? QString() : QStringLiteral("\n")) + lines.join(u'\n'));
}

// The comparison is exact, so a change of case alone is written. A cleared comment gives an empty
// literal, which removes the table's comment in Oracle.
void TFrmEditorTable::ModifyTableComment()
{
    if (ETableComment->text() == FTableComment) return;
    const QString before = SMSQLWin->Text();
    const QStringList lines{QString(), QStringLiteral("-- Modify table comment"),
                            QStringLiteral("comment on table ") + FullObjectName() + QStringLiteral(" is ") + Literal(ETableComment->text()) + Term(),
                            QString()};
    SMSQLWin->SetText(before + (before.isEmpty() ? QString() : QStringLiteral("\n")) + lines.join(u'\n'));
}

void TFrmEditorTable::DropPartitions()
{
    const TDetached detached{MT_Part, MT_Subpart};
    const QString T = FullObjectName();
    QStringList drops;
    // One helper serves partitions and subpartitions, which differ only in tables, field name and
    // wording. Rows are matched by their loaded names, so a renamed partition is not dropped. The
    // drop names the loaded partition, which holds because the renames come later in the script.
    const auto drop = [&](db::TMemTableEh* rows, db::TMemTableEh* twins, const char* oldField, const char* word) {
        QSet<QString> kept;
        for (rows->First(); !rows->Eof(); rows->Next())
            if (!F(rows, oldField).isEmpty()) kept.insert(NameKey(F(rows, oldField)));
        for (twins->First(); !twins->Eof(); twins->Next())
            if (!kept.contains(NameKey(F(twins, oldField))))
                drops << EndStatement({QStringLiteral("alter table ") + T, QLatin1String(word) + UIC(F(twins, oldField))});
    };
    drop(MT_Part, MT_Part1, "OLD_PARTITION_NAME", "  drop partition ");
    drop(MT_Subpart, MT_Subpart1, "OLD_SUBPARTITION_NAME", "  drop subpartition ");
    AppendBlock("-- Drop partitions", drops);
}

// Writes the renames first and then leaves bounds, storage and tablespaces to
// ModifyPartitionBounds. That order is required: the statements written there address the
// partitions by their new names.
void TFrmEditorTable::ModifyPartitions()
{
    const TDetached detached{MT_Part, MT_Subpart};
    const QString T = FullObjectName();
    QStringList renames;
    const auto rename = [&](db::TMemTableEh* rows, db::TMemTableEh* twins, const char* nameField, const char* oldField, const char* word) {
        QHash<QString, QString> loaded;
        for (twins->First(); !twins->Eof(); twins->Next()) loaded.insert(NameKey(F(twins, nameField)), F(twins, nameField));
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString old = F(rows, oldField), name = F(rows, nameField);
            const auto at = loaded.constFind(NameKey(old));
            // New rows and rows whose partition was not loaded are not renamed, nor are names that
            // differ only in the case of unquoted letters.
            if (old.isEmpty() || at == loaded.constEnd() || NameKey(at.value()) == NameKey(name)) continue;
            renames << EndStatement({QStringLiteral("alter table ") + T, QLatin1String(word) + UIC(old) + QStringLiteral(" to ") + UIC(name)});
        }
    };
    rename(MT_Subpart, MT_Subpart1, "SUBPARTITION_NAME", "OLD_SUBPARTITION_NAME", "  rename subpartition ");
    rename(MT_Part, MT_Part1, "PARTITION_NAME", "OLD_PARTITION_NAME", "  rename partition ");
    AppendBlock("-- Rename partitions", renames);
    ModifyPartitionBounds();
}


void TFrmEditorTable::ModifyPartitionBounds()
{
    const TDetached detached{MT_Part, MT_Subpart};
    const QString T = FullObjectName();
    // Oracle keeps every row through these: a bound moves by merging a range partition with the
    // next one and splitting the result at the new bound, a list bound gains and loses values,
    // a segment moves to its new tablespace, and the indexes are kept usable on the way.
    QStringList statements;
    const auto statement = [&](const QString& clause) { statements << EndStatement({QStringLiteral("alter table ") + T, QStringLiteral("  ") + clause}); };
    // From 1, 2 to 2, 3 this writes add values (3) and then drop values (1). Adding first matters
    // when the whole list is exchanged, as from 1 to 2: Oracle does not let a partition lose all
    // of its values.
    const auto listChange = [&](const QString& what, const QString& now, const QString& was) {
        const QStringList after = BoundValues(now), before = BoundValues(was);
        if (const QStringList added = Missing(after, before); !added.isEmpty())
            statement(what + QStringLiteral(" add values (") + added.join(QStringLiteral(", ")) + u')');
        if (const QStringList dropped = Missing(before, after); !dropped.isEmpty())
            statement(what + QStringLiteral(" drop values (") + dropped.join(QStringLiteral(", ")) + u')');
    };
    // Position 2 in the list of partition types is list partitioning; AddPartitions relies on the
    // same position. Whether the type has bounds at all is read from the visibility of the grid's
    // HIGH_VALUE column.
    const int type = CBPartitionsType->currentIndex();
    const bool bound = DBGridPartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE"))->Visible();
    // The form's rows that were loaded, in the form's order, with their snapshot rows.
    QHash<QString, int> loaded;
    for (MT_Part1->First(); !MT_Part1->Eof(); MT_Part1->Next()) loaded.insert(NameKey(F(MT_Part1, "PARTITION_NAME")), MT_Part1->RecNo());
    // Pairs of record numbers, form row first and snapshot row second. They are kept as numbers
    // because the loops below jump between rows and come back to them; new partitions are not in
    // the list.
    QList<std::pair<int, int>> kept;
    for (MT_Part->First(); !MT_Part->Eof(); MT_Part->Next())
        if (const auto at = loaded.constFind(NameKey(F(MT_Part, "OLD_PARTITION_NAME"))); !F(MT_Part, "OLD_PARTITION_NAME").isEmpty() && at != loaded.constEnd())
            kept << std::pair{MT_Part->RecNo(), at.value()};
    // Partitions a split made again with the form's attributes.
    QSet<int> remade;
    for (int i = 0; i < kept.size(); ++i) {
        MT_Part->SetRecNo(kept[i].first);
        MT_Part1->SetRecNo(kept[i].second);
        const QString name = UIC(F(MT_Part, "PARTITION_NAME")), high = F(MT_Part, "HIGH_VALUE").trimmed();
        if (!bound || high == F(MT_Part1, "HIGH_VALUE").trimmed()) continue;
        if (type == 2) {
            listChange(QStringLiteral("modify partition ") + name, high, F(MT_Part1, "HIGH_VALUE"));
            continue;
        }
        // Has to be built while MT_Part is still on this partition, since the next step may move
        // the table to the following one.
        const QString description = QStringLiteral("partition ") + name + u' ' + StorageText(MT_Part, true);
        if (i + 1 < kept.size()) {
            // The next partition takes this one's rows, and gives back those below the new bound.
            MT_Part->SetRecNo(kept[i + 1].first);
            const QString next = UIC(F(MT_Part, "PARTITION_NAME"));
            // Say P1 ends at 10, P2 at 20, and P1 shall end at 15. Both are merged into P2, which
            // then holds everything below 20, and P2 is split at 15 into P1 and P2. Rows between
            // 10 and 15 end up in P1, and no row is lost on the way.
            statement(QStringLiteral("merge partitions ") + name + QStringLiteral(", ") + next + QStringLiteral(" into partition ") + next
                      + QStringLiteral(" update indexes"));
            statement(QStringLiteral("split partition ") + next + QStringLiteral(" at (") + high + QStringLiteral(") into (")
                      + description.trimmed() + QStringLiteral(", ") + (QStringLiteral("partition ") + next + u' ' + StorageText(MT_Part, true)).trimmed()
                      + QStringLiteral(") update indexes"));
            remade << kept[i].first << kept[i + 1].first;
        } else {
            // The last partition grows by a partition added up to the new bound and merged with it
            // (a lower bound the server refuses there: the rows above it would have no place). The
            // merged partition takes the higher one's name, as the server requires, then its own.
            const QString added = QStringLiteral("BOUND$") + QString::number(kept[i].first);
            statement(QStringLiteral("add partition ") + added + QStringLiteral(" values less than (") + high + u')');
            statement(QStringLiteral("merge partitions ") + name + QStringLiteral(", ") + added + QStringLiteral(" into ")
                      + (QStringLiteral("partition ") + added + u' ' + StorageText(MT_Part, true)).trimmed() + QStringLiteral(" update indexes"));
            statement(QStringLiteral("rename partition ") + added + QStringLiteral(" to ") + name);
            remade << kept[i].first;
        }
    }
    // The partitions that no split or merge made again get their storage changes here. MT_Part was
    // moved about by the first loop, so both tables are positioned anew for each pair.
    for (const auto& [row, twin] : std::as_const(kept)) {
        if (remade.contains(row)) continue;
        MT_Part->SetRecNo(row);
        MT_Part1->SetRecNo(twin);
        const QString name = UIC(F(MT_Part, "PARTITION_NAME")), tablespace = F(MT_Part, "TABLESPACE_NAME");
        const TPhysicalChanges p = PhysicalChanges(MT_Part, MT_Part1, true);
        const bool moved = !tablespace.isEmpty() && NameKey(tablespace) != NameKey(F(MT_Part1, "TABLESPACE_NAME"));
        // A new tablespace and changed initial or minimum extents both need the segment to be
        // written again, so they share one move statement. A cleared tablespace is not a move: the
        // partition stays where it is.
        if (moved || !p.Extents.isEmpty())
            statement(QStringLiteral("move partition ") + name + (moved ? QStringLiteral(" tablespace ") + tablespace : QString())
                      + (p.Extents.isEmpty() ? QString() : u' ' + StorageClause(p.Extents)) + QStringLiteral(" update indexes"));
        // These values can be changed in place, so they go into a modify that moves no data. It
        // stands apart from the move, and a partition may get both statements.
        if (!p.Attributes.isEmpty() || !p.Storage.isEmpty())
            statement((QStringLiteral("modify partition ") + name + u' ' + p.Attributes.join(u' ') + u' ' + StorageClause(p.Storage)).simplified());
    }
    // Subpartitions: list values, tablespace.
    const bool subBound = DBGridSubpartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE"))->Visible();
    // Subpartitions are paired by loaded name like the partitions, but are changed in place alone:
    // a changed bound is treated as a list of values, and a changed tablespace as a move.
    QHash<QString, int> subLoaded;
    for (MT_Subpart1->First(); !MT_Subpart1->Eof(); MT_Subpart1->Next())
        subLoaded.insert(NameKey(F(MT_Subpart1, "SUBPARTITION_NAME")), MT_Subpart1->RecNo());
    for (MT_Subpart->First(); !MT_Subpart->Eof(); MT_Subpart->Next()) {
        const QString old = F(MT_Subpart, "OLD_SUBPARTITION_NAME");
        const auto at = subLoaded.constFind(NameKey(old));
        if (old.isEmpty() || at == subLoaded.constEnd()) continue;
        MT_Subpart1->SetRecNo(at.value());
        const QString name = UIC(F(MT_Subpart, "SUBPARTITION_NAME")), tablespace = F(MT_Subpart, "TABLESPACE_NAME");
        if (subBound && F(MT_Subpart, "HIGH_VALUE").trimmed() != F(MT_Subpart1, "HIGH_VALUE").trimmed())
            listChange(QStringLiteral("modify subpartition ") + name, F(MT_Subpart, "HIGH_VALUE"), F(MT_Subpart1, "HIGH_VALUE"));
        if (!tablespace.isEmpty() && NameKey(tablespace) != NameKey(F(MT_Subpart1, "TABLESPACE_NAME")))
            statement(QStringLiteral("move subpartition ") + name + QStringLiteral(" tablespace ") + tablespace + QStringLiteral(" update indexes"));
    }
    AppendBlock("-- Modify partitions", statements);
}

// Adds the partitions and subpartitions that have no loaded counterpart. A row counts as new if
// its OLD name is empty or is not among the loaded names.
void TFrmEditorTable::AddPartitions()
{
    const TDetached detached{MT_Part, MT_Subpart};
    const QString T = FullObjectName();
    QStringList adds;
    const auto loadedNames = [](db::TMemTableEh* twins, const char* field) {
        QSet<QString> names;
        for (twins->First(); !twins->Eof(); twins->Next()) names.insert(NameKey(F(twins, field)));
        return names;
    };
    const bool bound = DBGridPartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE"))->Visible();
    const bool list = CBPartitionsType->currentIndex() == 2;
    const QSet<QString> parts = loadedNames(MT_Part1, "PARTITION_NAME");
    for (MT_Part->First(); !MT_Part->Eof(); MT_Part->Next()) {
        const QString old = F(MT_Part, "OLD_PARTITION_NAME");
        if (!old.isEmpty() && parts.contains(NameKey(old))) continue;
        QString line = QStringLiteral("  add partition ") + UIC(F(MT_Part, "PARTITION_NAME"));
        // A range partition gives "values less than (30)" and a list partition "values (30)".
        // Types without bounds hide the column, and then no clause is written even if the row
        // still holds a value.
        if (bound) line += (list ? QStringLiteral(" values (") : QStringLiteral(" values less than (")) + F(MT_Part, "HIGH_VALUE") + u')';
        // The tablespace the row names is not left out.
        if (!F(MT_Part, "TABLESPACE_NAME").isEmpty()) line += QStringLiteral(" tablespace ") + F(MT_Part, "TABLESPACE_NAME");
        adds << EndStatement({QStringLiteral("alter table ") + T, line});
    }
    // A subpartition's bound clause as the CREATE script writes it.
    const bool subBound = DBGridSubpartitions->FindFieldColumn(QStringLiteral("HIGH_VALUE"))->Visible();
    const bool subList = CBSubpartitionsType->currentText() == QLatin1String("List");
    const QSet<QString> subparts = loadedNames(MT_Subpart1, "SUBPARTITION_NAME");
    for (MT_Subpart->First(); !MT_Subpart->Eof(); MT_Subpart->Next()) {
        const QString old = F(MT_Subpart, "OLD_SUBPARTITION_NAME");
        if (!old.isEmpty() && subparts.contains(NameKey(old))) continue;
        QString line = QStringLiteral("    add subpartition ") + UIC(F(MT_Subpart, "SUBPARTITION_NAME"));
        const QString high = F(MT_Subpart, "HIGH_VALUE");
        if (subBound && !high.isEmpty()) line += (subList ? QStringLiteral(" values (") : QStringLiteral(" values less than (")) + high + u')';
        if (!F(MT_Subpart, "TABLESPACE_NAME").isEmpty()) line += QStringLiteral(" tablespace ") + F(MT_Subpart, "TABLESPACE_NAME");
        // A subpartition is added through its parent, so the statement modifies the partition
        // named in the row. The parent must exist by then, which is why the partitions are put
        // into the list first.
        adds << EndStatement({QStringLiteral("alter table ") + T, QStringLiteral("  modify partition ") + UIC(F(MT_Subpart, "PARTITION_NAME")), line});
    }
    AppendBlock("-- Add new partitions", adds);
}

// Works out which loaded keys go, which of them go with CASCADE, and which foreign keys of other
// tables can be put back afterwards. DropKeys, AddKeys and ModifyKeys each call it and must come
// to the same plan. It moves the cursors of the key and column tables, so callers run it before
// their own walks.
TFrmEditorTable::TKeyPlan TFrmEditorTable::PlanKeys()
{
    TKeyPlan plan;
    QHash<QString, int> current;
    for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next()) current.insert(NameKey(F(MT_Keys, "CONSTRAINT_NAME")), MT_Keys->RecNo());
    // The loaded keys: dropped ones, referenced ones, and every key's columns.
    QSet<QString> referenced, primary, unique;
    QHash<QString, QString> loadedColumns;
    for (MT_Keys1->First(); !MT_Keys1->Eof(); MT_Keys1->Next()) {
        const QString n = NameKey(F(MT_Keys1, "CONSTRAINT_NAME")), type = F(MT_Keys1, "CONSTRAINT_TYPE");
        loadedColumns.insert(n, F(MT_Keys1, "COLUMNS"));
        if (type == QLatin1String("P")) primary.insert(n);
        if (type == QLatin1String("U")) unique.insert(n);
        // Counts the foreign keys of this table that point to a key of the same owner. The set may
        // include keys of other tables, which does no harm because it is only compared with the
        // dropped keys of this one.
        if (type == QLatin1String("R") && F(MT_Keys1, "R_OWNER") == ObjectOwnerLD) referenced.insert(F(MT_Keys1, "R_CONSTRAINT_NAME"));
        const auto at = current.constFind(n);
        bool same = at != current.constEnd();
        if (same) {
            MT_Keys->SetRecNo(at.value());
            same = KeySame(MT_Keys, MT_Keys1);
        }
        // Both a key missing from the form and one whose definition changed land here: a changed
        // key is dropped and added again, as Oracle cannot alter its columns.
        if (!same) plan.Dropped.insert(n);
    }
    // Other tables' foreign keys can only hang on a dropped primary or unique key: only then are
    // they read.
    const bool keyDropped = std::any_of(plan.Dropped.cbegin(), plan.Dropped.cend(),
                                        [&](const QString& n) { return primary.contains(n) || unique.contains(n); });
    if (keyDropped)
        for (const TReferencingKey& r : ReferencingKeys()) referenced.insert(r.RefKey);
    // A primary key goes with CASCADE, and so does a unique key that foreign keys reference
    // (without it the server refuses to drop it).
    for (const QString& n : std::as_const(plan.Dropped))
        if (primary.contains(n) || referenced.contains(n)) plan.Cascaded.insert(n);
    // Without a dropped primary or unique key, or without foreign keys of other tables, there is
    // nothing to put back, and the rest of the plan stays empty.
    if (!keyDropped || FReferencingKeys.isEmpty()) return plan;
    // The form's keys that are added, by their columns under the columns' new names.
    QHash<QString, QString> renamed;
    for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next())
        if (!F(MT_Columns, "OLD_NAME").isEmpty()) renamed.insert(NameKey(F(MT_Columns, "OLD_NAME")), F(MT_Columns, "COLUMN_NAME").trimmed());
    // A loaded key's columns under their new names, in the key's order.
    const auto newNames = [&renamed](const QString& list) {
        QStringList names;
        for (const QString& c : list.split(u',', Qt::SkipEmptyParts)) names << renamed.value(NameKey(c), c.trimmed());
        return names;
    };
    // The names are sorted, so the order of the columns plays no part. If key (A, B) is replaced
    // by (C, A) and B was renamed to C, both sides give A|C and the new key is recognized as the
    // successor.
    const auto columnsKey = [](const QStringList& list) {
        QStringList names;
        for (const QString& c : list) names << NameKey(c);
        names.sort();
        return names.join(u'|');
    };
    QHash<QString, QString> addedByColumns;
    for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next()) {
        const QString type = F(MT_Keys, "CONSTRAINT_TYPE"), n = NameKey(F(MT_Keys, "CONSTRAINT_NAME"));
        // Only keys that AddKeys will create can take a dropped key's place: those not loaded
        // before, and those dropped for a changed definition.
        if ((type == QLatin1String("P") || type == QLatin1String("U")) && (!loadedColumns.contains(n) || plan.Dropped.contains(n)))
            addedByColumns.insert(columnsKey(F(MT_Keys, "COLUMNS").split(u',', Qt::SkipEmptyParts)), n);
    }
    for (int i = 0; i < FReferencingKeys.size(); ++i) {
        const QString key = FReferencingKeys[i].RefKey;
        if (!plan.Cascaded.contains(key)) continue;
        const QStringList columns = newNames(loadedColumns.value(key));
        const auto at = addedByColumns.constFind(columnsKey(columns));
        if (at == addedByColumns.constEnd()) continue;
        // The plan refers to foreign keys by their position in FReferencingKeys, so that list must
        // not be reordered while the script is being built. A foreign key without a successor key
        // gets no entry and is named in a remark by DropKeys.
        plan.ReAddAfter.insert(i, at.value());
        // Keeps the loaded key's order, not the new key's. The foreign key's own columns
        // correspond to the referenced ones place by place, so the new key's order could pair the
        // wrong columns.
        plan.ReAddColumns.insert(i, columns.join(QStringLiteral(", ")));
    }
    return plan;
}

// Writes the drops the plan asks for. A remark goes in front of a cascading drop if it takes
// foreign keys of other tables that the script will not restore, so the reader sees the loss
// before running it.
void TFrmEditorTable::DropKeys()
{
    const TKeyPlan plan = PlanKeys();
    const QString T = FullObjectName();
    QStringList drops;
    for (MT_Keys1->First(); !MT_Keys1->Eof(); MT_Keys1->Next()) {
        const QString n = NameKey(F(MT_Keys1, "CONSTRAINT_NAME"));
        if (!plan.Dropped.contains(n)) continue;
        // A foreign key to a key dropped with CASCADE goes with it.
        if (F(MT_Keys1, "CONSTRAINT_TYPE") == QLatin1String("R") && F(MT_Keys1, "R_OWNER") == ObjectOwnerLD
            && plan.Cascaded.contains(F(MT_Keys1, "R_CONSTRAINT_NAME")))
            continue;
        const bool cascade = plan.Cascaded.contains(n);
        if (cascade) {
            QStringList gone;
            for (int i = 0; i < FReferencingKeys.size(); ++i)
                if (FReferencingKeys[i].RefKey == n && !plan.ReAddAfter.contains(i))
                    gone << UFunc::GetEngName(FReferencingKeys[i].Name) + QStringLiteral(" of ")
                                + UFunc::GetEngOwnNameIgnoreCase(UFunc::GetEngName(FReferencingKeys[i].Owner), UFunc::GetEngName(FReferencingKeys[i].Table));
            if (!gone.isEmpty())
                drops << QStringLiteral("-- The cascade also drops the foreign keys that reference it: ") + gone.join(QStringLiteral(", "));
        }
        drops << EndStatement({QStringLiteral("alter table ") + T,
                               QStringLiteral("  drop constraint ") + UIC(F(MT_Keys1, "CONSTRAINT_NAME")) + (cascade ? QStringLiteral(" cascade") : QString())});
    }
    AppendBlock("-- Drop primary, unique, foreign key constraints", drops);
}

void TFrmEditorTable::AddKeys()
{
    const TKeyPlan plan = PlanKeys();
    const QString T = FullObjectName();
    QHash<QString, int> twins;
    for (MT_Keys1->First(); !MT_Keys1->Eof(); MT_Keys1->Next()) twins.insert(NameKey(F(MT_Keys1, "CONSTRAINT_NAME")), MT_Keys1->RecNo());
    QHash<QString, QList<int>> reAdds;
    // Turns the plan around: from the foreign key's position to its new key, into the new key's
    // name with the positions that wait for it.
    for (auto i = plan.ReAddAfter.constBegin(); i != plan.ReAddAfter.constEnd(); ++i) reAdds[i.value()] << i.key();
    // The keys before the foreign keys, which may reference them.
    QList<int> order, foreign;
    // Record numbers are collected in two lists and joined, which puts the foreign keys last while
    // each group keeps the form's order. Writing happens in a second loop that jumps to these
    // numbers.
    for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next())
        (F(MT_Keys, "CONSTRAINT_TYPE") == QLatin1String("R") ? foreign : order) << MT_Keys->RecNo();
    order << foreign;
    const auto deferral = [](const QString& deferrable, const QString& deferred) {
        if (deferrable != QLatin1String("DEFERRABLE")) return QString();
        return QStringLiteral("  deferrable") + (deferred == QLatin1String("DEFERRED") ? QStringLiteral(" initially deferred") : QString());
    };
    QStringList adds;
    for (const int at : order) {
        MT_Keys->SetRecNo(at);
        const QString name = F(MT_Keys, "CONSTRAINT_NAME"), n = NameKey(name), type = F(MT_Keys, "CONSTRAINT_TYPE");
        const auto twin = twins.constFind(n);
        // A key is added if it is new, if its definition changed, or if it is an unchanged foreign
        // key that fell to the cascade of the key it references.
        bool add = twin == twins.constEnd();
        if (!add) {
            MT_Keys1->SetRecNo(twin.value());
            // A foreign key the cascade of its key took is added again.
            add = !KeySame(MT_Keys, MT_Keys1)
                  || (type == QLatin1String("R") && F(MT_Keys1, "R_OWNER") == ObjectOwnerLD && plan.Cascaded.contains(F(MT_Keys1, "R_CONSTRAINT_NAME")));
        }
        if (!add) continue;
        const QString kind = type == QLatin1String("P") ? QStringLiteral("primary key ")
                             : type == QLatin1String("R") ? QStringLiteral("foreign key ")
                             : type == QLatin1String("U") ? QStringLiteral("unique ")
                                                          : QString();
        QStringList lines{QStringLiteral("alter table ") + T,
                          QStringLiteral("  add constraint ") + ALC(name) + u' ' + kind + u'(' + UpperList(F(MT_Keys, "COLUMNS"), u',') + u')'};
        if (type == QLatin1String("R")) {
            // NO ACTION is the server's default and Oracle has no clause for it, so it is left out
            // like an empty rule. CASCADE and SET NULL are written after on delete.
            const QString rule = F(MT_Keys, "DELETE_RULE");
            lines << QStringLiteral("  references ") + UpperList(F(MT_Keys, "R_TABLE"), u'.') + QStringLiteral(" (")
                         + UpperList(F(MT_Keys, "RefColumns"), u',') + u')'
                         + (rule.isEmpty() || rule == QLatin1String("NO ACTION") ? QString() : QStringLiteral(" on delete ") + rule.toLower());
        }
        if (const QString d = deferral(F(MT_Keys, "DEFERRABLE"), F(MT_Keys, "DEFERRED")); !d.isEmpty()) lines << d;
        if (F(MT_Keys, "STATUS") == QLatin1String("DISABLED")) lines << QStringLiteral("  disable");
        adds << EndStatement(lines);
        // Other tables' foreign keys to the key this one takes the place of.
        for (const int i : reAdds.value(n)) {
            const TReferencingKey& r = FReferencingKeys[i];
            QStringList columns, refColumns;
            for (const QString& c : r.Columns) columns << UFunc::GetEngName(c);
            QStringList fk{QStringLiteral("alter table ") + UFunc::GetEngOwnNameIgnoreCase(UFunc::GetEngName(r.Owner), UFunc::GetEngName(r.Table)),
                           QStringLiteral("  add constraint ") + UFunc::GetEngNameIgnoreCase(UFunc::GetEngName(r.Name)) + QStringLiteral(" foreign key (")
                               + columns.join(QStringLiteral(", ")) + u')',
                           QStringLiteral("  references ") + ObjectOwner + u'.' + ObjectName + QStringLiteral(" (")
                               + UpperList(plan.ReAddColumns.value(i), u',') + u')'
                               + (r.DeleteRule.isEmpty() || r.DeleteRule == QLatin1String("NO ACTION") ? QString()
                                                                                                     : QStringLiteral(" on delete ") + r.DeleteRule.toLower())};
            if (const QString d = deferral(r.Deferrable, r.Deferred); !d.isEmpty()) fk << d;
            if (r.Status == QLatin1String("DISABLED")) fk << QStringLiteral("  disable");
            adds << EndStatement(fk);
        }
    }
    AppendBlock("-- Add primary, unique, foreign key constraints", adds);
}

// Writes enable or disable for keys that differ from their loaded version in status alone. New
// keys have no loaded version, and AddKeys has written their status already.
void TFrmEditorTable::ModifyKeys()
{
    const TKeyPlan plan = PlanKeys();
    const QString T = FullObjectName();
    QHash<QString, int> twins;
    for (MT_Keys1->First(); !MT_Keys1->Eof(); MT_Keys1->Next()) twins.insert(NameKey(F(MT_Keys1, "CONSTRAINT_NAME")), MT_Keys1->RecNo());
    QStringList states;
    for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next()) {
        const auto twin = twins.constFind(NameKey(F(MT_Keys, "CONSTRAINT_NAME")));
        if (twin == twins.constEnd()) continue;
        MT_Keys1->SetRecNo(twin.value());
        // A key added again took its state with it.
        if (!KeySame(MT_Keys, MT_Keys1) || F(MT_Keys, "STATUS") == F(MT_Keys1, "STATUS")) continue;
        // A foreign key lost to a cascade is added again with its status by AddKeys, so a separate
        // statement would repeat it.
        if (F(MT_Keys1, "CONSTRAINT_TYPE") == QLatin1String("R") && F(MT_Keys1, "R_OWNER") == ObjectOwnerLD
            && plan.Cascaded.contains(F(MT_Keys1, "R_CONSTRAINT_NAME")))
            continue;
        states << EndStatement({QStringLiteral("alter table ") + T,
                                (F(MT_Keys, "STATUS") == QLatin1String("ENABLED") ? QStringLiteral("  enable") : QStringLiteral("  disable"))
                                    + QStringLiteral(" constraint ") + F(MT_Keys, "CONSTRAINT_NAME")});
    }
    AppendBlock("-- Enable/Disable primary, unique, foreign key constraints", states);
}

// Builds the whole script in the memo as the way to answer whether the form was changed: each
// generator appends only for a difference, so any visible text means a change. The order of the
// calls is the order in which the server will run the statements.
bool TFrmEditorTable::IsChangedForm()
{
    ReadyPages();
    TFrmTemplateObjectEditor::IsChangedForm();
    // A hidden editor (the DDL generator) reads no triggers: none of their changes are written.
    if (HasOwner()) {
        // The trigger generators walk the form's table to its end, so the user's row is remembered
        // and selected again. The range test covers an empty table, which has no row to return to.
        const int at = MT_Triggers->RecNo();
        DropTriggers();
        ModifyTriggers();
        if (at > 0 && at <= MT_Triggers->RecordCount()) MT_Triggers->SetRecNo(at);
    }
    // Keys, checks and indexes are dropped before the columns, as Oracle may refuse to drop a
    // column that a constraint still uses, and removes a column's index along with it, so that a
    // later drop index would fail.
    DropPartitions();
    DropKeys();
    DropChecks();
    DropIndexes();
    DropColumns();
    Add_Modify_Drop_Privileges();
    ModifyPartitions();
    // The columns come before the new partitions, keys, checks and indexes, which may use added
    // columns or the new names of renamed ones.
    Columns_Add_Modify_Comments();
    AddPartitions();
    AddKeys();
    ModifyKeys();
    Checks_Add_Modify();
    AddIndexes();
    ModifyIndexes();
    ModifyAttributes();
    ModifyExternalTabProperties();
    ModifyTableComment();
    return !SMSQLWin->Text().trimmed().isEmpty();
}
