// The routines of UParse that read the editor's analyzer: aliases and tables of the
// statement at the caret, local procedures and the declarations visible at the caret.

#include "framework/UParse.h"

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "framework/UGetAliases.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

#include <vector>

namespace UParse {

namespace {

editor::TSyntResults* ResultsOf(editor::TSyntaxMemo* SynMemo)
{
    return SynMemo && SynMemo->SyntAnalyzer() ? SynMemo->SyntResults() : nullptr;
}

int LastToken(const editor::TSyntResults* r, int range)
{
    const editor::TSyntRange& x = r->Range(range);
    return x.Closed() ? x.Last : r->TokenCount() - 1;
}

QString TokenText(const editor::TSyntResults* r, int i)
{
    return i >= 0 && i < r->TokenCount() ? r->TokenText(i) : QString();
}

// The last range that opens at or before the position; -1 when none.
int NearestRange(const editor::TSyntResults* r, int position)
{
    int lo = 0, hi = r->RangeCount() - 1, found = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (r->Token(r->Range(mid).First).Start <= position) found = mid, lo = mid + 1;
        else hi = mid - 1;
    }
    return found;
}

// Whole-word position of a lower-case word in a lower-case text; -1 when none.
int WholeWordAt(const QString& lower, const char* word)
{
    const QLatin1String w(word);
    for (int at = lower.indexOf(w); at >= 0; at = lower.indexOf(w, at + 1)) {
        const int end = at + int(w.size());
        if ((at == 0 || !UFunc::IsIdentChar(lower[at - 1])) && (end >= lower.size() || !UFunc::IsIdentChar(lower[end]))) return at;
    }
    return -1;
}

// The ranges to read are gathered first (front ones in the order they are met, the
// last met first in the lists), then the lists are made once at their size.
struct TCollector {
    const editor::TSyntResults* R;
    std::vector<int> Front;
    std::vector<int> Back;

    void Read(int range)
    {
        const editor::TSyntBlockRule* rule = R->RangeRule(range);
        if (rule == UDM::rGlobVariable) {
            const int parent = R->Range(range).Parent;
            const int grand = parent >= 0 ? R->Range(parent).Parent : -1;
            if (grand >= 0 && R->RangeRule(grand) == UDM::rGlobType) return;
            Front.push_back(range);
        } else if (rule == UDM::rGlobConst) {
            Front.push_back(range);
        } else if (rule == UDM::rGlobCursor || rule == UDM::rGlobFuncProc || rule == UDM::rGlobType) {
            Back.push_back(range);
        }
    }

    void Add(TDeclarations& d, int range) const
    {
        const editor::TSyntBlockRule* rule = R->RangeRule(range);
        const editor::TSyntRange& x = R->Range(range);
        const int last = LastToken(R, range);
        const QString first = QString::number(x.First);
        if (rule == UDM::rGlobVariable) {
            d.Names << TokenText(R, x.First), d.Kinds << QStringLiteral("variable");
            d.Texts << GetRangeTextForVar(R, x.First + 1, last, true), d.Positions << first;
        } else if (rule == UDM::rGlobConst) {
            d.Names << TokenText(R, x.First), d.Kinds << QStringLiteral("constant");
            d.Texts << GetRangeTextForVar(R, x.First + 2, last, true), d.Positions << first;
        } else if (rule == UDM::rGlobCursor) {
            d.Names << TokenText(R, x.First + 1), d.Kinds << QStringLiteral("cursor"), d.Texts << QString(), d.Positions << first;
        } else if (rule == UDM::rGlobFuncProc) {
            const QString word = TokenText(R, x.First).toLower();
            d.Names << TokenText(R, x.First + 1);
            d.Kinds << (word == QLatin1String("procedure") || word == QLatin1String("function") ? word : QStringLiteral("procedure/function"));
            QString text = GetRangeTextForVar(R, x.First + 1, last, true);
            const int open = text.indexOf(u'('), close = text.lastIndexOf(u')');
            d.Texts << (open >= 0 && close > open ? text.mid(open, close - open + 1) : QString());
            d.Positions << first;
        } else {
            d.Names << TokenText(R, x.First + 1), d.Kinds << QStringLiteral("local type"), d.Texts << QString();
            d.Positions << QString::number(range);
        }
    }

    void Into(TDeclarations& d) const
    {
        const qsizetype n = d.Names.size() + qsizetype(Front.size() + Back.size());
        d.Names.reserve(n), d.Kinds.reserve(n), d.Texts.reserve(n), d.Positions.reserve(n);
        for (auto it = Front.rbegin(); it != Front.rend(); ++it) Add(d, *it);
        for (const int range : Back) Add(d, range);
    }
};

} // namespace

