// The XML editor's structure tree: one node per element, named by its tag and its
// first attribute, holding the start tag's line and column.

#include <QTreeWidget>
#include <QXmlStreamReader>

#include "core/UFrmXMLEditor.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

constexpr int kLineRole = Qt::UserRole;
constexpr int kColumnRole = Qt::UserRole + 1;

QString NodeText(const QXmlStreamReader& reader)
{
    QString text = reader.qualifiedName().toString();
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.isEmpty())
        text += QStringLiteral(" %1=\"%2\"").arg(attributes.first().qualifiedName(), attributes.first().value());
    return text;
}

} // namespace

void TFrmXMLEditor::RefreshTree()
{
    SyntaxTreeView1->setUpdatesEnabled(false);
    SyntaxTreeView1->clear();
    const QString text = SynMemoXML->Text();
    QXmlStreamReader reader(text);
    QList<QTreeWidgetItem*> roots;
    QTreeWidgetItem* open = nullptr;
    // The reader stands after the start tag it reported; no "<" can stand inside a tag, so the
    // tag begins at the last one before. Lines are counted on as the tags come, in order.
    qsizetype counted = 0;
    int line = 0;
    qsizetype lineStart = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.hasError()) break;
        if (token == QXmlStreamReader::StartElement) {
            const qsizetype end = qMin(qsizetype(reader.characterOffset()), text.size());
            const qsizetype tag = qMax(qsizetype(0), text.lastIndexOf(u'<', end - 1));
            for (; counted < tag; ++counted)
                if (text[counted] == u'\n') {
                    ++line;
                    lineStart = counted + 1;
                }
            auto* item = open ? new QTreeWidgetItem(open) : new QTreeWidgetItem;
            if (!open) roots << item;
            item->setText(0, NodeText(reader));
            item->setData(0, kLineRole, line);
            item->setData(0, kColumnRole, int(tag - lineStart));
            open = item;
        } else if (token == QXmlStreamReader::EndElement && open) {
            open = open->parent();
        }
    }
    SyntaxTreeView1->addTopLevelItems(roots);
    SyntaxTreeView1->expandToDepth(1);
    SyntaxTreeView1->setUpdatesEnabled(true);
}

void TFrmXMLEditor::TreeItemChosen(QTreeWidgetItem* item)
{
    if (!item) return;
    const int line = item->data(0, kLineRole).toInt();
    const int column = item->data(0, kColumnRole).toInt();
    SynMemoXML->SetCaretPos({column, line});
    SynMemoXML->ensureLineVisible(line);
    SynMemoXML->setFocus();
}
