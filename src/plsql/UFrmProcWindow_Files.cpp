// The program window's script files: a unit of two parts (package or type) is its
// specification, a line "/" and its body, in one file or, saved separately, in a specification
// file and a body file of the same name with the body kind's extension. Loading splits the
// text over the tabs, saving joins them back; the recently closed store keeps the same form.
//
// Both tabs are written in the coding the specification's editor was loaded with (an ANSI text
// that cannot hold a character is saved as UTF-8 only when the user says so), with CR LF line
// breaks, each file through one atomic write. A failed read or write names the file and
// changes nothing of the window.

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UObjectTypes.h"
#include "core/UPreferences.h"
#include "framework/UMDIChildClassesCustom_Backup.h"
#include "framework/UParse.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UFrmProcWindow.h"

namespace {

// Unit kinds and the rows of the file-kinds table that store them.
struct TFileKind {
    TObjectTypeIg Kind;
    int ID;
};
constexpr TFileKind kFileKinds[] = {
    {igFunction, 2}, {igProcedure, 3}, {igPackage, 4},  {igPackage_Header, 5}, {igPackage_Body, 6},
    {igTrigger, 7},  {igType, 8},      {igType_Body, 9}, {igJava_Source, 12},  {igType_Header, 13},
};

bool IsBlank(QChar c) { return c.unicode() <= u' '; }

QString TrimRight(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return s.left(n).toString();
}

QString TrimLeft(QStringView s)
{
    qsizetype n = 0;
    while (n < s.size() && IsBlank(s[n])) ++n;
    return s.mid(n).toString();
}

QString Trim(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.mid(a, b - a).toString();
}

bool IsSeparatorLine(QStringView line)
{
    qsizetype n = line.size();
    while (n > 0 && IsBlank(line[n - 1])) --n;
    return n == 1 && line[0] == u'/';
}

// The lines of a text: CR LF, CR and LF each end one; a break at the end makes no empty line.
QStringList SplitLines(QStringView text)
{
    QStringList lines;
    qsizetype at = 0;
    const qsizetype n = text.size();
    while (at < n) {
        qsizetype end = at;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        lines << text.mid(at, end - at).toString();
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        at = end + 1;
    }
    return lines;
}

// The text of lines, each but the last followed by CR LF.
QString JoinLines(const QStringList& lines, qsizetype from = 0, qsizetype to = -1)
{
    if (to < 0) to = lines.size();
    QString s;
    qsizetype size = 0;
    for (qsizetype i = from; i < to; ++i) size += lines[i].size() + 2;
    s.reserve(size);
    for (qsizetype i = from; i < to; ++i) {
        if (i > from) s += QLatin1String("\r\n");
        s += lines[i];
    }
    return s;
}

TObjectTypeIg KindOfFileID(int ID)
{
    for (const TFileKind& k : kFileKinds)
        if (k.ID == ID) return k.Kind;
    return igUnknown;
}

// The row of the file-kinds table: its extension and folder; false when the table lacks it.
bool FileKindRow(int ID, QString& Ext, QString& Path)
{
    if (!DM_Pref || !DM_Pref->MT_FilesExtAndPaths->Active()) return false;
    db::TMemTableEh* t = DM_Pref->MT_FilesExtAndPaths;
    const QVariant ext = t->Lookup(QStringLiteral("ID"), ID, QStringLiteral("Ext"));
    if (ext.isNull()) return false;
    Ext = ext.toString();
    Path = t->Lookup(QStringLiteral("ID"), ID, QStringLiteral("Path")).toString();
    return true;
}

// The file's name with the extension replaced by Ext.
QString WithExtension(const QString& FileName, const QString& Ext)
{
    const QFileInfo fi(FileName);
    const QString base = fi.completeBaseName().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.dir().filePath(base + QLatin1Char('.') + Ext);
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

// The lines with their trailing blanks removed.
void TrimLinesRight(QStringList& Lines)
{
    for (QString& l : Lines)
        if (!l.isEmpty() && IsBlank(l.back())) l = TrimRight(l);
}

bool ReplaceQuestion(const QString& FileName)
{
    return UFunc::UserQ(QStringLiteral("The file ") + FileName + QStringLiteral(" already exists.") + QStringLiteral("\r\n")
                        + QStringLiteral("Replace the existing file?"));
}

} // namespace

int TFrmProcWindow::GetCodeForSave(TObjectTypeIg Kind)
{
    for (const TFileKind& k : kFileKinds)
        if (k.Kind == Kind) return k.ID;
    return 1;
}

int TFrmProcWindow::FuncCountOfSlesh(const QStringList& Lines)
{
    int count = 0;
    for (const QString& l : Lines)
        if (IsSeparatorLine(l) && ++count >= 3) break;
    return count;
}

// ---- loading

void TFrmProcWindow::LoadFromFile(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile()) return;
    // 1. The kind the extension names.
    TObjectTypeIg kind = DM_Pref ? KindOfFileID(DM_Pref->GetExtensionID(FileName)) : igUnknown;
    // 2.
    const int top1 = SynMemo1->firstVisibleLine();
    const int top2 = SynMemo2->firstVisibleLine();
    const bool hadBody = ExistSecondScript();
    // 3. The editor reads the file (its coding found as for every script); a file that cannot
    // be read raises before anything changes.
    SynMemo1->LoadFromFile(FileName);
    const QString text = Trim(SynMemo1->Text());
    QStringList lines = SplitLines(text);
    // 4. The CREATE header decides the kind; owner and name stay the window's.
    const TOraObjectIg header = UParse::GetOraObjectIgFromScript(text, true);
    if (header.ObjectType != igUnknown) kind = header.ObjectType;
    // A specification saved separately brings its body file along.
    QString companion;
    if (kind == igPackage_Header || kind == igType_Header) {
        QString ext, path;
        if (FileKindRow(GetCodeForSave(UObjectTypes::GetIgObjectBody(UObjectTypes::GetIgObjectCommon(kind, true))), ext, path)
            && !ext.isEmpty()) {
            const QString name = WithExtension(FileName, ext);
            if (name != FileName && QFileInfo(name).isFile()) companion = name;
        }
    }
    // 5.
    FObjectType = UObjectTypes::GetIgObjectCommon(kind, hadBody || !companion.isEmpty());
    FObjectTypeStr = UObjectTypes::GetObjectTypeAsTextUpper(kind);
    bNewObject = false;
    // 6, 7. A text without a CREATE header is named by its file.
    const bool named = header.ObjectType != igUnknown;
    if (named) SetPanelCaption(FObjectTypeStr + QLatin1Char(' ') + header.ObjectFullName, false);
    else SetPanelCaption(FileName, true);
    FileInfo->SetFileName(FileName);
    FileInfo->SetFileName2(QString());
    InitCaptionInfo();
    const QString tabCaption = named ? header.ObjectName : QFileInfo(FileName).fileName();
    PageControl1->setTabText(0, tabCaption);
    PageControl1->setTabText(1, tabCaption);
    // 8.
    const int slashes = FuncCountOfSlesh(lines);
    qsizetype separator = -1;
    if ((kind == igPackage || kind == igType) && (slashes == 1 || slashes == 2))
        for (qsizetype i = 0; i < lines.size() && separator < 0; ++i)
            if (IsSeparatorLine(lines[i])) separator = i;
    if (separator > 0) {
        // 9. Two parts: the body without a last "/" and without the blank lines before it.
        qsizetype end = lines.size();
        if (end - 1 > separator && IsSeparatorLine(lines[end - 1])) --end;
        UFunc::SetTextToSyntMemoWithUTF8Chech(SynMemo1, lines.mid(0, separator));
        SynMemo2->SetText(TrimLeft(JoinLines(lines, separator + 1, end)));
        PageControl1->setTabVisible(1, true);
    } else {
        // 10. One part.
        if (slashes == 1 && !lines.isEmpty() && lines.last() == QLatin1String("/")) lines.removeLast();
        // 11.
        UFunc::SetTextToSyntMemoWithUTF8Chech(SynMemo1, lines);
        PageControl1->setTabVisible(1, false);
        if (!companion.isEmpty()) {
            try {
                SynMemo2->LoadFromFile(companion);
                QStringList body = SplitLines(SynMemo2->Text());
                if (!body.isEmpty() && IsSeparatorLine(body.last())) body.removeLast();
                SynMemo2->SetText(TrimLeft(JoinLines(body)));
                PageControl1->setTabVisible(1, true);
                FileInfo->SetFileName2(companion);
            } catch (const rtl::EAbort&) {
                throw;
            } catch (const rtl::Exception& e) {
                // The specification stays loaded; the body file is named.
                UFunc::ShowErrorMsg(e.Message());
            }
        } else {
            SynMemo2->SetText(QString());
        }
    }
    SynMemo2->SetTextCoding(SynMemo1->TextCoding());
    SynMemo2->SetUtf8Bom(SynMemo1->Utf8Bom());
    // 12.
    SynMemo1->setFirstVisibleLine(top1);
    if (PageControl1->isTabVisible(1)) SynMemo2->setFirstVisibleLine(top2);
    SynMemo1->ResetLineStates();
    SynMemo2->ResetLineStates();
    FileInfo->FalseChanged();
    FileInfo->FalseChanged2();
    show();
    FTabNeedSave[0] = FTabNeedSave[1] = false;
    SetNeedSave(false);
    SetNeedCompile(false);
}

