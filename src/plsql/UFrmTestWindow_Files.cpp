// The test-script file: the script with its variables and watch list, or, when the preference
// says so, the script alone as plain SQL.
//
// Layout: "-- Kestrin Test script", "-- 1", "-- n" and the n script lines as they stand; "-- p"
// and six marked lines per variable (Variable, CheckedParam, Type, TypeName, Value, InOut);
// "-- w" and six marked lines per watch row (VarName, CheckedVar, Format, ID, Parent_ID,
// ExtVarSettings). A marked line is "-- " and its value; a line without the marker is read as it
// stands. Values that may hold line breaks (a variable's value, a watch's name, format and
// settings) are folded onto their line with "<kestrin_new_line>".
//
// The script's lines are the editor's lines: a text ending with a line break has an empty last
// line, so that it comes back exactly; an empty text has none. Lines end with CR LF; the file is
// written in the editor's coding (an ANSI text that cannot hold every character asks to become
// UTF-8, never a lossy write) and read by its byte-order mark, else as UTF-8, else as
// Windows-1252. A count that is missing, no integer or larger than the lines that follow ends the
// reading at its section; what was read stays.

#include "plsql/UFrmTestWindow.h"

#include "core/UDM_Pref.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UPreferences.h"
#include "framework/UMDIChildClassesCustom_Backup.h"
#include "platform/dac/OraSQL.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UTestWindowTables.h"

namespace {

const QString kHeader = QStringLiteral("Kestrin Test script");
const QString kVersion = QStringLiteral("1");
const QString kMarker = QStringLiteral("-- ");
const QString kBreak = QStringLiteral("\r\n");

// The lines of a text: each line break ends one; with LastLineAlways the part after the last
// break is a line even when empty (the editor's lines), else only when it holds something (the
// lines of a file).
QStringList SplitLines(const QString& Text, bool LastLineAlways)
{
    QStringList lines;
    if (Text.isEmpty()) return lines;
    const QChar* p = Text.constData();
    const qsizetype n = Text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != u'\r' && p[i] != u'\n') continue;
        lines << Text.mid(start, i - start);
        if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n || LastLineAlways) lines << Text.mid(start);
    return lines;
}

QString Unmarked(const QString& Line)
{
    return Line.startsWith(kMarker) ? Line.mid(kMarker.size()) : Line;
}

