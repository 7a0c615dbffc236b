#include "platform/rtl/IniFiles.h"

#include <QFileInfo>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace rtl {

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName)
{
    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
        SetText(LoadTextFile(fileName));
}

const TIniFile::TSection* TIniFile::FindSection(const QString& name) const
{
    for (const TSection& s : FSections)
        if (!s.Name.isNull() && SameName(s.Name, name))
            return &s;
    return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const QString& name)
{
    // Through the non-const index, so that a copy of this file sharing the
    // sections is not changed with it.
    const TSection* s = std::as_const(*this).FindSection(name);
    return s ? &FSections[s - FSections.constData()] : nullptr;
}

const TIniFile::TLine* TIniFile::FindLine(const TSection& section, const QString& key)
{
    for (const TLine& l : section.Lines)
        if (!l.Key.isEmpty() && SameName(l.Key, key))
            return &l;
    return nullptr;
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
    if (!s) {
        FSections.append(TSection{section.isNull() ? QStringLiteral("") : section, {}});
        s = &FSections.last();
    }
    if (const TLine* l = FindLine(*s, ident)) {
        s->Lines[l - s->Lines.constData()].Value = value;
        return;
    }
    // New keys go after the section's last key, before its trailing blank lines.
    int at = s->Lines.size();
    while (at > 0 && s->Lines[at - 1].Key.isEmpty() && s->Lines[at - 1].Value.trimmed().isEmpty())
        --at;
    s->Lines.insert(at, TLine{ident.trimmed(), value});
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
    for (int i = FSections.size() - 1; i >= 0; --i)
        if (!FSections[i].Name.isNull() && SameName(FSections[i].Name, section))
            FSections.remove(i);
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    TSection* s = FindSection(section);
    if (!s)
        return;
    for (int i = 0; i < s->Lines.size(); ++i)
        if (!s->Lines[i].Key.isEmpty() && SameName(s->Lines[i].Key, ident)) {
            s->Lines.remove(i);
            return;
        }
}

void TIniFile::Clear()
{
    FSections.clear();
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
    FSections.clear();
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normalized.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // the line break that ends the last line
    TSection* current = nullptr;
    for (const QString& raw : lines) {
        const QString t = raw.trimmed();
        if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']')) {
            // A repeated header continues the section it names.
            QString name = t.mid(1, t.size() - 2).trimmed();
            if (name.isNull())
                name = QStringLiteral("");
            current = FindSection(name);
            if (!current) {
                FSections.append(TSection{name, {}});
                current = &FSections.last();
            }
            continue;
        }
        if (!current) {
            FSections.append(TSection{QString(), {}});
            current = &FSections.last();
        }
        const int eq = raw.indexOf(u'=');
        const QString key = eq > 0 ? raw.left(eq).trimmed() : QString();
        if (key.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            current->Lines.append(TLine{QString(), raw});
        else
            current->Lines.append(TLine{key, raw.mid(eq + 1)});
    }
}

void TIniFile::UpdateFile() const
{
    SaveTextFile(FFileName, GetText(), TTextEncoding::Utf8);
}

} // namespace rtl
