// The candidates of the completion list: what the word before the caret names decides where
// they come from (the code-assistant cache, the dictionary through the named texts, the
// reference lists, the user's objects, the editor's own declarations). The rows are gathered
// in a list and written into MT_PopupData in one step.

#include <QRegularExpression>

#include <algorithm>

#include "core/TextsStore.h"
#include "core/UCacheCA.h"
#include "core/UCompletionList.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChild.h"
#include "framework/UParse.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

using UCacheCA::TCandidateRow;

namespace {

using TRows = QList<TCandidateRow>;

// Rule F's passes at most: each pass makes one unknown identifier a bind variable.
constexpr int kMaxDescribePasses = 20;

QString Str(dac::TOraQuery* q, int i)
{
    return q->Fields().Fields(i)->AsString();
}

QString Str(dac::TOraQuery* q, const char* name)
{
    return q->FieldByName(QString::fromLatin1(name))->AsString();
}

// The type label of a column row, lower-cased.
QString TypeLabel(dac::TOraQuery* q, const char* type, const char* precision, const char* scale, const char* declLength,
                  const char* length, const char* charUsed, const char* charLength)
{
    return UFunc::GetFieldTypeLabel(Str(q, type), Str(q, precision), Str(q, scale), Str(q, declLength), Str(q, length),
                                    Str(q, charUsed), Str(q, charLength))
        .toLower();
}

// A name typed in the editor inside a quoted list of a macro: its quotes doubled.
QString Quoted(const QString& Name)
{
    QString n = Name;
    n.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + n + QLatin1Char('\'');
}

// Opens a named text on the data module's scratch query, closed first.
dac::TOraQuery* OpenText(const QString& Name, const QStringList& Names, const QVariantList& Values)
{
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(Name));
    UDM::SetQueryParams(q, Names, Values);
    q->Open();
    return q;
}

// Writes the rows into the table in one step (one filtering, one notice to the grid).
void WriteRows(db::TMemTableEh* Table, const TRows& Rows)
{
    Table->ReplaceRecords([&] {
        if (Table->CanLoadPacked()) {
            for (const TCandidateRow& r : Rows) {
                Table->LoadPackedBegin();
                Table->LoadPackedValue(r.Name);
                Table->LoadPackedValue(r.Type);
                Table->LoadPackedValue(r.Comment);
                Table->LoadPackedValue(r.ImgInd);
                Table->LoadPackedValue(r.Template);
                Table->LoadPackedEnd();
            }
            return;
        }
        db::TField* name = Table->FieldByName(QStringLiteral("Name"));
        db::TField* type = Table->FieldByName(QStringLiteral("Type"));
        db::TField* comment = Table->FieldByName(QStringLiteral("Comment"));
        db::TField* img = Table->FieldByName(QStringLiteral("ImgInd"));
        db::TField* templ = Table->FieldByName(QStringLiteral("Template"));
        for (const TCandidateRow& r : Rows) {
            Table->Append();
            name->SetAsString(r.Name);
            type->SetAsString(r.Type);
            comment->SetAsString(r.Comment);
            img->SetAsInteger(r.ImgInd);
            templ->SetAsString(r.Template);
            Table->Post();
        }
    });
}

// The word before the caret: identifier characters, "." and "@".
QString CandidateWord(const QString& Line, int Column)
{
    if (Line.size() < Column) return QString();
    int begin = Column;
    while (begin > 0 && (UFunc::IsIdentChar(Line[begin - 1]) || Line[begin - 1] == QLatin1Char('.')
                         || Line[begin - 1] == QLatin1Char('@')))
        --begin;
    return Line.mid(begin, Column - begin);
}