QString GetSyntaxMemoText(editor::TSyntaxMemo* SynMemo)
{
    if (!SynMemo) return QString();
    const auto caret = SynMemo->CaretPos();
    const QString line = SynMemo->LineText(caret.Y);
    int pos = caret.X + 1;
    if (pos > line.size() || !UFunc::IsIdentChar(line[pos - 1])) pos = caret.X;
    return GetFullWordFromText(line, std::max(pos, 1), false);
}

bool IsAlias(editor::TSyntaxMemo* SynMemo, int ASelStart, const QString& pWord, QString& rQuery, int& pWithWith)
{
    rQuery.clear();
    editor::TSyntResults* r = ResultsOf(SynMemo);
    if (!r) return false;
    QList<UGetAliases::TTablesAliases> list;
    bool withWith = false;
    UGetAliases::GetAliases(r, ASelStart, list, withWith);
    const QString w = pWord.toUpper();
    for (const auto& a : list) {
        if (a.Alias.compare(w, Qt::CaseInsensitive) != 0) continue;
        rQuery = UFunc::AnsiUpperCaseForObjNameCharByChar(a.TableName);
        pWithWith = a.StartPosition;
        if (withWith && !rQuery.contains(u'.') && !rQuery.contains(u' '))
            for (const auto& b : list)
                if (b.FromWith && b.Alias.compare(rQuery, Qt::CaseInsensitive) == 0) {
                    rQuery = b.TableName.toUpper();
                    break;
                }
        return true;
    }
    return false;
}

bool CheckInputWordForAlias(editor::TSyntaxMemo* SynMemo, const QString& pWord, int ASelStart, QString& rQuery)
{
    if (!SynMemo || !pWord.contains(u'.')) return false;
    const QString alias = pWord.left(pWord.lastIndexOf(u'.'));
    if (alias.contains(u'.') || !ResultsOf(SynMemo)) return false;
    int with = 0;
    return IsAlias(SynMemo, ASelStart, alias, rQuery, with) && !rQuery.isEmpty();
}

bool GetTablesListFromCurrPos(editor::TSyntaxMemo* SynMemo, int ASelStart, TTablesList& TablesList)
{
    editor::TSyntResults* r = ResultsOf(SynMemo);
    if (!r) return !TablesList.isEmpty();
    QList<UGetAliases::TTablesAliases> list;
    bool withWith = false;
    UGetAliases::GetAliases(r, ASelStart, list, withWith);
    for (const auto& a : list) {
        QString owner, name;
        const int dot = a.TableName.indexOf(u'.');
        if (dot >= 0) {
            owner = a.TableName.left(dot);
            name = a.TableName.mid(dot + 1);
        } else {
            const QString upper = a.TableName.toUpper();
            if (upper.startsWith(QLatin1String("USER_")) || upper.startsWith(QLatin1String("ALL_")) || upper.startsWith(QLatin1String("DBA_")))
                TablesList.append({QStringLiteral("SYS"), upper});
            owner = DM ? DM->User : QString();
            name = a.TableName;
        }
        const TTablesItem item{UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(owner)),
                               UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(name))};
        bool known = false;
        for (const TTablesItem& t : TablesList) known = known || (t.TableOwner == item.TableOwner && t.TableName == item.TableName);
        if (!known) TablesList.append(item);
    }
    return !TablesList.isEmpty();
}

void GetLocalProcedures(editor::TSyntaxMemo* SynMemo, QStringList& Procedures, QStringList& TypesList, QStringList& PosList)
{
    editor::TSyntResults* r = ResultsOf(SynMemo);
    if (!r || !UDM::rGlobFuncProc) return;
    // One pass over the ranges for the procedures, then the lists made at their size.
    std::vector<int> found;
    for (int i = 0; i < r->RangeCount(); ++i)
        if (r->RangeRule(i) == UDM::rGlobFuncProc) found.push_back(r->Range(i).First);
    TypesList.reserve(TypesList.size() + qsizetype(found.size()));
    Procedures.reserve(Procedures.size() + qsizetype(found.size()));
    PosList.reserve(PosList.size() + qsizetype(found.size()));
    for (const int first : found) {
        TypesList << TokenText(r, first);
        Procedures << TokenText(r, first + 1);
        PosList << QString::number(r->Token(first).Start);
    }
}

