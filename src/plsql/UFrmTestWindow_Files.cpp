// The test-script file: the script with its variables and watch list, or, when the preference
// says so, the script alone as plain SQL.
//
// Layout: "-- Kestrin Test script", "-- 1", "-- n" and the n script lines as they stand; "-- p"
// and six marked lines per variable (Variable, CheckedParam, Type, TypeName, Value, InOut);
// "-- w" and six marked lines per watch row (VarName, CheckedVar, Format, ID, Parent_ID,
// ExtVarSettings). A marked line is "-- " and its value; a line without the marker is read as it
// stands. The type's name line is for the reader of the file; the code decides. Values that may
// hold line breaks (a variable's value, a watch's name, format and settings) are folded onto
// their line with "<kestrin_new_line>".
//
// The script's lines are the editor's lines: a text ending with a line break has an empty last
// line, so that it comes back exactly; an empty text has none. Lines end with CR LF; the file is
// written in the editor's coding (an ANSI text that cannot hold every character asks to become
// UTF-8, never a lossy write) and read by its byte-order mark, else as UTF-8, else as
// Windows-1252. A count that is missing, no integer or larger than the lines that follow ends the
// reading at its section; what was read stays.

#include "plsql/UFrmTestWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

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

// The editor's text with every line break as CR LF, and the count of its lines: each break ends
// one and the part after the last break is one more, even when empty; an empty text has none.
QByteArray ScriptLines(QByteArrayView Text, qsizetype& Count)
{
    QByteArray out;
    Count = Text.isEmpty() ? 0 : 1;
    out.reserve(Text.size() + Text.size() / 16);
    const char* p = Text.data();
    const char* end = p + Text.size();
    // The next LF, found once for all the lines before it; a CR before it ends a line earlier.
    const char* lf = p;
    while (p < end) {
        if (lf < p || (lf < end && *lf != '\n')) {
            lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!lf) lf = end;
        }
        const char* stop = lf;
        if (const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p)))) stop = cr;
        out.append(p, stop - p);
        if (stop == end) break;
        out.append("\r\n", 2);
        ++Count;
        p = stop + ((*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1);
    }
    return out;
}