// Whether the word that begins at WordStart is where FROM or JOIN names a row source: the
// token before it, comments aside, is one of those words.
bool NamesRowSource(editor::TSyntaxMemo* Editor, int WordStart)
{
    editor::TSyntResults* r = Editor->SyntAnalyzer() ? Editor->SyntResults() : nullptr;
    if (!r) return false;
    r->LexTo(WordStart);
    int i = r->TokenAtOrAfter(WordStart) - 1;
    while (i >= 0 && r->TokenType(i) == editor::ttComment) --i;
    return i >= 0 && (r->TokenIs(i, "from") || r->TokenIs(i, "join"));
}

// A row source comes first: tables, views and synonyms before the rest, each part in its order.
void RowSourcesFirst(TRows& Rows)
{
    std::stable_partition(Rows.begin(), Rows.end(), [](const TCandidateRow& r) {
        const QString type = r.Type.toLower();
        return type == QLatin1String("table") || type == QLatin1String("view") || type == QLatin1String("synonym")
            || type == QLatin1String("materialized view");
    });
}

// The fields of the prepared statement as rows.
void AddPreparedFields(dac::TOraQuery* q, TRows& Rows)
{
    for (int i = 0; i < q->FieldDefs().Count(); ++i) {
        const db::TFieldDef& d = q->FieldDefs().Items(i);
        Rows.append({UFunc::AnsiLowerCaseForObjName(d.Name), UFunc::GetFieldTypeAsString(d.DataType), {}, 0, {}});
    }
}

