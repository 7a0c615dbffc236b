#include "core/UFunc_UIRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMetaProperty>
#include <QWidget>

#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "platform/data/DB.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/IniFiles.h"

namespace UFunc {

namespace {

int LockCount = 0;
bool FullScreen = false;
bool MaximizedBeforeFullScreen = false;

constexpr int kMaxMaskActions = 64;

} // namespace

bool ControlIsVisible(QWidget* Control)
{
    if (!Control || !Control->isVisible() || !Control->isEnabled()) return false;
    for (QWidget* p = Control->parentWidget(); p; p = p->parentWidget())
        if (!p->isVisible() || !p->isEnabled()) return false;
    return true;
}

void LockWindow(QWidget* Control)
{
    if (LockCount == 0 && Control) Control->setUpdatesEnabled(false);
    ++LockCount;
}

void UnLockWindow(QWidget* Control)
{
    if (LockCount == 0) return;   // an unlock without its lock changes nothing
    if (--LockCount == 0 && Control) {
        Control->setUpdatesEnabled(true);
        Control->update();
    }
}

void InvalidateAllControlForWinControl(QWidget* Control)
{
    if (!Control || !Control->isVisible()) return;
    Control->update();
    for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible()) child->update();
}

bool CtrlDownCopy(QChar Key)
{
    return Key.unicode() == 3;
}

bool CtrlDownPaste(QChar Key)
{
    return Key.unicode() == 22;
}

bool CtrlDownCopyPaste(QChar Key)
{
    const char16_t c = Key.unicode();
    return c == 1 || c == 3 || c == 22 || c == 24 || c == 26;
}

bool CtrlA(QChar Key)
{
    return Key.unicode() == 1;
}

void ChangeAppFullScreenMode()
{
    QMainWindow* main = UMainWindow::Form();
    if (!main) return;
    if (!FullScreen) {
        MaximizedBeforeFullScreen = main->isMaximized();
        main->showFullScreen();
    } else if (MaximizedBeforeFullScreen) {
        main->showMaximized();
    } else {
        main->showNormal();
    }
    FullScreen = !FullScreen;
}

bool AppFullScreenMode()
{
    return FullScreen;
}

void SetReadOnly(QObject* Component, bool ReadOnly)
{
    if (!Component || qobject_cast<db::TDataSet*>(Component)) return;
    if (auto* w = qobject_cast<QWidget*>(Component); qobject_cast<QComboBox*>(Component) || qobject_cast<QCheckBox*>(Component)) {
        w->setEnabled(!ReadOnly);
        return;
    }
    const QMetaObject* meta = Component->metaObject();
    const int index = meta->indexOfProperty("readOnly");
    if (index >= 0) {
        const QMetaProperty property = meta->property(index);
        if (property.metaType().id() == QMetaType::Bool && property.isWritable())
            property.write(Component, ReadOnly);
    }
    for (QObject* child : Component->children())
        SetReadOnly(child, ReadOnly);
}

void SaveFormSizeAndPosition(QWidget* Form, const QString& FileName)
{
    rtl::TIniFile ini(FileName);
    const QString section = Form->objectName();
    ini.WriteInteger(section, QStringLiteral("Top"), Form->y());
    ini.WriteInteger(section, QStringLiteral("Left"), Form->x());
    ini.WriteInteger(section, QStringLiteral("Width"), Form->width());
    ini.WriteInteger(section, QStringLiteral("Height"), Form->height());
    ini.UpdateFile();
}

void LoadFormSizeAndPosition(QWidget* Form, const QString& FileName)
{
    const rtl::TIniFile ini(FileName);
    const QString section = Form->objectName();
    if (ini.SectionExists(section)) {
        const int top = ini.ReadInteger(section, QStringLiteral("Top"), Form->y());
        const int left = ini.ReadInteger(section, QStringLiteral("Left"), Form->x());
        const int width = ini.ReadInteger(section, QStringLiteral("Width"), Form->width());
        const int height = ini.ReadInteger(section, QStringLiteral("Height"), Form->height());
        Form->resize(width, height);
        Form->move(left, top);
        return;
    }
    QMainWindow* main = UMainWindow::Form();
    if (!main) return;
    Form->move(main->x() + main->width() / 2 - Form->width() / 2,
               main->y() + main->height() / 2 - Form->height() / 2);
}

