#include "platform/rtl/IniFiles.h"

#include <QFileInfo>

#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

// Blanks and U+FEFF (a byte-order mark that is not the file's first character,
// left by an editor) around a name are not part of it.
bool IsPadding(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

QStringView Trimmed(QStringView s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && IsPadding(s[a])) ++a;
    while (b > a && IsPadding(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// No line the program writes holds a control character other than a tab.
bool HoldsControl(QStringView s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7F) return true;
    }
    return false;
}

// The first section of a name is the one found.
void AddFirst(QHash<QString, qsizetype>& index, const QString& key, qsizetype at)
{
    if (!index.contains(key)) index.insert(key, at);
}

} // namespace

void TIniFile::TKeyIndex::Clear()
{
    FListed.clear();
    FHashed.clear();
}

void TIniFile::TKeyIndex::AddFirst(const QString& key, qsizetype line)
{
    if (!FHashed.isEmpty()) {
        rtl::AddFirst(FHashed, key, line);
        return;
    }
    if (Find(key) >= 0) return;
    if (FListed.size() < kListed) {
        FListed.append({key, line});
        return;
    }
    FHashed.reserve(2 * kListed);
    for (const auto& [k, at] : std::as_const(FListed)) FHashed.insert(k, at);
    FHashed.insert(key, line);
    FListed.clear();
}

qsizetype TIniFile::TKeyIndex::Find(const QString& key) const
{
    if (!FHashed.isEmpty()) return FHashed.value(key, -1);
    for (const auto& [k, at] : FListed)
        if (k == key) return at;
    return -1;
}

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) return;
    TTextEncoding encoding = TTextEncoding::Utf8;
    SetText(LoadTextFile(fileName, &encoding));
    if (encoding == TTextEncoding::Utf16LE || encoding == TTextEncoding::Utf16BE) FEncoding = encoding;
    if (FJunkLines == 0) return;
    const QString reason = QStringLiteral("%1 of its lines (the first is line %2) are neither a section, a key=value nor a "
                                          "comment; they were dropped, the other lines kept")
                               .arg(FJunkLines)
                               .arg(FFirstJunkLine);
    // Under the save lock, and copied rather than moved, so that another running
    // copy never finds the file missing nor has its save written over.
    try {
        TFileSaveLock lock(fileName);
        KeepDamagedCopy(fileName, reason);
        UpdateFile();   // every other reader gets the readable lines at once
    } catch (const Exception&) {
        // The next save writes them; the file stays as it is until then.
    }
}

const TIniFile::TSection* TIniFile::FindSection(const QString& name) const
{
    const auto it = FSectionIndex.constFind(CaseInsensitiveKey(name));
    return it == FSectionIndex.constEnd() ? nullptr : &FSections[*it];
}

TIniFile::TSection* TIniFile::FindSection(const QString& name)
{
    // Through the non-const index, so that a copy of this file sharing the
    // sections is not changed with it.
    const TSection* s = std::as_const(*this).FindSection(name);
    return s ? &FSections[s - FSections.constData()] : nullptr;
}

TIniFile::TSection& TIniFile::AddSection(const QString& name)
{
    FSections.append(TSection{name.isNull() ? QStringLiteral("") : name, {}, {}});
    FSectionIndex.insert(CaseInsensitiveKey(name), FSections.size() - 1);
    return FSections.last();
}

const TIniFile::TLine* TIniFile::FindLine(const TSection& section, const QString& key)
{
    const qsizetype at = section.Keys.Find(CaseInsensitiveKey(key));
    return at < 0 ? nullptr : &section.Lines[at];
}

void TIniFile::IndexKeys(TSection& section)
{
    section.Keys.Clear();
    for (qsizetype i = 0; i < section.Lines.size(); ++i)
        if (!section.Lines[i].Key.isEmpty()) section.Keys.AddFirst(CaseInsensitiveKey(section.Lines[i].Key), i);
}

void TIniFile::IndexSections()
{
    FSectionIndex.clear();
    for (qsizetype i = 0; i < FSections.size(); ++i)
        if (!FSections[i].Name.isNull()) AddFirst(FSectionIndex, CaseInsensitiveKey(FSections[i].Name), i);
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const TSection* s = FindSection(section);
    const TLine* l = s ? FindLine(*s, ident) : nullptr;
    return l ? l->Value : defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    if (value.contains(u'\r') || value.contains(u'\n'))
        throw EConvertError(QStringLiteral("The value of \"%1\" in section \"%2\" holds a line break and cannot be written to \"%3\"")
                                .arg(ident, section, FFileName));
    TSection* s = FindSection(section);
    if (!s) s = &AddSection(section);
    if (const TLine* l = FindLine(*s, ident)) {
        s->Lines[l - s->Lines.constData()].Value = value;
        return;
    }
    // New keys go after the section's last key, before its trailing blank lines
    // (which hold no key, so the index of the keys stays as it is).
    qsizetype at = s->Lines.size();
    while (at > 0 && s->Lines[at - 1].Key.isEmpty() && s->Lines[at - 1].Value.trimmed().isEmpty())
        --at;
    const QString key = ident.trimmed();
    s->Lines.insert(at, TLine{key, value});
    s->Keys.AddFirst(CaseInsensitiveKey(key), at);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    int v = 0;
    return TryStrToInt(ReadString(section, ident, QString()).trimmed(), v) ? v : defaultValue;
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const
{
    const TSection* s = FindSection(section);
    return s && FindLine(*s, ident);
}

void TIniFile::ReadSections(QStringList& strings) const
{
    strings.clear();
    for (const TSection& s : FSections)
        if (!s.Name.isNull())
            strings.append(s.Name);
}

void TIniFile::ReadSection(const QString& section, QStringList& strings) const
{
    strings.clear();
    if (const TSection* s = FindSection(section))
        for (const TLine& l : s->Lines)
            if (!l.Key.isEmpty())
                strings.append(l.Key);
}

void TIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    strings.clear();
    if (const TSection* s = FindSection(section))
        for (const TLine& l : s->Lines)
            if (!l.Key.isEmpty())
                strings.append(l.Key + u'=' + l.Value);
}

