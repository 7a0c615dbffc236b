#include "browser/UFindUsageSearch.h"

#include <QSet>
#include <QStringList>

#include <string_view>
#include <utility>

#include "platform/dac/OraDataSet.h"
#include "platform/rtl/SysUtils.h"

namespace UFindUsage {

const char* const kDependencies = "select &owner owner, name, type\n"
                                  "from sys.&view\n"
                                  "where\n"
                                  "  referenced_owner = :o\n"
                                  "  and referenced_name = :n\n"
                                  "  and referenced_type = :t\n"
                                  "order by 1,2,3";
const char* const kDependSynonyms = "select referenced_owner, referenced_name, &owner owner, name, type\n"
                                    "from sys.&view\n"
                                    "where\n"
                                    "  (referenced_owner, referenced_name) in (&on)\n"
                                    "  and referenced_type = 'SYNONYM'\n"
                                    "order by 1,2,3,4,5";
// Ordered, so the lines of a unit come together and in their order.
const char* const kSources = "select\n"
                             "  &owner owner,\n"
                             "  name,\n"
                             "  type,\n"
                             "  text,\n"
                             "  line\n"
                             "from\n"
                             "  sys.&view_source\n"
                             "where\n"
                             "  (owner,name,type) in (&objects)\n"
                             "order by owner, name, type, line";

namespace {

// Lines are handed over after this many source rows were scanned, so they show as they come.
constexpr int kLinesBatch = 5000;

QString Lit(const QString& s)
{
    QString d = s;
    d.replace(u'\'', QStringLiteral("''"));
    return u'\'' + d + u'\'';
}

// Opens the query on the DBA view when allowed; a failure there reads the ALL_ view instead and
// tells the sink.
void OpenWithFallback(dac::TOraQuery* q, const QString& macro, const QString& dba, const QString& all, bool useDba,
                      const std::function<void()>& failed)
{
    q->MacroByName(macro)->SetValue(useDba ? dba : all);
    try {
        q->Open();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // A break is no failure of the view.
        if (!useDba || rtl::EOraError::ParseCode(e.Message()) == 1013) throw;
        if (failed) failed();
        q->Close();
        q->MacroByName(macro)->SetValue(all);
        q->Open();
    }
}

} // namespace

void Run(const TSearch& S, dac::TOraQuery* Dependencies, dac::TOraQuery* DependSynonyms, dac::TOraQuery* Sources,
         const std::function<bool()>& Stop, const TSink& Sink)
{
    dac::TOraQuery* q = Dependencies;
    q->Close();
    q->ParamByName(QStringLiteral("o"))->SetAsString(S.Owner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(S.Name);
    q->ParamByName(QStringLiteral("t"))->SetAsString(S.Type);
    OpenWithFallback(q, QStringLiteral("view"), QStringLiteral("dba_dependencies"), QStringLiteral("all_dependencies"),
                     S.DbaDependencies, Sink.DbaDependenciesFailed);
    const QString view = q->MacroByName(QStringLiteral("view"))->Value();
    std::vector<TDependent> found;
    QStringList objects, synonyms;
    QSet<QString> listed;
    const auto object = [&objects, &listed](const QString& o, const QString& n, const QString& t) {
        const QString item = u'(' + Lit(o) + u',' + Lit(n) + u',' + Lit(t) + u')';
        if (!listed.contains(item)) {
            listed.insert(item);
            objects << item;
        }
    };
    for (q->First(); !q->Eof(); q->Next()) {
        TDependent d;
        d.Owner = q->Fields().Fields(0)->AsString();
        d.Name = q->Fields().Fields(1)->AsString();
        d.Type = q->Fields().Fields(2)->AsString();
        object(d.Owner, d.Name, d.Type);
        if (d.Type == QLatin1String("SYNONYM")) synonyms << u'(' + Lit(d.Owner) + u',' + Lit(d.Name) + u')';
        found.push_back(std::move(d));
    }
    q->Close();
    if (Sink.Dependents) Sink.Dependents(std::move(found));
    if (Stop()) return;

    if (!synonyms.isEmpty()) {
        dac::TOraQuery* s = DependSynonyms;
        s->Close();
        s->MacroByName(QStringLiteral("view"))->SetValue(view);
        s->MacroByName(QStringLiteral("on"))->SetValue(synonyms.join(u','));
        s->Open();
        std::vector<TDependent> users;
        for (s->First(); !s->Eof(); s->Next()) {
            TDependent d;
            d.SynOwner = s->Fields().Fields(0)->AsString();
            d.SynName = s->Fields().Fields(1)->AsString();
            d.Owner = s->Fields().Fields(2)->AsString();
            d.Name = s->Fields().Fields(3)->AsString();
            d.Type = s->Fields().Fields(4)->AsString();
            object(d.Owner, d.Name, d.Type);
            users.push_back(std::move(d));
        }
        s->Close();
        if (!users.empty() && Sink.Dependents) Sink.Dependents(std::move(users));
        if (Stop()) return;
    }

    if (objects.isEmpty()) return;
    dac::TOraQuery* s = Sources;
    s->Close();
    s->MacroByName(QStringLiteral("objects"))->SetValue(objects.join(u','));
    OpenWithFallback(s, QStringLiteral("view_source"), QStringLiteral("dba_source"), QStringLiteral("all_source"), S.DbaSource,
                     Sink.DbaSourceFailed);
    db::TField* owner = s->Fields().Fields(0);
    db::TField* name = s->Fields().Fields(1);
    db::TField* type = s->Fields().Fields(2);
    db::TField* text = s->Fields().Fields(3);
    db::TField* line = s->Fields().Fields(4);
    std::vector<TSourceLine> lines;
    int scanned = 0;
    for (s->First(); !s->Eof(); s->Next()) {
        const QString t = text->AsString();
        if (FindObjInStr(S.Owner, S.Name, t))
            lines.push_back({owner->AsString(), name->AsString(), type->AsString(), line->AsInteger(), t});
        if (++scanned % kLinesBatch == 0) {
            if (!lines.empty() && Sink.Lines) Sink.Lines(std::exchange(lines, {}));
            if (Stop()) break;
        }
    }
    s->Close();
    if (!lines.empty() && Sink.Lines) Sink.Lines(std::move(lines));
}

} // namespace UFindUsage

namespace {

// The letters before a name that end a word; after it also "),;%@". A table of the Latin-1
// range: the scan asks it for every hit.
struct TSeparators {
    bool Before[256] = {}, After[256] = {};
    TSeparators()
    {
        for (const char c : std::string_view("\t\n\r (*+-./<=>|")) Before[uchar(c)] = After[uchar(c)] = true;
        for (const char c : std::string_view("),;%@")) After[uchar(c)] = true;
    }
};
const TSeparators kSeparators;

bool Separator(char16_t c, bool after) { return c < 256 && (after ? kSeparators.After[c] : kSeparators.Before[c]); }

// An ASCII letter as lower case, anything else as it is.
constexpr char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Whether a letter of the text is the name's letter p (ASCII, lower-cased) without regard to
// case: as QString's comparison folds them, so that a folded letter such as U+017F is "s" too.
inline bool SameLetter(char16_t c, char16_t p)
{
    if (c < 128) return LowerAscii(c) == p;
    return QChar::toCaseFolded(char32_t(c)) == p;
}

// The scan for a name of ASCII letters: the text is walked once, letter by letter, with no
// copy and no case conversion of the line.
bool FindAsciiWord(QStringView name, QStringView text)
{
    const qsizetype m = name.size(), n = text.size();
    if (m > n) return false;
    char16_t lower[128];
    for (qsizetype i = 0; i < m; ++i) lower[i] = LowerAscii(name[i].unicode());
    const char16_t* t = text.utf16();
    const char16_t first = lower[0];
    const bool letter = first >= u'a' && first <= u'z';
    for (qsizetype at = 0; at + m <= n; ++at) {
        const char16_t c = t[at];
        // Most letters are ruled out by the first comparison.
        if (letter ? (c | 0x20) != first && (c < 128 || !SameLetter(c, first)) : c != first) continue;
        qsizetype k = 1;
        while (k < m && SameLetter(t[at + k], lower[k])) ++k;
        if (k < m) continue;
        if ((at == 0 || Separator(t[at - 1], false)) && (at + m == n || Separator(t[at + m], true))) return true;
    }
    return false;
}

bool AsciiName(QStringView name)
{
    if (name.size() > 128) return false;
    for (const QChar c : name)
        if (c.unicode() >= 128) return false;
    return true;
}

} // namespace

bool FindObjInStr(const QString&, const QString& FindObjectName, const QString& Text)
{
    // Compared without regard to case in place: a line is never copied to be upper-cased.
    const qsizetype size = FindObjectName.size();
    if (size == 0) return false;
    if (AsciiName(FindObjectName)) return FindAsciiWord(FindObjectName, Text);
    for (qsizetype at = Text.indexOf(FindObjectName, 0, Qt::CaseInsensitive); at >= 0;
         at = Text.indexOf(FindObjectName, at + 1, Qt::CaseInsensitive)) {
        const char16_t before = at == 0 ? u' ' : Text[at - 1].unicode();
        const qsizetype end = at + size;
        const bool afterOk = end >= Text.size() || Separator(Text[end].unicode(), true);
        if (Separator(before, false) && afterOk) return true;
    }
    return false;
}
