#include "core/UCheckParamCompletionFunctions.h"

#include "core/UCacheCA.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"

namespace UCheckParamCompletionFunctions {

namespace {

struct TBuiltin {
    const char* Names;   // blank-separated
    const char* Form;    // "\n" between two forms
};

const TBuiltin Builtins[] = {
    {"abs acos atan chr cos ceil cosh exp floor ln sin sinh sqrt tan", "number"},
    {"atan2 corr", "number, number"},
    {"add_months", "date, num_months"},
    {"ascii", "single_character"},
    {"asciistr compose chartorowid hextoraw decompose upper lower length soundex initcap to_multi_byte "
     "to_single_byte to_yminterval",
     "string"},
    {"avg stddev sum variance", "[distinct] n"},
    {"bfilename", "directory, filename"},
    {"bitand covar_pop covar_samp nullif", "expr1, expr2"},
    {"bin_to_num coalesce dense_rank greatest least", "expr1, expr2, ... expr_n"},
    {"cast", "{expr|(subquery) | MULTISET(subquery)} AS type_name"},
    {"count max min", "[distinct] expr"},
    {"concat", "string1, string2"},
    {"convert", "string, new_char_set, old_char_set"},
    {"deref stddev_pop stddev_samp to_clob to_nchar to_nclob var_pop var_samp vsize", "expression"},
    {"dump", "expr, [return_format], [start_position], [length]"},
    {"from_tz", "timestamp_value, time_zone_value"},
    {"decode", "expression, search, result [, search, result]... [, default]"},
    {"log", "[base,] expression"},
    {"last_day", "date"},
    {"lpad", "string, padded_length [, pad_string]"},
    {"ltrim", "string [, trim_string]"},
    {"make_ref", "table, key"},
    {"mod", "m, n"},
    {"nvl", "expression, value_if_null"},
    {"nvl2", "expression, value_if_not_null, value_if_null"},
    {"new_time", "date, zone1, zone2"},
    {"next_day", "date, day_of_week"},
    {"nlssort", "string [, NLS_SORT = sort_sequence]"},
    {"numtodsinterval numtoyminterval", "number, expr"},
    {"power", "base, exponent"},
    {"rawtohex", "raw"},
    {"rowidtochar", "rowid"},
    {"round trunc", "number, [decimal_places]\ndate, [format]"},
    {"rpad", "string, padded_length, [pad_string]"},
    {"rtrim", "string, [trim_string]"},
    {"sign", "number "},
    {"sys_connect_by_path", "column, char"},
    {"instr", "string, substring [, start_position [, nth_appearance]]"},
    {"substr", "string, start_position [,length]"},
    {"sys_context", "namespace, parameter, [length]"},
    {"to_date to_number", "string, [format], [nls_lang]"},
    {"to_char to_binary_double to_binary_float to_timestamp to_timestamp_tz", "expr, [format], [nls_lang]"},
    {"to_dsinterval", "string, [nls_lang]"},
    {"to_lob", "long"},
    {"translate", "string, search_str, replace_str"},
    {"trim", "[leading|trailing|both [trim_character] from trim_source"},
    {"tz_offset", "timezone"},
    {"userenv", "option : entryid; sessionid; terminal; language; isdba; lang; instance; client_info"},
    {"months_between", "end_date, start_date"},
};

// Squeezes tabs and line breaks to single blanks.
QString Squeezed(QStringView text)
{
    QString s;
    s.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        const bool b = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
        if (b && blank) continue;
        s += b ? QChar(u' ') : c;
        blank = b;
    }
    return s;
}

// The text between the first "(" and the last ")", lower-cased outside quotes; empty without both.
QString Between(const QString& text)
{
    const qsizetype open = text.indexOf(u'('), close = text.lastIndexOf(u')');
    if (open < 0 || close < open) return QString();
    return UFunc::AnsiLowerCaseForObjNameCharByChar(text.mid(open + 1, close - open - 1));
}

bool IsDictionaryEntry(const QString& name)
{
    if (!DM_SPR) return false;
    DM_SPR->EnsureRows();
    return DM_SPR->MT_DataDictionaryViews->Locate(QStringLiteral("Name"), name, db::loCaseInsensitive);
}

} // namespace

void CheckInOracleFunctions(const QString& Name, QStringList& Lines)
{
    const QString n = Name.trimmed().toLower();
    if (n.isEmpty()) return;
    for (const TBuiltin& b : Builtins) {
        const QLatin1StringView names(b.Names);
        for (const auto word : QStringTokenizer(names, u' '))
            if (word == n) {
                Lines << QString::fromLatin1(b.Form).split(u'\n');
                return;
            }
    }
}