// Rule B's comment of a package subprogram: its parameter list when the declaration holds a
// whole word "is", else nothing.
QString SubprogramComment(const QString& Declaration)
{
    static const QRegularExpression is(QStringLiteral("\\bis\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = is.match(Declaration);
    if (!m.hasMatch()) return QString();
    const QString head = Declaration.left(m.capturedStart());
    const int open = int(head.indexOf(QLatin1Char('('))), close = int(head.lastIndexOf(QLatin1Char(')')));
    return open >= 0 && close > open ? head.mid(open, close - open + 1) : QString();
}

// The column rows of a table or view (GetAsTable), with the rowid row when asked.
void ColumnsOf(const QString& Owner, const QString& Name, bool RowId, bool CommentTest, TRows& Rows)
{
    dac::TOraQuery* q = Owner != DM->User
        ? OpenText(QStringLiteral("GetColumnsForAutoSubstitution"), {QStringLiteral("o"), QStringLiteral("n")}, {Owner, Name})
        : OpenText(QStringLiteral("GetColumnsForAutoSubstitutionCurrentUser"), {QStringLiteral("n")}, {Name});
    bool commented = false;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString comment = Str(q, "comments");
        commented = commented || !comment.isEmpty();
        Rows.append({UFunc::AnsiLowerCaseForObjName(Str(q, "column_name")),
                     TypeLabel(q, "data_type", "data_precision", "data_scale", "char_col_decl_length", "data_length",
                               "char_used", "char_length"),
                     comment, 0, {}});
    }
    q->Close();
    if (RowId)
        Rows.append({QStringLiteral("rowid"), QStringLiteral("rowid"),
                     commented || !CommentTest ? QStringLiteral("pseudocolumn returns the address of the row") : QString(),
                     0, {}});
}

// Rule A's column rows of the statement's tables (kept for the same table list).
void StatementColumns(editor::TSyntaxMemo* Editor, int Caret, TRows& Rows)
{
    UParse::TTablesList tables;
    UParse::GetTablesListFromCurrPos(Editor, Caret, tables);
    QStringList tuples, names;
    bool allUser = true;
    auto add = [&](const QString& owner, const QString& table) {
        tuples << QLatin1Char('(') + Quoted(owner) + QLatin1Char(',') + Quoted(table) + QLatin1Char(')');
        if (owner != DM->User) allUser = false;
        if (allUser) names << Quoted(table);
    };
    db::TMemTableEh* synonyms = DM->MT_CurrentUserSynonyms;
    const db::TField* synName = synonyms->FieldByName(QStringLiteral("SYNONYM_NAME"));
    const db::TField* synOwner = synonyms->FieldByName(QStringLiteral("TABLE_OWNER"));
    const db::TField* synTable = synonyms->FieldByName(QStringLiteral("TABLE_NAME"));
    for (const UParse::TTablesItem& t : tables) {
        add(t.TableOwner, t.TableName);
        if (t.TableOwner != DM->User) continue;
        for (int r = 0; r < synonyms->ViewRowCount(); ++r)
            if (synonyms->RowText(r, synName, false).compare(t.TableName, Qt::CaseInsensitive) == 0) {
                add(synonyms->RowText(r, synOwner, false), synonyms->RowText(r, synTable, false));
                break;
            }
    }
    if (tuples.isEmpty()) return;
    const QString list = tuples.join(QLatin1Char(','));
    db::TMemTableEh* kept = DM->MT_Cache_SimpleQuery;
    if (list == UDM::Cache_SimpleQuery_s && !kept->IsEmpty()) {
        Rows += UCacheCA::CandidateRows(kept);
        return;
    }
    UDM::Cache_SimpleQuery_s = list;
    kept->EmptyTable();
    const int first = int(Rows.size());
    try {
        dac::TOraQuery* q = allUser
            ? OpenText(QStringLiteral("GetColumnsForTablesListUser"), {QStringLiteral("o"), QStringLiteral("n")},
                       {Quoted(DM->User), names.join(QLatin1Char(','))})
            : OpenText(QStringLiteral("GetColumnsForTablesList"), {QStringLiteral("n")}, {list});
        for (q->First(); !q->Eof(); q->Next()) {
            QString table = UFunc::AnsiLowerCaseForObjName(Str(q, 1));
            const QString owner = Str(q, 0);
            if (owner != DM->User) table = UFunc::AnsiLowerCaseForObjName(owner) + QLatin1Char('.') + table;
            Rows.append({UFunc::AnsiLowerCaseForObjName(Str(q, 2)),
                         TypeLabel(q, "data_type", "data_precision", "data_scale", "char_col_decl_length",
                                   "data_length", "char_used", "char_length"),
                         QLatin1Char('(') + table + QStringLiteral(")   ") + Str(q, "comments"), 0, {}});
        }
        q->Close();
    } catch (const rtl::Exception&) {
        // The columns are a help, not the point: the list shows what it has.
        DM->OraQuery1->Close();
    }
    db::TField* name = kept->FieldByName(QStringLiteral("Name"));
    db::TField* type = kept->FieldByName(QStringLiteral("Type"));
    db::TField* comment = kept->FieldByName(QStringLiteral("Comment"));
    kept->DisableControls();
    for (int i = first; i < Rows.size(); ++i) {
        kept->Append();
        name->SetAsString(Rows[i].Name);
        type->SetAsString(Rows[i].Type);
        comment->SetAsString(Rows[i].Comment);
        kept->Post();
    }
    kept->EnableControls();
}

void GeneralLists(TRows& Rows, const std::function<void(TRows&)>& Users)
{
    Rows += UCacheCA::CandidateRows(DM->MT_CurrentUserObjects);
    if (Prefs().Get(Pref::CBDescribeUsers)) Users(Rows);
    if (!DM_SPR) return;
    DM_SPR->EnsureRows();
    DM_SPR->InitMTSpr();
    const std::pair<bool, db::TMemTableEh*> lists[] = {
        {Prefs().Get(Pref::CBDescribeStandardFunctions), DM_SPR->MT_SQLFunctions},
        {Prefs().Get(Pref::CBDescribeDataTypes), DM_SPR->MT_DataTypes},
        {Prefs().Get(Pref::CBDescribeKeywords), DM_SPR->MT_Keywords},
        {Prefs().Get(Pref::CBDescribeTemplates), DM_SPR->MT_Template},
        {Prefs().Get(Pref::CBDescribeDataDictionaryViews), DM_SPR->MT_DataDictionaryViews},
    };
    for (const auto& [on, table] : lists)
        if (on) Rows += UCacheCA::CandidateRows(table);
}

// Rule B: the package's specification read and analysed; its argument list when it holds
// no declaration.
void PackageRows(const QString& Owner, const QString& Name, TRows& Rows)
{
    dac::TOraQuery* q = Owner == DM->User
        ? OpenText(QStringLiteral("GetSourceTextUser"), {QStringLiteral("t"), QStringLiteral("n")},
                   {QStringLiteral("PACKAGE"), Name})
        : OpenText(QStringLiteral("GetSourceText"), {QStringLiteral("o"), QStringLiteral("t"), QStringLiteral("n")},
                   {Owner, QStringLiteral("PACKAGE"), Name});
    QString source;
    for (q->First(); !q->Eof(); q->Next()) {
        QString line = Str(q, 0);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))) continue;
        source += line + QLatin1Char('\n');
    }
    q->Close();
    bool found = false;
    if (!source.isEmpty() && DM->SyntAnalyzerPLSQL) {
        // The one analyzer of the editors, on a text of its own without an editor.
        editor::TSyntResults r(DM->SyntAnalyzerPLSQL);
        r.SetText(source);
        r.AnalyzeToCompletion();
        for (int i = 0; i < r.RangeCount(); ++i) {
            const editor::TSyntRange& range = r.Range(i);
            if (range.Parent >= 0) continue;
            const editor::TSyntBlockRule* rule = r.RangeRule(i);
            const int first = range.First;
            const int last = range.Last >= 0 ? range.Last : r.TokenCount() - 1;
            if (rule == UDM::rGlobVariable) {
                Rows.append({r.TokenText(first), QStringLiteral("variable"),
                             UParse::GetRangeTextForVar(&r, first + 1, last, true), 0, {}});
            } else if (rule == UDM::rGlobConst) {
                Rows.append({r.TokenText(first), QStringLiteral("constant"),
                             UParse::GetRangeTextForVar(&r, first + 2, last, true), 0, {}});
            } else if (rule == UDM::rGlobFuncProc) {
                const QString kind = r.TokenText(first).toLower();
                TCandidateRow row{r.TokenText(first + 1),
                                  kind == QLatin1String("procedure") || kind == QLatin1String("function")
                                      ? kind : QStringLiteral("procedure/function"),
                                  SubprogramComment(UParse::GetRangeTextForVar(&r, first + 1, last, true)), 0, {}};
                bool known = false;
                for (const TCandidateRow& o : std::as_const(Rows))
                    known = known || (o.Type.compare(row.Type, Qt::CaseInsensitive) == 0
                                      && o.Name.compare(row.Name, Qt::CaseInsensitive) == 0
                                      && o.Comment.compare(row.Comment, Qt::CaseInsensitive) == 0);
                if (!known) Rows.append(row);
            } else if (rule == UDM::rGlobType) {
                Rows.append({r.TokenText(first + 1), QStringLiteral("type"), {}, 0, {}});
            } else {
                continue;
            }
            found = true;
        }
    }
    if (found) return;
    q = Owner == DM->User
        ? OpenText(QStringLiteral("GetFuncsFromPacUser"), {QStringLiteral("n")}, {Name})
        : OpenText(QStringLiteral("GetFuncsFromPac"), {QStringLiteral("o"), QStringLiteral("n")}, {Owner, Name});
    for (q->First(); !q->Eof(); q->Next()) {
        TCandidateRow row{UFunc::AnsiLowerCaseForObjName(Str(q, "object_name")), QStringLiteral("function"), {}, 0, {}};
        if (Str(q, "in_out") == QLatin1String("IN")) {
            row.Type = QStringLiteral("procedure");
        } else {
            const QString label = TypeLabel(q, "data_type", "data_precision", "data_scale", "data_length", "data_length",
                                            "char_used", "char_length");
            if (!label.isEmpty()) row.Comment = QStringLiteral("return ") + label;
        }
        Rows.append(row);
    }
    q->Close();
}