void TFrmProcWindow::LoadFromFile2(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile()) return;
    const int top = SynMemo2->firstVisibleLine();
    SynMemo2->LoadFromFile(FileName);
    QStringList lines = SplitLines(SynMemo2->Text());
    if (!lines.isEmpty() && lines.last() == QLatin1String("/")) {
        lines.removeLast();
        SynMemo2->SetText(JoinLines(lines));
    }
    SynMemo2->setFirstVisibleLine(top);
    SynMemo2->ResetLineStates();
    FileInfo->FalseChanged2();
    FTabNeedSave[1] = false;
    SetNeedSave(FTabNeedSave[0]);
}

void TFrmProcWindow::ReloadWatchedFile(int FormSynMemoIndex, const QString& FileName)
{
    if (FormSynMemoIndex == 1) LoadFromFile2(FileName);
    else LoadFromFile(FileName);
}

bool TFrmProcWindow::HasWatchedFile2() const { return !FileInfo->FFileName2.isEmpty(); }

QString TFrmProcWindow::WatchedEditorText(int FormSynMemoIndex) const
{
    return (FormSynMemoIndex == 1 ? SynMemo2 : SynMemo1)->Text();
}

void TFrmProcWindow::SeparateStringTo2Tab(const QString& Str)
{
    const QStringList lines = SplitLines(Str);
    const qsizetype separator = lines.indexOf(QStringLiteral("/"));
    const qsizetype specEnd = separator < 0 ? lines.size() : separator;
    QString spec;
    for (qsizetype i = 0; i < specEnd; ++i) spec += lines[i] + QLatin1String("\r\n");
    SynMemo1->SetText(TrimRight(spec));
    SynMemo1->ResetLineStates();
    const bool body = separator >= 0 && separator + 1 < lines.size();
    PageControl1->setTabVisible(1, body);
    if (!body) return;
    QString text;
    for (qsizetype i = separator + 1; i < lines.size(); ++i) text += lines[i] + QLatin1String("\r\n");
    SynMemo2->SetText(text);
    SynMemo2->ResetLineStates();
}