void TIniFile::ForEachValue(const std::function<void(const QString&, const QString&, const QString&)>& fn) const
{
    for (const TSection& s : FSections)
        if (!s.Name.isNull())
            for (const TLine& l : s.Lines)
                if (!l.Key.isEmpty())
                    fn(s.Name, l.Key, l.Value);
}

void TIniFile::EraseSection(const QString& section)
{
    // Every section of that name goes, as a file may repeat a header.
    const QString key = CaseInsensitiveKey(section);
    if (!FSectionIndex.contains(key)) return;
    FSections.removeIf([&key](const TSection& s) { return !s.Name.isNull() && CaseInsensitiveKey(s.Name) == key; });
    IndexSections();
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    TSection* s = FindSection(section);
    if (!s) return;
    const qsizetype at = s->Keys.Find(CaseInsensitiveKey(ident));
    if (at < 0) return;
    s->Lines.remove(at);
    IndexKeys(*s);   // a second key of that name, if any, is found from now on
}

void TIniFile::Clear()
{
    FSections.clear();
    FSectionIndex.clear();
}

QString TIniFile::GetText() const
{
    QString out;
    for (const TSection& s : FSections) {
        if (!s.Name.isNull())
            out += u'[' + s.Name + QStringLiteral("]\n");
        for (const TLine& l : s.Lines)
            out += (l.Key.isEmpty() ? l.Value : l.Key + u'=' + l.Value) + u'\n';
    }
    return out;
}

void TIniFile::SetText(const QString& text)
{
    Clear();
    FJunkLines = 0;
    FFirstJunkLine = 0;
    const QStringView all(text);
    const qsizetype n = all.size();
    // Room for the sections at once rather than by doubling: a header starts a line.
    const qsizetype headers = all.count(QStringView(u"\n[")) + 1;
    FSections.reserve(headers + 1);
    FSectionIndex.reserve(headers);
    TSection* current = nullptr;
    int lineNo = 0;
    // Lines end at CR LF, CR or LF; a line break at the end ends the last line. Lines are read
    // where they stand in the text.
    for (qsizetype at = 0; at < n;) {
        qsizetype end = at;
        while (end < n && all[end] != u'\n' && all[end] != u'\r') ++end;
        const QStringView raw = all.mid(at, end - at);
        at = end < n && all[end] == u'\r' && end + 1 < n && all[end + 1] == u'\n' ? end + 2 : end + 1;
        ++lineNo;
        const QStringView t = Trimmed(raw);
        const bool header = t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']');
        const bool comment = t.startsWith(u';') || t.startsWith(u'#');
        const qsizetype eq = raw.indexOf(u'=');
        const QStringView key = eq > 0 ? Trimmed(raw.left(eq)) : QStringView();
        if (HoldsControl(raw) || (!header && !comment && !t.isEmpty() && key.isEmpty())) {
            if (FJunkLines++ == 0) FFirstJunkLine = lineNo;
            continue;
        }
        if (header) {
            // A repeated header continues the section it names.
            const QString name = Trimmed(t.mid(1, t.size() - 2)).toString();
            const QString index = CaseInsensitiveKey(name);
            const auto it = FSectionIndex.constFind(index);
            if (it != FSectionIndex.constEnd()) {
                current = &FSections[*it];
            } else {
                FSections.append(TSection{name.isNull() ? QStringLiteral("") : name, {}, {}});   // null: the nameless first
                FSectionIndex.insert(index, FSections.size() - 1);
                current = &FSections.last();
            }
            continue;
        }
        if (!current) {
            FSections.append(TSection{QString(), {}, {}});
            current = &FSections.last();
        }
        if (comment || t.isEmpty()) {
            current->Lines.append(TLine{QString(), raw.toString()});
        } else {
            QString name = key.toString();
            current->Keys.AddFirst(CaseInsensitiveKey(name), current->Lines.size());
            current->Lines.append(TLine{std::move(name), raw.mid(eq + 1).toString()});
        }
    }
}

void TIniFile::UpdateFile() const
{
    SaveTextFile(FFileName, GetText(), FEncoding);
}

} // namespace rtl