// Rule C: an object type's attributes and methods.
void TypeRows(const QString& Owner, const QString& Name, TRows& Rows)
{
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(QStringLiteral("select * from sys.all_type_attrs where owner=:o and type_name=:n order by attr_name"));
    UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {Owner, Name});
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
        Rows.append({UFunc::AnsiLowerCaseForObjName(Str(q, "attr_name")),
                     TypeLabel(q, "attr_type_name", "precision", "scale", "length", "length", "char_used", "length"), {},
                     0, {}});
    q->Close();
    q->SetSQL(QStringLiteral("select method_name,results from sys.all_type_methods where owner=:o and type_name=:n order by 1"));
    UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {Owner, Name});
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
        Rows.append({UFunc::AnsiLowerCaseForObjName(Str(q, 0)),
                     Str(q, 1).toInt() != 0 ? QStringLiteral("function") : QStringLiteral("procedure"), {}, 0, {}});
    q->Close();
}

// Rule D: a user's objects of the ticked kinds. False when nothing is to be listed or kept.
bool UserRows(const QString& Owner, TRows& Rows)
{
    if (!Prefs().Get(Pref::CBCodeAssistantDescribeUsers)) return false;
    const QString uo = UDM::ChosenObjectKinds();
    if (uo.isEmpty()) return false;
    const QString u = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(Owner));
    dac::TOraQuery* q = u == DM->User
        ? OpenText(QStringLiteral("GetObjectForCurrentUser"), {QStringLiteral("uo")}, {uo})
        : OpenText(QStringLiteral("GetObjectsForUser"), {QStringLiteral("o"), QStringLiteral("uo")},
                   {u, uo});
    for (q->First(); !q->Eof(); q->Next())
        Rows.append({UFunc::AnsiLowerCaseForObjName(Str(q, 0)), Str(q, 1).toLower(), Str(q, 2), 0, {}});
    q->Close();
    return true;
}

