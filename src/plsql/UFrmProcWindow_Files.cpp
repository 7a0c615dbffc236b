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
#include <QIODevice>
#include <QTabWidget>

#include <algorithm>
#include <cstring>

#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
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
bool IsBlankByte(char c) { return uchar(c) <= ' '; }

QString TrimRight(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return s.left(n).toString();
}

QString TrimLeftText(QStringView s)
{
    qsizetype n = 0;
    while (n < s.size() && IsBlank(s[n])) ++n;
    return s.mid(n).toString();
}

// A line that is "/" once its trailing blanks go.
bool IsSeparatorLine(QStringView line)
{
    qsizetype n = line.size();
    while (n > 0 && IsBlank(line[n - 1])) --n;
    return n == 1 && line[0] == u'/';
}

bool IsSeparatorLine(QByteArrayView line)
{
    qsizetype n = line.size();
    while (n > 0 && IsBlankByte(line[n - 1])) --n;
    return n == 1 && line[0] == '/';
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

// The same on UTF-8 bytes (line breaks and blanks are single bytes there): Line(start, end of
// its text, start of the next line) for each line until it answers false.
template <class F>
void ForEachLine(QByteArrayView text, F&& Line)
{
    const char* p = text.data();
    const qsizetype n = text.size();
    for (qsizetype at = 0; at < n;) {
        // The next LF, then a CR before it (searched, not stepped through: a script of many
        // megabytes goes at memchr's pace).
        const auto* lf = static_cast<const char*>(std::memchr(p + at, '\n', size_t(n - at)));
        qsizetype end = lf ? lf - p : n;
        qsizetype next = lf ? end + 1 : n;
        if (const auto* cr = static_cast<const char*>(std::memchr(p + at, '\r', size_t(end - at)))) {
            next = cr - p + 1 == end && lf ? end + 1 : cr - p + 1;
            end = cr - p;
        }
        if (!Line(at, end, next)) return;
        at = next;
    }
}

QByteArrayView TrimBytes(QByteArrayView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && IsBlankByte(s[a])) ++a;
    while (b > a && IsBlankByte(s[b - 1])) --b;
    return s.sliced(a, b - a);
}

QByteArrayView TrimLeftBytes(QByteArrayView s)
{
    qsizetype a = 0;
    while (a < s.size() && IsBlankByte(s[a])) ++a;
    return s.sliced(a);
}

// The text's first word after leading blanks and comments is CREATE.
bool IsCreateText(const QByteArray& text)
{
    const QString s = QString::fromUtf8(TrimLeftBytes(text).first(std::min<qsizetype>(TrimLeftBytes(text).size(), 1 << 16)));
    const int at = UFunc::CommentsLeftEnd(s);
    return s.mid(at, 6).compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0;
}

// Without the one line break at its end.
QByteArrayView WithoutLastBreak(QByteArrayView s)
{
    if (s.endsWith("\r\n")) return s.chopped(2);
    if (s.endsWith('\n') || s.endsWith('\r')) return s.chopped(1);
    return s;
}

// A text as the lines a file gets: the blanks at its end go, each line ends with CR LF, and
// with TrimLines each line loses its trailing blanks.
QByteArray CrLfLines(QByteArrayView text, bool TrimLines)
{
    qsizetype n = text.size();
    while (n > 0 && IsBlankByte(text[n - 1])) --n;
    text = text.first(n);
    // Room for the worst case (every byte a line break of its own), cut to size at the end: the
    // lines are copied without a check of the array's room per line.
    QByteArray out(2 * n + 2, Qt::Uninitialized);
    char* to = out.data();
    ForEachLine(text, [&](qsizetype start, qsizetype end, qsizetype) {
        if (TrimLines)
            while (end > start && IsBlankByte(text[end - 1])) --end;
        std::memcpy(to, text.data() + start, size_t(end - start));
        to += end - start;
        *to++ = '\r';
        *to++ = '\n';
        return true;
    });
    out.truncate(to - out.data());
    return out;
}

// Lines as CrLfLines makes them: whether the last one is a separator.
bool LastLineIsSeparator(const QByteArray& Lines)
{
    if (Lines.isEmpty()) return false;
    const QByteArrayView text = QByteArrayView(Lines).chopped(2);
    const qsizetype start = text.lastIndexOf('\n') + 1;
    return IsSeparatorLine(text.sliced(start));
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

// The UTF-8 lines in the editor's coding, its byte-order mark first.
QByteArray Encoded(const QByteArray& Utf8, const editor::TSyntaxMemo* Memo, const QString& FileName)
{
    switch (Memo->TextCoding()) {
    case editor::tcUTF8: return Memo->Utf8Bom() ? QByteArray("\xEF\xBB\xBF") + Utf8 : Utf8;
    case editor::tcUnicode: return rtl::EncodeText(QString::fromUtf8(Utf8), rtl::TTextEncoding::Utf16LE);
    case editor::tcSwapUnicode: return rtl::EncodeText(QString::fromUtf8(Utf8), rtl::TTextEncoding::Utf16BE);
    case editor::tcAnsi: break;
    }
    QByteArray ansi;
    if (!rtl::Utf8ToWindows1252(Utf8, ansi))
        throw rtl::EConvertError(
            QStringLiteral("Cannot write file \"%1\": the text holds characters that ANSI cannot store.").arg(FileName));
    return ansi;
}

void WriteBytes(const QString& FileName, const QByteArray& Bytes)
{
    rtl::WriteFileAtomically(FileName, [&](QIODevice& to) { rtl::WriteAll(to, Bytes, FileName); });
}

// Cuts the editor's text to Length bytes from From, without an undo step: what a load leaves.
void KeepOnly(editor::TSyntaxMemo* Memo, qsizetype From, qsizetype Length)
{
    const long size = Memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (From == 0 && Length == size) return;
    const bool readOnly = Memo->isReadOnly();
    if (readOnly) Memo->setReadOnly(false);
    Memo->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    Memo->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, long(From + Length), size - long(From + Length));
    Memo->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0L, long(From));
    Memo->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1L);
    Memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    Memo->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    Memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
    if (readOnly) Memo->setReadOnly(true);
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

