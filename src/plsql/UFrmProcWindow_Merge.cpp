// Changes made by others before a compile: each tab's text as loaded, as the database
// holds it now and as edited are compared without their CREATE line, line breaks and
// terminator; a unit changed in the database since it was loaded goes through the
// three-way merge, and is never overwritten unasked.

#include <QTabWidget>

#include <algorithm>
#include <cstring>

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

namespace {

// The part of a text that _PrepareString keeps, line breaks still in it: after the first
// line, without a closing "/" on a line of its own, trimmed (line breaks are blanks, so
// trimming before or after dropping them is the same).
QStringView PreparedPart(QStringView s)
{
    QStringView t = s.trimmed();
    qsizetype eol = t.indexOf(u'\n');
    if (eol < 0) eol = t.indexOf(u'\r');
    if (eol < 0) return {};
    t = t.mid(eol + 1);
    if (t.size() >= 3 && t.back() == u'/' && (t.at(t.size() - 2) == u'\r' || t.at(t.size() - 2) == u'\n')) t.chop(1);
    return t.trimmed();
}

// Whether two prepared parts are the same text once their line breaks are dropped: the
// common stretches are compared in blocks, and breaks are skipped where the texts differ,
// without making either text.
bool SameWithoutBreaks(QStringView a, QStringView b)
{
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    constexpr qsizetype kBlock = 256;
    qsizetype i = 0, j = 0;
    for (;;) {
        const qsizetype n = std::min(a.size() - i, b.size() - j);
        qsizetype k = 0;
        while (k + kBlock <= n && std::memcmp(a.data() + i + k, b.data() + j + k, kBlock * sizeof(QChar)) == 0) k += kBlock;
        while (k < n && a[i + k] == b[j + k]) ++k;
        i += k;
        j += k;
        const bool breakA = i < a.size() && isBreak(a[i]);
        const bool breakB = j < b.size() && isBreak(b[j]);
        if (!breakA && !breakB) return i == a.size() && j == b.size();
        while (i < a.size() && isBreak(a[i])) ++i;
        while (j < b.size() && isBreak(b[j])) ++j;
    }
}

} // namespace

TFrmProcWindow::TMergeNeed TFrmProcWindow::MergeNeed(const QString& Loaded, const QString& InDB, const QString& Edited,
                                                     bool ShowChanges)
{
    // As comparing the texts _PrepareString makes, without making them.
    const QStringView db = PreparedPart(InDB);
    if (db.isEmpty()) return mnNone;
    if (!SameWithoutBreaks(PreparedPart(Loaded), db)) return mnChangedInDB;
    return ShowChanges && !SameWithoutBreaks(PreparedPart(Edited), db) ? mnShowChanges : mnNone;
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