// Prepares without running; false (and nothing described) when the server refuses.
bool Describe(const QString& SQL, QString* Error = nullptr)
{
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->UnPrepare();
    q->SetSQL(SQL);
    q->Params().Clear();
    try {
        q->Prepare();
        return true;
    } catch (const rtl::Exception& e) {
        if (Error) *Error = e.Message();
        return false;
    }
}

// Replaces every whole-token, unquoted occurrence of Name (any case) by Bind.
QString BindIdentifier(const QString& SQL, const QString& Name, const QString& Bind)
{
    QString out;
    out.reserve(SQL.size());
    int i = 0;
    while (i < SQL.size()) {
        const int quoteEnd = dac::TOraScriptParser::QuotedEnd(SQL, i);
        if (quoteEnd > i) {
            out += QStringView(SQL).mid(i, quoteEnd - i);
            i = quoteEnd;
            continue;
        }
        const int commentEnd = dac::TOraScriptParser::CommentEnd(SQL, i);
        if (commentEnd > i) {
            out += QStringView(SQL).mid(i, commentEnd - i);
            i = commentEnd;
            continue;
        }
        if (UFunc::IsIdentChar(SQL[i]) && SQL[i] != QLatin1Char('"')) {
            int j = i;
            while (j < SQL.size() && UFunc::IsIdentChar(SQL[j]) && SQL[j] != QLatin1Char('"')) ++j;
            const QStringView token = QStringView(SQL).mid(i, j - i);
            const bool after = i > 0 && (SQL[i - 1] == QLatin1Char('.') || SQL[i - 1] == QLatin1Char(':'));
            if (!after && token.compare(Name, Qt::CaseInsensitive) == 0) out += Bind;
            else out += token;
            i = j;
            continue;
        }
        out += SQL[i++];
    }
    return out;
}

