#include "core/UFrmXMLEditor.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "core/UFunc_Messages.h"

namespace UFrmXMLEditor {

namespace {
// Each level indents its lines further, so the formatted size grows with the square of
// the depth: deeper texts are refused rather than formatted for minutes.
constexpr int kMaxFormatDepth = 512;
} // namespace

bool FormatXMLText(const QString& Text, QString& Result)
{
    QXmlStreamReader reader(Text);
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    bool element = false;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError()) break;
        if (reader.isEndElement()) --depth;
        if (reader.isStartElement() && ++depth > kMaxFormatDepth) {
            UFunc::ShowErrorMsg(QStringLiteral("The XML is nested deeper than %1 levels (line %2): it is not formatted.")
                                    .arg(kMaxFormatDepth)
                                    .arg(reader.lineNumber()));
            return false;
        }
        // The blanks between elements are the old layout: the writer makes the new one.
        if (reader.isWhitespace()) continue;
        // A declaration only when the text has one.
        if (reader.isStartDocument() && reader.documentVersion().isEmpty()) continue;
        if (reader.isStartElement()) element = true;
        writer.writeCurrentToken(reader);
    }
    if (!reader.hasError() && !element)
        reader.raiseError(QStringLiteral("Document is empty"));
    if (reader.hasError()) {
        UFunc::ShowErrorMsg(QStringLiteral("%1 (line %2, column %3)")
                                .arg(reader.errorString())
                                .arg(reader.lineNumber())
                                .arg(reader.columnNumber()));
        return false;
    }
    // The writer puts line breaks of its own before the first element and after the last.
    qsizetype lead = 0;
    while (lead < out.size() && out[lead] == u'\n') ++lead;
    out.remove(0, lead);
    while (out.endsWith(u'\n')) out.chop(1);
    Result = out;
    return true;
}

} // namespace UFrmXMLEditor