QString TFrmProcWindow::TwoPartText() const
{
    if (!PageControl1->isTabVisible(1) || SynMemo2->Text().isEmpty()) return SynMemo1->Text();
    return SynMemo1->Text() + QStringLiteral("\r\n/\r\n") + SynMemo2->Text();
}

// ---- saving

bool TFrmProcWindow::SaveTextToFile(bool SaveAs)
{
    // 1.
    const bool bodyShown = PageControl1->isTabVisible(1);
    const bool separately = Prefs().Get(Pref::RBHeadBodyPackageSavingSeparately) && bodyShown
                            && (FObjectType == igPackage || FObjectType == igType);
    QString fileName = FileInfo->FFileName;
    const bool chosen = fileName.isEmpty() || SaveAs;
    QString bodyExt;
    if (chosen) {
        // 2. The save dialog, by the unit's kind.
        QString ext, path;
        if (!FileKindRow(GetCodeForSave(FObjectType), ext, path)) return false;
        vcl::TSaveDialog local;
        vcl::TOpenDialog& d = UDM_Dlg::ClearedSaveDialog(local);
        QString defaultExt, filter;
        if (separately) {
            if (FileKindRow(GetCodeForSave(UObjectTypes::GetIgObjectHeader(FObjectType)), ext, path)) {
                defaultExt = ext;
                filter = ext + QStringLiteral("|*.") + ext;
            }
            if (FileKindRow(GetCodeForSave(UObjectTypes::GetIgObjectBody(FObjectType)), ext, path)) {
                bodyExt = ext;
                if (defaultExt.isEmpty()) defaultExt = ext;
                filter += (filter.isEmpty() ? QString() : QStringLiteral("|")) + ext + QStringLiteral("|*.") + ext;
            }
        } else {
            defaultExt = ext;
            filter = ext + QStringLiteral("|*.") + ext;
        }
        d.DefaultExt = defaultExt;
        d.Filter = filter;
        UDM_Dlg::AddStandardFilters(&d);
        d.InitialDir = path;
        d.FileName = fileName.isEmpty() ? PageControl1->tabText(0) : fileName;
        if (!d.Execute()) return false;
        if (QFileInfo::exists(d.FileName) && !ReplaceQuestion(d.FileName)) return false;
        fileName = d.FileName;
    } else if (separately) {
        // 3.
        QString ext, path;
        if (FileKindRow(GetCodeForSave(UObjectTypes::GetIgObjectBody(FObjectType)), ext, path)) bodyExt = ext;
    }
    QString companion = bodyExt.isEmpty() ? QString() : WithExtension(fileName, bodyExt);
    // A body file that is the specification's own would be written over by it.
    if (companion == fileName) companion.clear();

    // Nothing is written lossily, nor bytes that were no text without a word.
    const QList<editor::TSyntaxMemo*> memos =
        bodyShown ? QList<editor::TSyntaxMemo*>{SynMemo1, SynMemo2} : QList<editor::TSyntaxMemo*>{SynMemo1};
    if (!ConfirmTextCoding(memos)) return false;

    // 4.
    const QString specText = SynMemo1->Text();
    const bool create = TrimLeft(specText).left(6).toUpper() == QLatin1String("CREATE");
    const auto endWithSlash = [create](QStringList& lines) {
        if (create && !lines.isEmpty() && !IsSeparatorLine(lines.last())) lines << QStringLiteral("/");
    };
    const bool trim = Prefs().Get(Pref::CBTrimRightWhitespacesBeforeSaveToFile);
    const rtl::TTextEncoding encoding = EncodingOf(SynMemo1);
    // 5.
    QStringList spec = SplitLines(TrimRight(specText));
    endWithSlash(spec);
    // 6.
    bool companionWritten = false;
    try {
        if (bodyShown) {
            QStringList body = SplitLines(TrimRight(SynMemo2->Text()));
            if (!body.isEmpty()) {
                endWithSlash(body);
                if (!companion.isEmpty()) {
                    if (!chosen || !QFileInfo::exists(companion) || ReplaceQuestion(companion)) {
                        if (trim) TrimLinesRight(body);
                        UMDIChildClassesCustom::SaveBackupFile(companion);
                        rtl::SaveTextFile(companion, JoinLines(body) + QStringLiteral("\r\n"), encoding);
                        companionWritten = true;
                    }
                } else {
                    spec << QString();
                    spec += body;
                }
            }
        }
        // 7.
        if (trim) TrimLinesRight(spec);
        UMDIChildClassesCustom::SaveBackupFile(fileName);
        rtl::SaveTextFile(fileName, spec.isEmpty() ? QString() : JoinLines(spec) + QStringLiteral("\r\n"), encoding);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // The message names the file; the window keeps its texts and needs saving still.
        UFunc::ShowErrorMsg(e.Message());
        // A body file already written and watched is no change made by others.
        if (companionWritten && FileInfo->FFileName2 == companion) FileInfo->FalseChanged2();
        return false;
    }
    // 8.
    FileInfo->SetFileName(fileName);
    if (companionWritten) FileInfo->SetFileName2(companion);
    if (TMainWindow* main = UMainWindow::Get()) main->AddReOpenFile(fileName);
    SetPanelCaption(fileName, true);
    for (editor::TSyntaxMemo* m : memos) {
        m->MarkLinesSaved();
        m->SetLoadReplacedBytes(false);
        m->viewport()->update();
    }
    FileInfo->FalseChanged();
    FileInfo->FalseChanged2();
    FTabNeedSave[0] = FTabNeedSave[1] = false;
    SetNeedSave(false);
    return true;
}
