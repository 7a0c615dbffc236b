// A script window and its file: the coding set-up of its editors, saving with the
// dialog, the questions and the backup, the close question, and what the file watcher
// asks of the window.

#include <algorithm>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UMDIChildClassesCustom_Backup.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"

namespace {

// The delivered row of the SQL scripts, used when the table lacks the kind.
constexpr const char* kDefaultExt = "sql";

// True at the first byte outside ASCII. The cast matters where char is signed: byte 0xC3 would
// otherwise be -61 and fail the comparison.
bool HasMultiByteCharacter(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

} // namespace

// Returns false when the dialog is unavailable, cancelled, or the user declines to replace a file;
// Chosen is then unchanged. SaveTextToFile passes one string as both Current and Chosen, which
// works because Chosen is written last.
bool TFrmMDIChildWithScript::ChooseSaveFileName(int KindID, const QString& Current, QString& Chosen)
{
    QString ext = QString::fromLatin1(kDefaultExt);
    QString path;
    if (DM_Pref && DM_Pref->MT_FilesExtAndPaths->Active()) {
        db::TMemTableEh* kinds = DM_Pref->MT_FilesExtAndPaths;
        const QVariant e = kinds->Lookup(QStringLiteral("ID"), KindID, QStringLiteral("Ext"));
        // A kind that is missing or has an empty extension keeps "sql" and an empty start folder;
        // the path is read just together with a usable extension.
        if (!e.isNull() && !e.toString().isEmpty()) {
            ext = e.toString();
            path = kinds->Lookup(QStringLiteral("ID"), KindID, QStringLiteral("Path")).toString();
        }
    }
    if (!DM_Dlg) return false;
    vcl::TSaveDialog* d = DM_Dlg->SaveDialog1;
    d->DefaultExt = ext;
    // For "sql" this gives "sql|*.sql". It is assigned before the standard filters are added,
    // since a later assignment would overwrite them.
    d->Filter = ext + QStringLiteral("|*.") + ext;
    UDM_Dlg::AddStandardFilters(d);
    d->InitialDir = path;
    d->FileName = Current;
    if (!d->Execute()) return false;
    if (QFileInfo::exists(d->FileName)
        && !UFunc::UserQ(QStringLiteral("The file ") + d->FileName + QStringLiteral(" already exists.")
                         + QStringLiteral("\r\n") + QStringLiteral("Replace the existing file?")))
        return false;
    Chosen = d->FileName;
    return true;
}

void TFrmMDIChildWithScript::InitSynMemoCoding(editor::TSyntaxMemo* Editor)
{
    // The first preference that is set wins. If none is set, the editor keeps the coding it has;
    // the line break choice below works the same way.
    if (Prefs().Get(Pref::RBDefaultEncodingANSI)) Editor->SetTextCoding(editor::tcAnsi);
    else if (Prefs().Get(Pref::RBDefaultEncodingUTF8)) Editor->SetTextCoding(editor::tcUTF8);
    else if (Prefs().Get(Pref::RBDefaultEncodingUnicode)) Editor->SetTextCoding(editor::tcUnicode);
    else if (Prefs().Get(Pref::RBDefaultEncodingSwappedUnicode)) Editor->SetTextCoding(editor::tcSwapUnicode);
    if (Prefs().Get(Pref::RBEOLFormatDefault)) Editor->SetTextFormat(editor::tfDefault);
    else if (Prefs().Get(Pref::RBEOLFormatWin)) Editor->SetTextFormat(editor::tfCR_NL);
    else if (Prefs().Get(Pref::RBEOLFormatMacintosh)) Editor->SetTextFormat(editor::tfCR);
    else if (Prefs().Get(Pref::RBEOLFormatUnix)) Editor->SetTextFormat(editor::tfNL);
    // Lets the window correct the coding from the raw bytes. The callback holds the window's
    // pointer, so it must not be called after the window is gone.
    Editor->OnCheckTextCoding = [this](editor::TSyntaxMemo* Sender, QByteArrayView Bytes, editor::TTextCoding& Coding) {
        CheckTextCoding(Sender, Bytes, Coding);
    };
}

// Coding comes in as the editor's choice and is changed from ANSI to UTF-8 alone. The bytes C3 A9
// are valid UTF-8 and switch it; a lone E9 is not and stays ANSI. Pure ASCII stays ANSI too, as
// its bytes are the same in both.
void TFrmMDIChildWithScript::CheckTextCoding(editor::TSyntaxMemo*, QByteArrayView Bytes, editor::TTextCoding& Coding)
{
    if (!Prefs().Get(Pref::CBEncodingAutodetect)) return;
    // The whole text: a first character of several bytes deep in the file counts.
    if (Coding == editor::tcAnsi && HasMultiByteCharacter(Bytes) && Bytes.isValidUtf8()) Coding = editor::tcUTF8;
}

// The order counts: SaveTextToFile writes through the first editor and hands it the second, if
// there is one. An empty list makes the save return false.
QList<editor::TSyntaxMemo*> TFrmMDIChildWithScript::SavedSynMemos()
{
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    return memo ? QList<editor::TSyntaxMemo*>{memo} : QList<editor::TSyntaxMemo*>{};
}

// Name and coding are settled before the disk is touched. The file name, caption and saved state
// change after a successful write, so a false result leaves the window still needing to be saved.
bool TFrmMDIChildWithScript::SaveTextToFile(bool SaveAs)
{
    const QList<editor::TSyntaxMemo*> memos = SavedSynMemos();
    if (memos.isEmpty()) return false;
    editor::TSyntaxMemo* memo = memos.first();
    QString fileName = FileInfo->FFileName;
    if ((fileName.isEmpty() || SaveAs) && !ChooseSaveFileName(GetSaveTextToFileFormatID(), fileName, fileName))
        return false;
    // Asked before the backup and the write, so a refusal leaves the files alone.
    if (!ConfirmTextCoding(memos)) return false;
    // Has to precede the write, which replaces the content to be backed up.
    UMDIChildClassesCustom::SaveBackupFile(fileName);
    try {
        memo->SaveToFile(fileName, memos.size() > 1 ? memos.at(1) : nullptr);
    } catch (const rtl::EAbort&) {
        // Stands before the general handler so that a silent abort reaches the caller without an
        // error message.
        throw;
    } catch (const rtl::Exception& e) {
        // The old file is left as it was; the window keeps needing to be saved.
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    for (editor::TSyntaxMemo* m : memos) {
        m->MarkLinesSaved();
        // The replacement characters are now the file's real content, so ConfirmTextCoding need
        // not ask about them at the next save.
        m->SetLoadReplacedBytes(false);
    }
    // A failed Save As therefore keeps the former name.
    FileInfo->SetFileName(fileName);
    if (TMainWindow* main = UMainWindow::Get()) main->AddReOpenFile(fileName);
    SetPanelCaption(fileName, true);
    for (editor::TSyntaxMemo* m : memos) m->viewport()->update();
    // This write is the program's own: no change to report.
    FileInfo->FalseChanged();
    SetNeedSave(false);
    return true;
}

// True means that the save may go on. More is additional text without an editor of its own, tested
// just when the coding is ANSI.
bool TFrmMDIChildWithScript::ConfirmTextCoding(const QList<editor::TSyntaxMemo*>& Memos, const QString& More)
{
    if (Memos.isEmpty()) return true;
    editor::TSyntaxMemo* memo = Memos.first();
    // Nothing is written lossily.
    QByteArray scratch;
    // The editors are tested against the first one's coding, not their own. For More, a euro sign
    // fits Windows-1252, while a Greek omega does not and leads to the question.
    const bool fits = std::all_of(Memos.cbegin(), Memos.cend(),
                                  [memo](const editor::TSyntaxMemo* m) { return m->TextFitsCoding(memo->TextCoding()); })
                      && (More.isEmpty() || memo->TextCoding() != editor::tcAnsi
                          || rtl::Utf8ToWindows1252(More.toUtf8(), scratch));
    if (!fits) {
        if (!UFunc::UserQ(QStringLiteral("The text holds characters that ANSI cannot store. Save as UTF-8?")))
            return false;
        // Switched together so that the editors share one coding.
        for (editor::TSyntaxMemo* m : Memos) m->SetTextCoding(editor::tcUTF8);
    }
    const bool replaced = std::any_of(Memos.cbegin(), Memos.cend(),
                                      [](const editor::TSyntaxMemo* m) { return m->LoadReplacedBytes(); });
    return !replaced
           || UFunc::UserQ(QStringLiteral("The file held bytes that are no text in its coding; they show as "
                                          "replacement characters and would be saved so. Save?"));
}

// A normal return lets the caller continue; EAbort stops it, for instance when a window is
// closing.
void TFrmMDIChildWithScript::CheckForSave()
{
    if (!FNeedSave) return;
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    // An untitled window with nothing but white space is not worth a question. A named file that
    // was emptied still asks, because that is a change to the file.
    if (FileInfo->FFileName.isEmpty() && (!memo || memo->Text().trimmed().isEmpty())) return;
    // Brings the window forward so that the user sees which text the question is about.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (TMainWindow* main = UMainWindow::Get()) main->MdiArea()->setActiveSubWindow(sub);
        sub->raise();
    }
    switch (UFunc::UserQ_Confirm(QStringLiteral("Save changes?"))) {
    case vcl::mrYes:
        // A failed or cancelled save must stop the caller too, or the unsaved text would be lost.
        if (!SaveTextToFile(false)) throw rtl::EAbort();
        break;
    case vcl::mrNo:
        break;
    default:
        // Cancel and other answers than yes or no count as a stop.
        throw rtl::EAbort();
    }
}

void TFrmMDIChildWithScript::LoadFromFile(const QString&)
{
    // Windows that hold a script file load it in their own way.
}

void TFrmMDIChildWithScript::ReloadWatchedFile(int FormSynMemoIndex, const QString& FileName)
{
    // Here just the editor with index 0 stands for a file; other indexes are ignored.
    if (FormSynMemoIndex == 0) LoadFromFile(FileName);
}

QString TFrmMDIChildWithScript::WatchedEditorText(int) const
{
    // Takes the first editor found at any depth, whatever the index. Without one the result is an
    // empty string.
    const auto* memo = findChild<editor::TSyntaxMemo*>();
    return memo ? memo->Text() : QString();
}

void TFrmMDIChildWithScript::WatchApplicationActivation()
{
    // The connection ends with the window, as this is its context object. A second call would add
    // another one and check twice.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        TMainWindow* main = UMainWindow::Get();
        if (state != Qt::ApplicationActive || !main || !FileInfo) return;
        // currentSubWindow still names the window while the application is inactive, when
        // activeSubWindow may be null. Restricting the check to it avoids questions from several
        // windows at once on return.
        QMdiSubWindow* current = main->MdiArea()->currentSubWindow();
        if (current && current->widget() == this) FileInfo->CheckForChange();
    });
}
