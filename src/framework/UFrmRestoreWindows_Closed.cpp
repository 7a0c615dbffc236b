// The closed-window store: a closed script window's text in a file of its own and a line
// "<file>;<kind word>;<caption>" at the top of the store, read back by "Recently closed windows".

#include <QFile>

#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Strings.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace UFrmRestoreWindows {

namespace {

// The store's lines; none when it does not exist.
QStringList LoadStoreLines()
{
    const QString fileName = GetSaveScriptOnCloseWindowFileName();
    if (!QFile::exists(fileName)) return {};
    QString text = rtl::LoadTextFile(fileName);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // The break after the last line ends it; it starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void SaveStoreLines(const QStringList& Lines)
{
    QString text;
    for (const QString& l : Lines) text += l + QStringLiteral("\r\n");
    rtl::SaveTextFile(GetSaveScriptOnCloseWindowFileName(), text, rtl::TTextEncoding::Utf8, true);
}

// The file a line names, when it is one the store makes; empty otherwise.
QString StoreFileOfLine(const QString& Line)
{
    const QString name = Line.section(u';', 0, 0);
    return IsStoreFileName(name) ? UFunc::GetProgramSettingsDir() + name : QString();
}

} // namespace

bool IsStoreFileName(const QString& Name)
{
    if (Name.size() != 36 || !Name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)) return false;
    for (int i = 0; i < 32; ++i) {
        const QChar c = Name[i];
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (!hex) return false;
    }
    return true;
}

void SaveScriptOnCloseWindow(TFrmMDIChildWithScript* window)
{
    if (!window) return;
    const TWindowKind* kind = nullptr;
    for (const QString& word : KnownClassWords()) {
        const TWindowKind* k = WindowKindOf(word);
        if (k && k->ClassName == window->WindowClassName()) kind = k;
    }
    if (!kind) return;
    const QString text = kind->ClosedText ? kind->ClosedText(window) : kind->MainText(window);
    if (text.size() < 10) return;
    try {
        QStringList lines = LoadStoreLines();
        const int limit = Prefs().Get(Pref::SECountSaveWindowsScripts);
        while (!lines.isEmpty() && lines.size() >= limit) {
            const QString old = StoreFileOfLine(lines.takeLast());
            if (!old.isEmpty() && QFile::exists(old)) QFile::remove(old);
        }
        const QString name = UFunc::GetNewGUID() + QStringLiteral(".dat");
        // The text is on disk before the line that names it.
        rtl::SaveTextFile(UFunc::GetProgramSettingsDir() + name, text, rtl::TTextEncoding::Utf8, true);
        lines.prepend(name + u';' + kind->ClassWord + u';' + window->windowTitle());
        SaveStoreLines(lines);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception&) {
        // Keeping a copy never stops a window from closing.
    }
}

QList<TClosedWindow> LoadClosedWindows(int Count)
{
    QList<TClosedWindow> result;
    const QStringList lines = LoadStoreLines();
    for (int i = 0; i < lines.size() && i < Count; ++i) {
        const QString& line = lines.at(i);
        // The second ";" (counted from the line's second character) ends the hint.
        const int first = line.indexOf(u';', 1);
        const int second = first >= 0 ? line.indexOf(u';', first + 1) : -1;
        if (second < 0) result.append({line, QString()});
        else result.append({line.mid(second + 1), line.left(second)});
    }
    return result;
}

void OpenClosedWindow(const QString& Caption, const QString& Hint)
{
    const QString fileName = Hint.section(u';', 0, 0);
    const QString word = Hint.section(u';', 1);
    const QString path = IsStoreFileName(fileName) ? UFunc::GetProgramSettingsDir() + fileName : QString();
    if (path.isEmpty() || !QFile::exists(path)) {
        UFunc::ShowErrorMsg(QStringLiteral("File not found."));
        return;
    }
    const QString text = rtl::LoadTextFile(path);
    const TWindowKind* kind = WindowKindOf(word);
    // A kind whose window is not there yet opens its text in a SQL window.
    if (!kind && KnownClassWords().contains(word)) kind = WindowKindOf(QStringLiteral("SQL Window"));
    if (!kind) return;
    TFrmMDIChildWithScript* w = kind->Create(Caption, text);
    if (w) w->show();
}

} // namespace UFrmRestoreWindows