// Where each line of a file's text lies (without its break): each break ends one; the part after
// the last break is a line only when it holds something.
std::vector<std::pair<qsizetype, qsizetype>> FileLines(QByteArrayView Text)
{
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    const char* base = Text.data();
    const qsizetype n = Text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = base[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(start, i - start);
        if (c == '\r' && i + 1 < n && base[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.emplace_back(start, n - start);
    return lines;
}

QString Unmarked(const QString& Line)
{
    return Line.startsWith(kMarker) ? Line.mid(kMarker.size()) : Line;
}

// The count a line gives; -1 when it is none.
int CountOf(const QString& Line)
{
    bool ok = false;
    const int n = Unmarked(Line).toInt(&ok);
    return ok && n >= 0 ? n : -1;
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
    // 3. The lines (built before the backup: the coding question may still end the save), as
    // UTF-8 in three parts (head, script, sections) until the file's coding is known.
    qsizetype count = 0;
    QByteArray script = ScriptLines(SMSQLWin->BytesInPlace(), count);
    QString sections;
    QByteArray head;
    if (!sqlFormat) {
        QStringList lines;
        const auto mark = [&lines](const QString& value) { lines << kMarker + value; };
        PostParamsEdit();
        {
            TKeepRow keep(MT_Params);
            const db::TField* fType = MT_Params->FieldByName(QStringLiteral("Type"));
            const db::TField* fName = MT_Params->FieldByName(QStringLiteral("Variable"));
            const db::TField* fChecked = MT_Params->FieldByName(QStringLiteral("CheckedParam"));
            const db::TField* fValue = MT_Params->FieldByName(QStringLiteral("Value"));
            const db::TField* fInOut = MT_Params->FieldByName(QStringLiteral("InOut"));
            mark(QString::number(MT_Params->RecordCount()));
            for (MT_Params->First(); !MT_Params->Eof(); MT_Params->Next()) {
                const QVariant type = fType->Value();
                mark(fName->AsString());
                mark(BoolText(fChecked->AsBoolean()));
                mark(type.isNull() ? QString() : QString::number(type.toInt()));
                mark(TypeName(type));
                mark(UFunc::CompressStringToOneLine(fValue->AsString()));
                mark(fInOut->AsString());
            }
        }
        if (MT_WatchList->State() == db::dsEdit || MT_WatchList->State() == db::dsInsert) MT_WatchList->Post();
        {
            TKeepRow keep(MT_WatchList);
            const db::TField* fName = MT_WatchList->FieldByName(QStringLiteral("VarName"));
            const db::TField* fChecked = MT_WatchList->FieldByName(QStringLiteral("CheckedVar"));
            const db::TField* fFormat = MT_WatchList->FieldByName(QStringLiteral("Format"));
            const db::TField* fID = MT_WatchList->FieldByName(QStringLiteral("ID"));
            const db::TField* fParent = MT_WatchList->FieldByName(QStringLiteral("Parent_ID"));
            const db::TField* fSettings = MT_WatchList->FieldByName(QStringLiteral("ExtVarSettings"));
            mark(QString::number(MT_WatchList->RecordCount()));
            for (MT_WatchList->First(); !MT_WatchList->Eof(); MT_WatchList->Next()) {
                const QVariant parent = fParent->Value();
                mark(UFunc::CompressStringToOneLine(fName->AsString()));
                mark(BoolText(fChecked->AsBoolean()));
                mark(UFunc::CompressStringToOneLine(fFormat->AsString()));
                mark(fID->AsString());
                mark(parent.isNull() ? QString() : QString::number(parent.toLongLong()));
                mark(UFunc::CompressStringToOneLine(fSettings->AsString()));
            }
        }
        sections = lines.join(kBreak) + kBreak;
        head = (kMarker + kHeader + kBreak + kMarker + kVersion + kBreak + kMarker + QString::number(count) + kBreak).toUtf8();
        if (count > 0) script += "\r\n";
    }
    QList<QByteArray> parts{head, script, sections.toUtf8()};
    // The ANSI conversion is the test whether ANSI holds the text: the questions come only when
    // it fails or the text was read with bytes that were none.
    bool fits = true;
    if (SMSQLWin->TextCoding() == editor::tcAnsi) {
        for (QByteArray& part : parts) {
            QByteArray ansi;
            fits = fits && rtl::Utf8ToWindows1252(part, ansi);
            part = std::move(ansi);
        }
    }
    if ((!fits || SMSQLWin->LoadReplacedBytes()) && !ConfirmTextCoding({SMSQLWin}, sections)) return false;
    switch (SMSQLWin->TextCoding()) {
    case editor::tcAnsi:
        if (!fits) throw rtl::EConvertError(QStringLiteral("The text holds characters that ANSI cannot store."));
        break;
    case editor::tcUTF8:
        if (!fits) parts = {head, script, sections.toUtf8()};
        if (SMSQLWin->Utf8Bom()) parts.prepend(QByteArray("\xEF\xBB\xBF"));
        break;
    case editor::tcUnicode:
    case editor::tcSwapUnicode:
        parts = {rtl::EncodeText(QString::fromUtf8(head + script) + sections, SMSQLWin->TextCoding() == editor::tcUnicode
                                                                                  ? rtl::TTextEncoding::Utf16LE
                                                                                  : rtl::TTextEncoding::Utf16BE)};
        break;
    }
    // 2.
    UMDIChildClassesCustom::SaveBackupFile(fileName);
    // 4.
    try {
        rtl::WriteFileAtomically(fileName, [&](QIODevice& to) {
            for (const QByteArray& part : parts) rtl::WriteAll(to, part, fileName);
        });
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
    // The text as UTF-8 by the rule of text files; its coding is the one the next save keeps.
    rtl::TTextEncoding encoding = rtl::TTextEncoding::Utf8;
    bool ascii = false;
    QByteArrayView utf8;
    QByteArray converted;
    if (rtl::Utf8TextOf(bytes, utf8, &ascii)) {
        encoding = bytes.startsWith("\xEF\xBB\xBF") ? rtl::TTextEncoding::Utf8Bom : rtl::TTextEncoding::Utf8;
    } else if ((encoding = rtl::DetectEncoding(bytes)) == rtl::TTextEncoding::Windows1252) {
        converted = rtl::Windows1252ToUtf8(bytes);
        utf8 = converted;
    } else {
        converted = rtl::DecodeText(bytes, &encoding).toUtf8();
        utf8 = converted;
    }
    const auto lines = FileLines(utf8);
    const auto line = [&utf8, &lines](qsizetype i) {
        return QString::fromUtf8(utf8.sliced(lines[size_t(i)].first, lines[size_t(i)].second));
    };
    const qsizetype total = qsizetype(lines.size());
    if (MT_Params->State() == db::dsEdit || MT_Params->State() == db::dsInsert) MT_Params->Cancel();
    if (MT_WatchList->State() == db::dsEdit || MT_WatchList->State() == db::dsInsert) MT_WatchList->Cancel();
    MT_Params->EmptyTable();
    // Appended to the watches the window has, the file's rows would repeat with clashing IDs.
    MT_WatchList->EmptyTable();
    // 2.
    const bool testScript = total > 3 && Unmarked(line(0)) == kHeader && Unmarked(line(1)) == kVersion && CountOf(line(2)) >= 0;
    if (!testScript) {
        SMSQLWin->LoadFromFile(FileName);
    } else {
        // 3. The script's lines as they lie in the file, breaks and all.
        const qsizetype n = CountOf(line(2));
        const qsizetype last = std::min(total, 3 + n) - 1;
        const qsizetype from = lines[3].first;
        const qsizetype to = last >= 3 ? lines[size_t(last)].first + lines[size_t(last)].second : from;
        SMSQLWin->SetTextUtf8(utf8.sliced(from, to - from).toByteArray());
        if (SMSQLWin->TextFormat() == editor::tfDefault) SMSQLWin->setEolMode(QsciScintilla::EolWindows);
        // A file of ASCII alone leaves the editor's coding.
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
        qsizetype at = 3 + n;
        const int p = at < total ? CountOf(line(at)) : -1;
        if (p >= 0 && total - (at + 1) >= qsizetype(p) * 6) {
            {
                TKeepRow keep(MT_Params);
                for (int i = 0; i < p; ++i) {
                    const qsizetype r = at + 1 + qsizetype(i) * 6;
                    const auto value = [&line, r](int k) { return Unmarked(line(r + k)); };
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
            }
            // 5. The watch list.
            at += 1 + qsizetype(p) * 6;
            const int w = at < total ? CountOf(line(at)) : -1;
            if (w >= 0 && total - (at + 1) >= qsizetype(w) * 6) {
                TKeepRow keep(MT_WatchList);
                for (int i = 0; i < w; ++i) {
                    const qsizetype r = at + 1 + qsizetype(i) * 6;
                    const auto value = [&line, r](int k) { return Unmarked(line(r + k)); };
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
    // 6. The script statement takes the text; its parameters are read where they are used, by
    // the scan and by each run, which give it the text again (reading them here would scan a long
    // script once more for nothing).
    OraTestScript->SetParamCheck(false);
    OraTestScript->SetSQL(SMSQLWin->Text());
    OraTestScript->SetParamCheck(true);
    OraTestScript->Params().SetNames({});
    FileInfo->SetFileName(FileName);
    SetPanelCaption(FileName, true);
    show();
    FileInfo->FalseChanged();
    // 7.
    SMSQLWin->ResetLineStates();
    SMSQLWin->setFirstVisibleLine(top);
    SetNeedSave(false);
}