bool IsLocalProcedure(editor::TSyntaxMemo* SynMemo, const QString& Name, const QString& Kind, QString& FoundKind, int& Position)
{
    if (Name.isEmpty()) return false;
    QStringList procedures, kinds, positions;
    GetLocalProcedures(SynMemo, procedures, kinds, positions);
    int found = -1;
    if (!Kind.isEmpty())
        for (int i = 0; i < procedures.size() && found < 0; ++i)
            if (procedures[i].compare(Name, Qt::CaseInsensitive) == 0 && kinds[i].compare(Kind, Qt::CaseInsensitive) == 0) found = i;
    for (int i = 0; i < procedures.size() && found < 0; ++i)
        if (procedures[i].compare(Name, Qt::CaseInsensitive) == 0) found = i;
    if (found < 0) return false;
    FoundKind = kinds[found];
    Position = positions[found].toInt();
    return true;
}

QString GetRangeTextForVar(const editor::TSyntResults* Results, int currInd, int LastInd, bool bLowerResult)
{
    if (!Results) return QString();
    QString s;
    s.reserve(64);
    const QString& text = Results->Text();
    LastInd = std::min(LastInd, Results->TokenCount() - 1);
    for (int i = std::max(currInd, 0); i <= LastInd; ++i) {
        const editor::TSyntToken& t = Results->Token(i);
        if (t.Type == editor::ttComment) continue;
        s += Results->TokenView(i);
        const int after = t.End();
        if (after < text.size() && (text[after] == u' ' || text[after] == u'\r' || text[after] == u'\n')) s += u' ';
        if (Results->TokenIs(i, "is")) break;
    }
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    if (s.endsWith(u',') || s.endsWith(u';') || (s.endsWith(u')') && !s.contains(u'('))) s.chop(1);
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return bLowerResult ? s.toLower() : s;
}

void GetAllUpVariables(editor::TSyntResults* Results, int CaretPos, TDeclarations& Declarations)
{
    if (!Results || !UDM::rGlobFuncProc) return;
    if (Results->RangeCount() == 0) Results->AnalyzeToCompletion();
    if (!Results->Complete()) Results->AnalyzeToCompletion();
    const int nearest = NearestRange(Results, CaretPos);
    if (nearest < 0) return;
    TCollector c{Results, {}, {}};
    int proc = nearest;
    while (proc >= 0 && Results->RangeRule(proc) != UDM::rGlobFuncProc) --proc;
    if (proc >= 0) {
        const int procLast = LastToken(Results, proc);
        for (int i = proc + 1; i < Results->RangeCount() && Results->Range(i).First < procLast; ++i) c.Read(i);
    }
    for (int i = nearest; i >= 0; --i) {
        const int parent = Results->Range(i).Parent;
        if (parent < 0 || Results->RangeRule(parent) == UDM::rGlobPackageBody) c.Read(i);
    }
    c.Into(Declarations);
}

void GetAllUpVariables(editor::TSyntaxMemo* SynMemo, TDeclarations& Declarations)
{
    editor::TSyntResults* r = ResultsOf(SynMemo);
    if (r) GetAllUpVariables(r, SynMemo->CaretCharPos(), Declarations);
}

void SeparateOwnNameDop(const QString& TypeName, QString& Owner, QString& Name, QString& Extra, const QString& UnitText)
{
    Extra.clear();
    const QString user = DM ? DM->User : QString();
    const QString type = UFunc::AnsiUpperCaseForObjNameCharByChar(TypeName.trimmed());
    const QStringList parts = type.split(u'.');
    auto unitOwner = [&] {
        const TOraObjectIg unit = GetOraObjectIgFromScript(UnitText, false);
        return unit.ObjectType != igUnknown && !unit.ObjectOwner.isEmpty() ? unit.ObjectOwner : user;
    };
    if (parts.size() == 1) {
        Owner = unitOwner();
        Name = type;
        return;
    }
    const QString first = UFunc::DeleteKavichki(parts[0]);
    if (parts.size() >= 3) {
        // owner.package.type
        Owner = first;
        Name = UFunc::DeleteKavichki(parts[1]);
        Extra = UFunc::DeleteKavichki(parts.mid(2).join(u'.'));
        return;
    }
    const bool isUser = first == user || (DM_SPR && DM_SPR->UsersList.contains(first));
    if (isUser) {
        Owner = first;
        Name = UFunc::DeleteKavichki(parts[1]);
    } else {
        // package.type of the unit's owner
        Owner = unitOwner();
        Name = first;
        Extra = UFunc::DeleteKavichki(parts[1]);
    }
}