// Rule F: the cursor's query described, its unknown identifiers (PL/SQL variables) made binds.
void CursorRows(const QString& Select, TRows& Rows)
{
    QString sql = Select;
    bool described = false;
    for (int pass = 1; pass <= kMaxDescribePasses; ++pass) {
        QString error;
        if (Describe(sql, &error)) {
            described = true;
            break;
        }
        QString next = sql;
        if (error.contains(QLatin1String("ORA-22806"))) {
            static const QRegularExpression newOld(QStringLiteral(":(new|old)\\."), QRegularExpression::CaseInsensitiveOption);
            next.replace(newOld, QStringLiteral(":\\1"));
        } else if (error.contains(QLatin1String("ORA-00904"))) {
            const int first = int(error.indexOf(QLatin1Char('"'))), last = int(error.lastIndexOf(QLatin1Char('"')));
            if (first >= 0 && last > first) {
                QString name = error.mid(first + 1, last - first - 1);
                name.remove(QLatin1Char('"'));
                next = BindIdentifier(sql, name, QStringLiteral(":v") + QString::number(pass));
            }
        } else {
            break;
        }
        if (next == sql) break;
        sql = next;
    }
    if (described) AddPreparedFields(DM->OraQuery1, Rows);
}

} // namespace

bool TFrmMDIChild::LoadCodeAssistentDataFromCache(const QString& Owner, const QString& Name, const QString& Extra, int Kind,
                                                  TRows& Rows)
{
    const int id = UCacheCA::CheckCodeAssistentDataInCache(Owner, Name, Extra, TObjectTypeIg(Kind));
    if (id == 0) return false;
    UCacheCA::AppendCachedRows(id, Rows);
    return true;
}

void TFrmMDIChild::AddUsersToPopupData(TRows& Rows)
{
    if (!DM_SPR || !DM_SPR->QUsers->Active() || DM_SPR->QUsers->IsEmpty()) return;
    for (const QString& u : std::as_const(DM_SPR->UsersList))
        Rows.append({UFunc::AnsiLowerCaseForObjName(u), QStringLiteral("User"), {}, 0, {}});
}

void TFrmMDIChild::AddCodeVariables(editor::TSyntaxMemo* Editor, TRows& Rows, int At)
{
    if (!Editor) return;
    UParse::TDeclarations d;
    UParse::GetAllUpVariables(Editor, d);
    TRows rows;
    rows.reserve(d.Count());
    for (int i = 0; i < d.Count(); ++i) rows.append({d.Names[i], d.Kinds[i], d.Texts[i], 0, {}});
    const int at = std::clamp(At, 0, int(Rows.size()));
    Rows.insert(at, rows.size(), TCandidateRow());
    std::copy(rows.begin(), rows.end(), Rows.begin() + at);
}

