#include "core/UGoToLine.h"

#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"

namespace UGoToLine {

bool ShowGoToLineDialog(editor::TSyntaxMemo* Editor)
{
    if (!Editor) return false;
    QString value = QString::number(Editor->CaretPos().Y + 1);
    if (!vcl::UI().InputQuery(QStringLiteral("Go to line"), QStringLiteral("Line number:"), value)) return false;
    bool ok = false;
    const int line = value.trimmed().toInt(&ok);
    if (!ok || line < 1) return false;
    Editor->SetCaretPos({0, line - 1});
    Editor->setFocus();
    return true;
}

} // namespace UGoToLine