void CheckInCurrentFunc(editor::TSyntaxMemo* Editor, const QString& Name, QStringList& Lines)
{
    editor::TSyntResults* r = Editor ? Editor->SyntResults() : nullptr;
    if (!r || !UDM::rGlobFuncProc) return;
    const int caret = Editor->CaretCharPos();
    r->LexTo(caret);
    int cur = r->RangeAt(caret);
    if (cur < 0) {
        // Between ranges: the last range opened before the caret.
        for (int t = std::min(r->TokenAtOrAfter(caret), r->TokenCount() - 1); t >= 0 && cur < 0; --t)
            cur = r->FirstRangeFrom(t) < r->RangeCount() && r->Range(r->FirstRangeFrom(t)).First == t ? r->FirstRangeFrom(t) : -1;
        if (cur < 0) return;
    }
    const QString n = UFunc::AnsiLowerCaseForObjNameCharByChar(Name.trimmed());
    // The outermost subprograms are those of the lowest level a subprogram range has.
    auto isFunc = [&](int i) { return r->RangeRule(i) == UDM::rGlobFuncProc; };
    // The enclosing subprogram: the caret's outermost subprogram ancestor.
    int enclosing = -1, top = -1;
    for (int i = cur; i >= 0; i = r->Range(i).Parent)
        if (isFunc(i)) enclosing = i;
    top = enclosing >= 0 ? r->Range(enclosing).Level : -1;
    if (top < 0) {
        // Not inside a subprogram: the level of the subprograms beside the caret.
        for (int i = cur; i >= 0 && top < 0; --i)
            if (isFunc(i)) top = r->Range(i).Level;
        if (top < 0) return;
    }
    const int topParent = enclosing >= 0 ? r->Range(enclosing).Parent : -2;
    for (int i = cur; i >= 0; --i) {
        if (!isFunc(i)) continue;
        const editor::TSyntRange& g = r->Range(i);
        const bool visible = (g.Level == top && (topParent == -2 || g.Parent == topParent))
                             || (enclosing >= 0 && g.Level == top + 1 && g.Parent == enclosing);
        if (!visible || g.First + 1 >= r->TokenCount()) continue;
        const QStringView word = r->TokenView(g.First + 1);
        if (word.size() != n.size() || UFunc::AnsiLowerCaseForObjNameCharByChar(word.toString()) != n) continue;
        const int last = g.Closed() ? g.Last : r->TokenCount() - 1;
        int is = -1;
        for (int t = g.First + 2; t <= last && is < 0; ++t)
            if (r->TokenIs(t, "is")) is = t;
        if (is < 0) continue;
        const int start = r->Token(g.First).Start;
        const QString head = Squeezed(QStringView(r->Text()).mid(start, r->Token(is).Start - start));
        const QString params = Between(head);
        if (!params.isEmpty()) Lines << params;
    }
}

std::function<TOraObjectIg(const QString&)>& ScriptUnit()
{
    static std::function<TOraObjectIg(const QString&)> route;
    return route;
}

void CheckInFuncProcAndPackages(editor::TSyntaxMemo* Editor, const QStringList& Parts, QStringList& Lines)
{
    if (Parts.isEmpty() || Parts.size() > 3) return;
    const QString key = Parts.join(u'\n');
    if (UCacheCA::CheckWordInCacheSL(key)) {
        UCacheCA::LoadFromCacheSL(key, Lines);
        return;
    }
    if (!DM) return;
    QStringList found;
    bool failed = false;
    auto ask = [&](TObjectTypeIg kind, const QString& owner, const QString& name, const QString& member) {
        if (failed) return;
        try {
            UObjectsOperations::GetFuncsVariants(kind, owner, name, member, member.isEmpty() ? name : member, found);
        } catch (const rtl::EAbort&) {
            failed = true;   // shown by the look-up
        }
    };
    if (Parts.size() == 1) {
        ask(igUnknown, DM->User, Parts[0], QString());
    } else if (Parts.size() == 2) {
        if (IsDictionaryEntry(Parts[0])) ask(igPackageProcFunc, QStringLiteral("SYS"), Parts[0], Parts[1]);
        if (found.isEmpty()) {
            ask(igUnknown, Parts[0], Parts[1], QString());
            ask(igPackageProcFunc, DM->User, Parts[0], Parts[1]);
        }
        if (found.isEmpty() && Editor && ScriptUnit()) {
            const TOraObjectIg unit = ScriptUnit()(Editor->Text());
            if (unit.ObjectType == igPackage_Body && !unit.ObjectOwner.isEmpty())
                ask(igPackageProcFunc, unit.ObjectOwner, Parts[0], Parts[1]);
        }
    } else {
        ask(igPackageProcFunc, Parts[0], Parts[1], Parts[2]);
    }
    QStringList lines;
    lines.reserve(found.size());
    for (const QString& f : found) lines << Between(f);
    Lines << lines;
    if (!failed && !lines.isEmpty()) UCacheCA::SaveToCacheSL(key, lines);
}

} // namespace UCheckParamCompletionFunctions