int TFrmProcWindow::FuncCountOfSlesh(QByteArrayView Text)
{
    int count = 0;
    ForEachLine(Text, [&](qsizetype start, qsizetype end, qsizetype) {
        if (IsSeparatorLine(Text.sliced(start, end - start))) ++count;
        return count < 3;
    });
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
    // be read raises before anything changes. The text is then cut on its UTF-8 bytes, which
    // lie in the editor until its text changes.
    SynMemo1->LoadFromFile(FileName);
    const QByteArray document = SynMemo1->BytesInPlace();
    const QByteArrayView text = TrimBytes(document);
    // 4. The CREATE header decides the kind; owner and name stay the window's.
    const TOraObjectIg header = UParse::GetOraObjectIgFromScript(QString::fromUtf8(text), true);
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
    // 8. The separator lines; where the first one and the last line lie.
    const int slashes = FuncCountOfSlesh(text);
    int line = 0, separatorLine = -1;
    qsizetype previousEnd = 0, specEnd = 0, bodyStart = 0, lastStart = 0, lastEnd = 0;
    ForEachLine(text, [&](qsizetype start, qsizetype end, qsizetype next) {
        if (separatorLine < 0 && IsSeparatorLine(text.sliced(start, end - start))) {
            separatorLine = line;
            specEnd = previousEnd;
            bodyStart = next;
        }
        previousEnd = end;
        lastStart = start;
        lastEnd = end;
        ++line;
        return true;
    });
    const bool lastIsSlash = text.sliced(lastStart, lastEnd - lastStart) == QByteArrayView("/");
    if ((kind == igPackage || kind == igType) && (slashes == 1 || slashes == 2) && separatorLine > 0) {
        // 9. Two parts: the body without a last "/" and without the blank lines before it.
        const bool finalSlash = slashes == 2 && IsSeparatorLine(text.sliced(lastStart, lastEnd - lastStart));
        const QByteArray body = TrimLeftBytes(finalSlash ? WithoutLastBreak(text.sliced(bodyStart, lastStart - bodyStart))
                                                         : text.sliced(bodyStart))
                                    .toByteArray();
        // 11. The body is copied out first: the specification's editor holds the bytes it comes
        // from. The specification is what the loaded text keeps once the rest is cut off (loading
        // it again would cost more than the cut).
        SynMemo2->SetTextUtf8(body);
        KeepOnly(SynMemo1, text.data() - document.data(), specEnd);
        PageControl1->setTabVisible(1, true);
    } else {
        // 10. One part, its last line "/" dropped when it is the only one.
        const QByteArrayView part = slashes == 1 && lastIsSlash ? WithoutLastBreak(text.first(lastStart)) : text;
        // 11. The loaded text, less what goes.
        KeepOnly(SynMemo1, text.data() - document.data(), part.size());
        PageControl1->setTabVisible(1, false);
        SynMemo2->SetText(QString());
        if (!companion.isEmpty()) {
            try {
                SynMemo2->LoadFromFile(companion);
                QStringList body = SplitLines(SynMemo2->Text());
                if (!body.isEmpty() && IsSeparatorLine(QStringView(body.last()))) body.removeLast();
                SynMemo2->SetText(TrimLeftText(body.join(QStringLiteral("\r\n"))));
                PageControl1->setTabVisible(1, true);
                FileInfo->SetFileName2(companion);
            } catch (const rtl::EAbort&) {
                throw;
            } catch (const rtl::Exception& e) {
                // The specification stays loaded; the body file is named.
                UFunc::ShowErrorMsg(e.Message());
            }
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
        SynMemo2->SetText(lines.join(QStringLiteral("\r\n")));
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

    // 4. Whether the specification is a CREATE text (its UTF-8 bytes, which lie in the editor).
    // Comments before the CREATE count as blanks: without its "/" a commented package would
    // come back from its file as one part.
    const QByteArray specText = SynMemo1->BytesInPlace();
    const bool create = IsCreateText(specText);
    const bool trim = Prefs().Get(Pref::CBTrimRightWhitespacesBeforeSaveToFile);
    // 5, 7. The lines, trailing blanks gone when the preference says so, "/" after a CREATE text.
    QByteArray spec = CrLfLines(specText, trim);
    if (create && !spec.isEmpty() && !LastLineIsSeparator(spec)) spec += "/\r\n";
    // 6.
    bool companionWritten = false;
    try {
        if (bodyShown) {
            QByteArray body = CrLfLines(SynMemo2->BytesInPlace(), trim);
            if (!body.isEmpty()) {
                if (create && !LastLineIsSeparator(body)) body += "/\r\n";
                if (!companion.isEmpty()) {
                    if (!chosen || !QFileInfo::exists(companion) || ReplaceQuestion(companion)) {
                        UMDIChildClassesCustom::SaveBackupFile(companion);
                        WriteBytes(companion, Encoded(body, SynMemo1, companion));
                        companionWritten = true;
                    }
                } else {
                    spec += "\r\n";
                    spec += body;
                }
            }
        }
        // 7.
        UMDIChildClassesCustom::SaveBackupFile(fileName);
        WriteBytes(fileName, Encoded(spec, SynMemo1, fileName));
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
