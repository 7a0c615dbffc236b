// Changes made by others before a compile: each tab's text as loaded, as the database
// holds it now and as edited are compared without their CREATE line, line breaks and
// terminator; a unit changed in the database since it was loaded goes through the
// three-way merge, and is never overwritten unasked.

#include <QTabWidget>

#include <algorithm>

#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "core/UPreferences.h"
#include "platform/editor/SyntaxMemo.h"
#include "plsql/UFrmProcWindow.h"

QString TFrmProcWindow::_PrepareString(const QString& S)
{
    QString t = S.trimmed();
    int eol = t.indexOf(QLatin1Char('\n'));
    if (eol < 0) eol = t.indexOf(QLatin1Char('\r'));
    if (eol < 0) return QString();
    t.remove(0, eol + 1);
    if (t.size() >= 3 && t.back() == QLatin1Char('/')
        && (t.at(t.size() - 2) == QLatin1Char('\r') || t.at(t.size() - 2) == QLatin1Char('\n')))
        t.chop(1);
    // Both line-break characters in one pass over the text.
    t.erase(std::remove_if(t.begin(), t.end(), [](QChar c) { return c == u'\r' || c == u'\n'; }), t.end());
    return t.trimmed();
}

TFrmProcWindow::TMergeNeed TFrmProcWindow::MergeNeed(const QString& Loaded, const QString& InDB, const QString& Edited,
                                                     bool ShowChanges)
{
    const QString db = _PrepareString(InDB);
    if (db.isEmpty()) return mnNone;
    if (_PrepareString(Loaded) != db) return mnChangedInDB;
    return ShowChanges && _PrepareString(Edited) != db ? mnShowChanges : mnNone;
}

bool TFrmProcWindow::MergeTab(editor::TSyntaxMemo* Memo, const QString& Loaded, const QString& InDB)
{
    const QString edited = Memo->Text();
    const TMergeNeed need = MergeNeed(Loaded, InDB, edited, Prefs().Get(Pref::CBShowChangesBeforeCompiling));
    if (need == mnNone) return true;
    if (UObjectsOperations::FindFileCompareProgram().isEmpty()) {
        // My own changes are only shown; a change by others is never overwritten unasked.
        if (need == mnShowChanges) return true;
        return UFunc::UserQ(
            QStringLiteral("The %1 %2 was changed in the database since it was loaded, and no file compare program "
                           "is found to merge the changes (name one in Tools, Preferences, Program Window, or "
                           "install meld or kdiff3).\r\nCompile anyway and overwrite the changes?")
                .arg(FObjectTypeStr.toLower(), UObjectsOperations::GetFullVariantObjName(FObjectOwner, FObjectName, QString())));
    }
    QString merged;
    if (UObjectsOperations::ShowMergeWindow(FObjectTypeStr, FObjectOwner, FObjectName, FObjectTypeStr, FObjectOwner,
                                            FObjectName, Loaded, InDB, edited, false, merged)) {
        // One edit the user can undo; the lines it changes are marked.
        Memo->SelectAll();
        Memo->SetSelText(merged);
    }
    return true;
}

bool TFrmProcWindow::MergeCode()
{
    QString spec, body;
    GetSourceCodeFromDB(spec, body);
    if (!MergeTab(SynMemo1, SourceCode1, spec)) return false;
    return !PageControl1->isTabVisible(1) || MergeTab(SynMemo2, SourceCode2, body);
}