void TFrmMDIChild::LoadAutoCompletePopupData()
{
    editor::TSyntaxMemo* editor = qobject_cast<editor::TSyntaxMemo*>(focusWidget());
    if (!editor) editor = FCurrentSynMemo;
    TMemTableEhHelper::CloseAndCreateDataSet(MT_PopupData);
    if (!editor || !DM) return;
    const QString line = editor->LineText(editor->CaretPos().Y);
    QString word = CandidateWord(line, editor->CaretPos().X);
    // A word of nothing but dots, quotes and "@" names nothing: the general lists answer it.
    if (std::none_of(word.cbegin(), word.cend(), [](QChar c) { return UFunc::IsIdentChar(c) && c != QLatin1Char('"'); }))
        word.clear();
    const int caret = editor->CaretCharPos();
    const bool rowSource = !word.contains(QLatin1Char('.')) && NamesRowSource(editor, caret - int(word.size()));
    QString owner, name, extra, link;
    TObjectTypeIg kind = igUnknown;
    if (line.endsWith(QLatin1Char('%'))) {
        word.clear();
        if (line.trimmed().toLower() == QLatin1String("sql%")) kind = igPercentSymbolAfterSQL;
        else if (line.count(QLatin1Char('.')) >= 2) kind = igPercentSymbolAfterColumn;
        else kind = igPercentSymbol;
    } else if (!word.isEmpty()) {
        kind = UObjectsOperations::GetObjectTypeFromInputWord(word, editor->Text(), caret, owner, name, extra, link, true,
                                                              editor);
    }

    TRows rows;
    bool fromCache = false, save = true, endsWithDot = false;
    int insertAt = 0;
    const auto finish = [&] {
        if (kind == igUnknown) AddCodeVariables(editor, rows, insertAt);
        if (kind == igUnknown && rowSource) RowSourcesFirst(rows);
        WriteRows(MT_PopupData, rows);
        PanelDropDownList->RefreshVisibleColumns();
    };
    try {
        // An entry names an object: the general lists and the statement's columns are never kept.
        fromCache = !name.isEmpty() && LoadCodeAssistentDataFromCache(owner, name, extra, kind, rows);
        if (!fromCache) {
            switch (kind) {
            case igUnknown:
                endsWithDot = !word.isEmpty() && word.endsWith(QLatin1Char('.'));
                if (editor->SyntAnalyzer() && !word.contains(QLatin1Char('.'))) StatementColumns(editor, caret, rows);
                insertAt = int(rows.size());
                if (!endsWithDot) GeneralLists(rows, [this](TRows& r) { AddUsersToPopupData(r); });
                break;
            case igDatabase_Links: {
                dac::TOraQuery* q = DM->OraQuery1;
                q->Close();
                q->SetSQL(QStringLiteral("select db_link, username, host from sys.all_db_links order by 1"));
                q->Open();
                for (q->First(); !q->Eof(); q->Next())
                    rows.append({UFunc::AnsiLowerCaseForObjName(Str(q, 0)).toLower(), QStringLiteral("database link"),
                                 (QStringLiteral("username: ") + Str(q, 1) + QStringLiteral(" host: ") + Str(q, 2)).toLower(),
                                 0, {}});
                q->Close();
                break;
            }
            case igPackage: PackageRows(owner, name, rows); break;
            case igSequence:
                rows.append({QStringLiteral("nextval"), QStringLiteral("integer"), {}, 0, {}});
                rows.append({QStringLiteral("currval"), QStringLiteral("integer"), {}, 0, {}});
                break;
            case igTable: case igIndOrgTable: case igPartitionedTable: case igPartitionedIndOrgTable:
                ColumnsOf(owner, name, true, true, rows);
                break;
            case igView: ColumnsOf(owner, name, false, true, rows); break;
            case igType: case igType_Body: case igVarTypeVariable:
                TypeRows(owner.isEmpty() ? DM->User : owner, name, rows);
                break;
            case igUser: save = UserRows(owner, rows); break;
            case igQueryAlias: {
                if (!(name.startsWith(QLatin1Char('(')) || name.endsWith(QLatin1Char(')')))) {
                    const int dot = int(name.indexOf(QLatin1Char('.')));
                    if (dot >= 0) {
                        owner = UFunc::AnsiUpperCaseForObjNameCharByChar(name.left(dot));
                        name = UFunc::AnsiUpperCaseForObjNameCharByChar(name.mid(dot + 1));
                    } else {
                        name = UFunc::AnsiUpperCaseForObjNameCharByChar(name);
                        if (DM_SPR && DM_SPR->MT_DataDictionaryViews->Locate(QStringLiteral("Name"), name, db::loCaseInsensitive)) {
                            if (name.startsWith(QLatin1String("DBMS_"))) {
                                owner = QStringLiteral("SYS");
                            } else {
                                QString o, n, x, l;
                                kind = UObjectsOperations::GetObjectTypeFromInputWord(name, editor->Text(), caret, o, n, x, l,
                                                                                      true, editor);
                                owner = o;
                                if (!n.isEmpty()) name = n;
                                extra = x;
                                if (kind == igUnknown) owner = QStringLiteral("SYS");
                            }
                        } else {
                            const TOraObjectIg unit = UParse::GetOraObjectIgFromScript(editor->Text(), false);
                            owner = unit.ObjectOwner.isEmpty() ? DM->User : unit.ObjectOwner;
                        }
                    }
                    if (LoadCodeAssistentDataFromCache(owner, name, extra, kind, rows)) {
                        fromCache = true;
                        break;
                    }
                    const TObjectTypeIg objectKind = UCacheCA::CheckObjByOwnInCache(owner, name);
                    const bool rowId = objectKind == igTable || objectKind == igIndOrgTable
                        || objectKind == igPartitionedTable || objectKind == igPartitionedIndOrgTable
                        || objectKind == igExternalTable;
                    ColumnsOf(owner, name, rowId, true, rows);
                }
                if (rows.isEmpty()) {
                    const QString prefix = owner.isEmpty() || name.startsWith(QLatin1Char('(')) ? QString()
                                                                                               : owner + QLatin1Char('.');
                    if (Describe(QStringLiteral("select * from ") + prefix + name + QStringLiteral(" where 1=0")))
                        AddPreparedFields(DM->OraQuery1, rows);
                }
                break;
            }
            case igSQLFunction:
                if (DM_SPR) {
                    DM_SPR->EnsureRows();
                    rows = UCacheCA::CandidateRows(DM_SPR->MT_SQLFunctions);
                }
                break;
            case igVarCursor: CursorRows(extra, rows); break;
            case igVarRowTypeVariable: ColumnsOf(owner, name, false, false, rows); break;
            case igVarLocalType: {
                editor::TSyntResults* r = editor->SyntAnalyzer() ? editor->SyntResults() : nullptr;
                const int index = extra.toInt();
                if (r && index >= 0 && index < r->RangeCount()) {
                    const int end = r->RangeEndPos(index);
                    for (int i = index + 1; i < r->RangeCount() && r->RangeStartPos(i) < end; ++i) {
                        if (r->RangeRule(i) != UDM::rGlobVariable) continue;
                        const int first = r->Range(i).First;
                        const int last = r->Range(i).Last >= 0 ? r->Range(i).Last : r->TokenCount() - 1;
                        rows.append({r->TokenText(first).toLower(), QStringLiteral("variable"),
                                     UParse::GetRangeTextForVar(r, first + 1, last, true), 0, {}});
                    }
                }
                extra.clear();
                break;
            }
            case igPercentSymbol: case igPercentSymbolAfterTableView:
                rows.append({QStringLiteral("type"), QStringLiteral("keyword"), {}, 0, {}});
                rows.append({QStringLiteral("rowtype"), QStringLiteral("keyword"), {}, 0, {}});
                break;
            case igPercentSymbolAfterSQL:
                for (const char* w : {"notfound", "found", "rowcount", "isopen"})
                    rows.append({QString::fromLatin1(w), QStringLiteral("keyword"), {}, 0, {}});
                break;
            case igPercentSymbolAfterColumn:
                rows.append({QStringLiteral("type"), QStringLiteral("keyword"), {}, 0, {}});
                break;
            default: break;
            }
        }
    } catch (...) {
        DM->OraQuery1->Close();
        finish();
        throw;
    }
    if (!fromCache && save && !name.isEmpty() && !(kind == igUnknown && endsWithDot))
        UCacheCA::SaveCodeAssistentDataToCache(word, owner, name, extra, kind, rows);
    // The declarations stand between the column rows and the general lists; they are not kept.
    if (fromCache) insertAt = 0;
    finish();
}

void TFrmMDIChild::LoadCodeTemplatesPopupData()
{
    TMemTableEhHelper::CloseAndCreateDataSet(MT_PopupData);
    TRows rows;
    if (DM_SPR) {
        DM_SPR->EnsureRows();
        rows = UCacheCA::CandidateRows(DM_SPR->MT_Template);
    }
    WriteRows(MT_PopupData, rows);
    PanelDropDownList->RefreshVisibleColumns();
}