void ActionsStateSaveAndDisable(const QList<QAction*>& ActionList, quint64& Mask)
{
    Mask = 0;
    const int n = qMin(int(ActionList.size()), kMaxMaskActions);
    for (int i = 0; i < n; ++i) {
        QAction* action = ActionList[i];
        if (action && action->isEnabled()) {
            action->setEnabled(false);
            Mask |= quint64(1) << i;
        }
    }
}

void ActionsStateLoadAndEnable(const QList<QAction*>& ActionList, quint64 Mask)
{
    const int n = qMin(int(ActionList.size()), kMaxMaskActions);
    for (int i = 0; i < n; ++i)
        if (ActionList[i] && (Mask & (quint64(1) << i))) ActionList[i]->setEnabled(true);
}

QString GetUsefulTextInfo(editor::TSyntaxMemo* Memo)
{
    const int line = TSyntaxMemoHelper::GetCaretY(Memo);
    const int lines = Memo->LinesCount();
    const int column = TSyntaxMemoHelper::GetCaretX(Memo);
    // Counted through the line index, not by decoding the selection: this runs at every
    // selection change, and a selected 8 MB script would be decoded each time.
    using Sci = QsciScintillaBase;
    const bool oneRange = Memo->SendScintilla(Sci::SCI_GETSELECTIONS) == 1 && !Memo->SendScintilla(Sci::SCI_SELECTIONISRECTANGLE);
    const int selected = oneRange ? Memo->ByteToCharPos(long(Memo->SendScintilla(Sci::SCI_GETSELECTIONEND))) -
                                        Memo->ByteToCharPos(long(Memo->SendScintilla(Sci::SCI_GETSELECTIONSTART)))
                                  : int(Memo->SelText().size());
    int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
    Memo->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    int rows = lineFrom < 0 ? 0 : lineTo - lineFrom + 1;
    if (rows == 1) rows = 0;

    QString text = QStringLiteral("Ln : %1(%2)  Col : %3  Sel : %4 | %5").arg(line).arg(lines).arg(column).arg(selected).arg(rows);
    if (text.size() > 41) {
        text.replace(QStringLiteral(" : "), QStringLiteral(":"));
        if (text.size() > 41) {
            text.replace(QStringLiteral("  "), QStringLiteral(" "));
            if (text.size() > 41) {
                text.replace(QStringLiteral(" | "), QStringLiteral("|"));
                if (text.size() > 40 && rows == lines)
                    text = text.left(text.indexOf(u'|') + 1) + QStringLiteral("All");
            }
        }
    }
    return text;
}

void UpdatePasteBufferOnlyOneLine()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QString text = clipboard->text();
    if (!text.contains(u'\r') && !text.contains(u'\n')) return;
    if (const int cr = text.indexOf(u'\r'); cr >= 0) text.truncate(cr);
    if (const int lf = text.indexOf(u'\n'); lf >= 0) text.truncate(lf);
    clipboard->setText(text);
}

namespace {

bool IsDotToken(const editor::TSyntResults* R, int Index)
{
    const QStringView t = R->TokenView(Index);
    return t.size() == 1 && t[0] == u'.';
}

} // namespace

int GetLeftTokenInd(editor::TSyntaxMemo* Memo, int TokenIndex)
{
    const editor::TSyntResults* R = Memo ? Memo->SyntResults() : nullptr;
    if (!R || TokenIndex < 0 || TokenIndex >= R->TokenCount()) return TokenIndex;
    while (TokenIndex - 2 >= 0 && IsDotToken(R, TokenIndex - 1)) TokenIndex -= 2;
    return TokenIndex;
}

int GetRightTokenInd(editor::TSyntaxMemo* Memo, int TokenIndex)
{
    const editor::TSyntResults* R = Memo ? Memo->SyntResults() : nullptr;
    if (!R || TokenIndex < 0 || TokenIndex >= R->TokenCount()) return TokenIndex;
    while (TokenIndex + 2 < R->TokenCount() && IsDotToken(R, TokenIndex + 1)) TokenIndex += 2;
    return TokenIndex;
}

editor::TSyntaxMemo* GetSyntaxMemoFromGutterObject(QObject* Obj)
{
    for (QObject* o = Obj; o; o = o->parent())
        if (auto* memo = qobject_cast<editor::TSyntaxMemo*>(o)) return memo;
    return nullptr;
}

} // namespace UFunc