TObjectTypeIg CheckInCodeVariables(editor::TSyntaxMemo* SynMemo, const QString& pWord, QString& AObjOwner, QString& AObjName,
                                   QString& AObjDopInfo, bool bTrimRight)
{
    editor::TSyntResults* r = ResultsOf(SynMemo);
    if (!r) return igUnknown;
    QString word = pWord;
    if (bTrimRight && word.contains(u'.')) word.truncate(word.lastIndexOf(u'.'));
    while (!word.isEmpty() && word.back().isSpace()) word.chop(1);
    if (word.isEmpty()) return igUnknown;
    TDeclarations d;
    GetAllUpVariables(r, SynMemo->CaretCharPos(), d);
    const int i = d.IndexOf(word);
    if (i < 0) return igUnknown;
    const QString kind = d.Kinds[i];
    const QString unitText = r->Text();
    TObjectTypeIg result = igUnknown;
    auto cursorQuery = [&](int firstToken) {
        int end = firstToken;
        while (end < r->TokenCount() && r->TokenText(end) != QLatin1String(";")) ++end;
        const int from = r->Token(firstToken).Start;
        const int to = end < r->TokenCount() ? r->Token(end).Start : r->Text().size();
        QString q = r->Text().mid(from, to - from);
        const int is = WholeWordAt(q.toLower(), "is");
        if (is >= 0) q = q.mid(is + 2);
        return q.trimmed();
    };
    if (kind == QLatin1String("cursor")) {
        result = igVarCursor;
        AObjName = d.Names[i];
        AObjDopInfo = cursorQuery(d.Positions[i].toInt());
    } else if (kind == QLatin1String("constant")) {
        result = igVarConstant;
        AObjDopInfo = word;
    } else if (kind == QLatin1String("variable")) {
        QString decl = d.Texts[i];
        const int rowtype = decl.indexOf(QLatin1String("%rowtype"));
        if (rowtype < 0) {
            const int assign = decl.indexOf(QLatin1String(":="));
            if (assign >= 0) decl = decl.left(assign);
            decl = decl.trimmed();
            const QStringList modes[] = {{QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("nocopy")},
                                         {QStringLiteral("out"), QStringLiteral("nocopy")},
                                         {QStringLiteral("nocopy")}};
            for (const QStringList& m : modes) {
                const QString w = UFunc::GetFirstWordWithDots(decl);
                if (!w.isEmpty() && UFunc::StringInArray(w.toLower(), m)) decl = decl.mid(decl.indexOf(w) + w.size()).trimmed();
            }
            const QString bare = decl.left(decl.indexOf(u'(') < 0 ? decl.size() : decl.indexOf(u'(')).trimmed();
            if (DM_SPR) DM_SPR->EnsureRows();
            const bool dataType = !decl.contains(u'.') && DM_SPR
                                  && DM_SPR->MT_DataTypes->Locate(QStringLiteral("Name"), bare, db::loCaseInsensitive)
                                  && DM_SPR->MT_DataTypes->FieldByName(QStringLiteral("Name"))->AsString().compare(bare, Qt::CaseInsensitive) == 0;
            if (decl.contains(QLatin1String("%type")) || dataType) {
                result = igVarSimpleVariable;
                AObjDopInfo = d.Positions[i];
            } else {
                result = igVarTypeVariable;
                SeparateOwnNameDop(decl, AObjOwner, AObjName, AObjDopInfo, unitText);
            }
        } else {
            result = igVarRowTypeVariable;
            const QString source = decl.left(rowtype).trimmed();
            const int dot = source.indexOf(u'.');
            if (dot < 0) {
                const int c = d.IndexOf(source);
                if (c >= 0 && d.Kinds[c] == QLatin1String("cursor")) {
                    AObjName = d.Names[c];
                    AObjDopInfo = cursorQuery(d.Positions[c].toInt());
                    return igVarCursor;
                }
                AObjName = UFunc::AnsiUpperCaseForObjNameCharByChar(source);
                AObjOwner = GetOraObjectIgFromScript(unitText, false).ObjectOwner;
                if (AObjOwner.isEmpty() && DM) AObjOwner = DM->User;
            } else {
                AObjOwner = UFunc::AnsiUpperCaseForObjNameCharByChar(source.left(dot));
                AObjName = UFunc::AnsiUpperCaseForObjNameCharByChar(source.mid(dot + 1));
            }
        }
    } else if (kind == QLatin1String("local type")) {
        result = igVarLocalType;
        AObjName = d.Names[i];
        AObjDopInfo = d.Positions[i];
    }
    if (result != igUnknown && AObjName.isEmpty()) {
        const TOraObjectIg unit = GetOraObjectIgFromScript(unitText, false);
        AObjOwner = unit.ObjectOwner;
        AObjName = unit.ObjectName;
    }
    return result;
}

} // namespace UParse