// The count a line gives; -1 when it is none.
int CountOf(const QStringList& Lines, qsizetype At)
{
    if (At >= Lines.size()) return -1;
    bool ok = false;
    const int n = Unmarked(Lines.at(At)).toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

rtl::TTextEncoding EncodingOf(const editor::TSyntaxMemo* Memo)
{
    switch (Memo->TextCoding()) {
    case editor::tcUTF8: return Memo->Utf8Bom() ? rtl::TTextEncoding::Utf8Bom : rtl::TTextEncoding::Utf8;
    case editor::tcUnicode: return rtl::TTextEncoding::Utf16LE;
    case editor::tcSwapUnicode: return rtl::TTextEncoding::Utf16BE;
    case editor::tcAnsi: break;
    }
    return rtl::TTextEncoding::Windows1252;
}

QString BoolText(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

QString TypeName(const QVariant& Code)
{
    if (Code.isNull()) return QString();
    for (const auto& [code, name] : TDMTestWGeneral::ParamTypes())
        if (code == Code.toInt()) return name;
    return QString();
}

} // namespace

bool TFrmTestWindow::SaveTextToFile(bool SaveAs)
{
    // 1. The name, by the file kind.
    const bool sqlFormat = Prefs().Get(Pref::CBSaveTestScriptinSQLFormat);
    QString fileName = FileInfo->FFileName;
    if (fileName.isEmpty() || SaveAs) {
        const int kind = sqlFormat ? 1 : 10;
        if (!sqlFormat && DM_Pref && DM_Pref->MT_FilesExtAndPaths->Active()
            && DM_Pref->MT_FilesExtAndPaths->Lookup(QStringLiteral("ID"), kind, QStringLiteral("Ext")).isNull())
            return false;
        if (!ChooseSaveFileName(kind, fileName, fileName)) return false;
    }
    // 3. The lines (built before the backup: the coding question may still end the save).
    const QStringList script = SplitLines(SMSQLWin->Text(), true);
    QString text;
    if (sqlFormat) {
        text = script.join(kBreak);
    } else {
        QStringList sections;
        const auto mark = [&sections](const QString& value) { sections << kMarker + value; };
        PostParamsEdit();
        {
            TKeepRow keep(MT_Params);
            mark(QString::number(MT_Params->RecordCount()));
            for (MT_Params->First(); !MT_Params->Eof(); MT_Params->Next()) {
                const QVariant type = MT_Params->FieldByName(QStringLiteral("Type"))->Value();
                mark(MT_Params->FieldByName(QStringLiteral("Variable"))->AsString());
                mark(BoolText(MT_Params->FieldByName(QStringLiteral("CheckedParam"))->AsBoolean()));
                mark(type.isNull() ? QString() : QString::number(type.toInt()));
                mark(TypeName(type));
                mark(UFunc::CompressStringToOneLine(MT_Params->FieldByName(QStringLiteral("Value"))->AsString()));
                mark(MT_Params->FieldByName(QStringLiteral("InOut"))->AsString());
            }
        }
        if (MT_WatchList->State() == db::dsEdit || MT_WatchList->State() == db::dsInsert) MT_WatchList->Post();
        {
            TKeepRow keep(MT_WatchList);
            mark(QString::number(MT_WatchList->RecordCount()));
            for (MT_WatchList->First(); !MT_WatchList->Eof(); MT_WatchList->Next()) {
                const QVariant parent = MT_WatchList->FieldByName(QStringLiteral("Parent_ID"))->Value();
                mark(UFunc::CompressStringToOneLine(MT_WatchList->FieldByName(QStringLiteral("VarName"))->AsString()));
                mark(BoolText(MT_WatchList->FieldByName(QStringLiteral("CheckedVar"))->AsBoolean()));
                mark(UFunc::CompressStringToOneLine(MT_WatchList->FieldByName(QStringLiteral("Format"))->AsString()));
                mark(MT_WatchList->FieldByName(QStringLiteral("ID"))->AsString());
                mark(parent.isNull() ? QString() : QString::number(parent.toLongLong()));
                mark(UFunc::CompressStringToOneLine(MT_WatchList->FieldByName(QStringLiteral("ExtVarSettings"))->AsString()));
            }
        }
        const QString head = kMarker + kHeader + kBreak + kMarker + kVersion + kBreak + kMarker
                             + QString::number(script.size()) + kBreak;
        const QString body = script.isEmpty() ? QString() : script.join(kBreak) + kBreak;
        text = head + body + sections.join(kBreak) + kBreak;
    }
    if (!ConfirmTextCoding({SMSQLWin}, sqlFormat ? QString() : text)) return false;
    // 2.
    UMDIChildClassesCustom::SaveBackupFile(fileName);
    // 4.
    try {
        rtl::SaveTextFile(fileName, text, EncodingOf(SMSQLWin));
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // The old file stays; the window keeps needing to be saved.
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    // 5.
    FileInfo->SetFileName(fileName);
    if (TMainWindow* main = UMainWindow::Get()) main->AddReOpenFile(fileName);
    SetPanelCaption(fileName, true);
    SMSQLWin->MarkLinesSaved();
    SMSQLWin->SetLoadReplacedBytes(false);
    SMSQLWin->viewport()->update();
    FileInfo->FalseChanged();
    SetNeedSave(false);
    return true;
}

void TFrmTestWindow::LoadFromFile(const QString& FileName)
{
    // 1. An unreadable file changes nothing.
    const QByteArray bytes = rtl::LoadFileBytes(FileName);
    const int top = SMSQLWin->firstVisibleLine();
    rtl::TTextEncoding encoding = rtl::TTextEncoding::Utf8;
    const QString text = rtl::DecodeText(bytes, &encoding);
    const QStringList lines = SplitLines(text, false);
    if (MT_Params->State() == db::dsEdit || MT_Params->State() == db::dsInsert) MT_Params->Cancel();
    if (MT_WatchList->State() == db::dsEdit || MT_WatchList->State() == db::dsInsert) MT_WatchList->Cancel();
    MT_Params->EmptyTable();
    // Appended to the watches the window has, the file's rows would repeat with clashing IDs.
    MT_WatchList->EmptyTable();
    // 2.
    const bool testScript = lines.size() > 3 && Unmarked(lines.at(0)) == kHeader && Unmarked(lines.at(1)) == kVersion
                            && CountOf(lines, 2) >= 0;
    if (!testScript) {
        SMSQLWin->LoadFromFile(FileName);
    } else {
        // 3.
        const int n = CountOf(lines, 2);
        const QStringList script = lines.mid(3, n);
        SMSQLWin->SetText(script.join(kBreak));
        if (SMSQLWin->TextFormat() == editor::tfDefault) SMSQLWin->setEolMode(QsciScintilla::EolWindows);
        // The next save keeps the file's coding; a file of ASCII alone leaves the editor's.
        bool ascii = true;
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        switch (encoding) {
        case rtl::TTextEncoding::Utf8Bom:
        case rtl::TTextEncoding::Utf8:
            if (ascii && encoding == rtl::TTextEncoding::Utf8) break;
            SMSQLWin->SetTextCoding(editor::tcUTF8);
            SMSQLWin->SetUtf8Bom(encoding == rtl::TTextEncoding::Utf8Bom);
            break;
        case rtl::TTextEncoding::Utf16LE: SMSQLWin->SetTextCoding(editor::tcUnicode); break;
        case rtl::TTextEncoding::Utf16BE: SMSQLWin->SetTextCoding(editor::tcSwapUnicode); break;
        case rtl::TTextEncoding::Windows1252: SMSQLWin->SetTextCoding(editor::tcAnsi); break;
        }
        SMSQLWin->SetLoadReplacedBytes(false);
        // 4. The variables.
        qsizetype at = 3 + qsizetype(n);
        const int p = CountOf(lines, at);
        if (p >= 0 && lines.size() - (at + 1) >= qsizetype(p) * 6) {
            TKeepRow keep(MT_Params);
            for (int i = 0; i < p; ++i) {
                const qsizetype r = at + 1 + qsizetype(i) * 6;
                const auto value = [&lines, r](int k) { return Unmarked(lines.at(r + k)); };
                MT_Params->Append();
                MT_Params->FieldByName(QStringLiteral("Variable"))->SetAsString(value(0));
                MT_Params->FieldByName(QStringLiteral("CheckedParam"))->SetAsBoolean(value(1) == QLatin1String("True"));
                bool ok = false;
                const int type = value(2).toInt(&ok);
                if (ok) MT_Params->FieldByName(QStringLiteral("Type"))->SetAsInteger(type);
                else MT_Params->FieldByName(QStringLiteral("Type"))->Clear();
                MT_Params->FieldByName(QStringLiteral("Value"))->SetAsString(UFunc::DecompressStringFromOneLine(value(4)));
                MT_Params->FieldByName(QStringLiteral("InOut"))->SetAsString(value(5));
                MT_Params->Post();
            }
            // 5. The watch list.
            at += 1 + qsizetype(p) * 6;
            const int w = CountOf(lines, at);
            if (w >= 0 && lines.size() - (at + 1) >= qsizetype(w) * 6) {
                TKeepRow keepWatches(MT_WatchList);
                for (int i = 0; i < w; ++i) {
                    const qsizetype r = at + 1 + qsizetype(i) * 6;
                    const auto value = [&lines, r](int k) { return Unmarked(lines.at(r + k)); };
                    MT_WatchList->Append();
                    MT_WatchList->FieldByName(QStringLiteral("VarName"))->SetAsString(UFunc::DecompressStringFromOneLine(value(0)));
                    MT_WatchList->FieldByName(QStringLiteral("CheckedVar"))->SetAsBoolean(value(1) == QLatin1String("True"));
                    MT_WatchList->FieldByName(QStringLiteral("Format"))->SetAsString(UFunc::DecompressStringFromOneLine(value(2)));
                    bool ok = false;
                    const qlonglong id = value(3).toLongLong(&ok);
                    if (ok) MT_WatchList->FieldByName(QStringLiteral("ID"))->SetAsLargeInt(id);
                    const qlonglong parent = value(4).toLongLong(&ok);
                    if (ok) MT_WatchList->FieldByName(QStringLiteral("Parent_ID"))->SetAsLargeInt(parent);
                    MT_WatchList->FieldByName(QStringLiteral("ExtVarSettings"))
                        ->SetAsString(UFunc::DecompressStringFromOneLine(value(5)));
                    MT_WatchList->Post();
                }
            }
        }
        MT_WatchList->First();
        MT_Params->First();
    }
    // 6.
    OraTestScript->SetSQL(SMSQLWin->Text());
    FileInfo->SetFileName(FileName);
    SetPanelCaption(FileName, true);
    show();
    FileInfo->FalseChanged();
    // 7.
    SMSQLWin->ResetLineStates();
    SMSQLWin->setFirstVisibleLine(top);
    SetNeedSave(false);
}
