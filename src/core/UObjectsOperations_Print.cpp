// Printing an editor through the UI service.

#include <QTextDocument>
#include <QTextOption>

#include "core/UObjectsOperations.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"

namespace UObjectsOperations {

void PrintSyntaxMemo(editor::TSyntaxMemo* Editor)
{
    if (!Editor) return;
    QTextDocument doc;
    doc.setDefaultFont(Editor->Font());
    QTextOption option = doc.defaultTextOption();
    option.setTabStopDistance(Editor->tabWidth() * QFontMetricsF(Editor->Font()).horizontalAdvance(QLatin1Char(' ')));
    doc.setDefaultTextOption(option);
    doc.setPlainText(Editor->Text());
    vcl::UI().PrintDocument(doc);
}

} // namespace UObjectsOperations
