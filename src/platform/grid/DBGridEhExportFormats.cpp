/*
 * Turns a grid's exported cells into HTML, tabbed text, RTF, an XML workbook or a binary stream
 * that ReadGridData turns back into rows. The export base drives each format: WritePrefix opens
 * the document, WriteRecord adds one row and WriteSuffix closes what the prefix left open. Text
 * goes through Write, which encodes it, while the binary format uses WriteBytes and bypasses the
 * encoding. The formats keep no state between calls, so a row depends only on the current record
 * and the exported columns.
 */
#include "platform/grid/DBGridEhExportFormats.h"

#include <QDataStream>
#include <QIODevice>

#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"

namespace grid {

namespace {
constexpr quint32 kGridDataTag = 0x4b474431;   // "KGD1"
}

QString GridDataMimeType() { return QStringLiteral("application/x-kestrin-grid-data"); }

void TDBGridEhExportAsData::WritePrefix()
{
    // Neither this stream nor the one in ReadGridData sets a QDataStream version, so both use
    // their Qt's default; a version set on one side must be set on the other.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kGridDataTag;
    WriteBytes(bytes.constData(), bytes.size());
}

void TDBGridEhExportAsData::WriteRecord()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(ExpCols().size());
    for (const TColumnEh* c : ExpCols()) {
        const QVariant v = CellValue(c);
        const db::TField* f = FieldOf(c);
        // Type ids from QMetaType::User on are registered by the program, and a QVariant streams
        // them only with stream operators of their own, so such a value goes as text.
        if (v.isNull() || v.metaType().id() < QMetaType::User || !f) out << v;
        else out << QVariant(f->ValueToText(v, false));
    }
    WriteBytes(bytes.constData(), bytes.size());
}

bool ReadGridData(const QByteArray& bytes, std::vector<QVariantList>& rows)
{
    rows.clear();
    QDataStream in(bytes);
    quint32 tag = 0;
    in >> tag;
    // Empty input leaves the tag at 0 and is refused here too.
    if (tag != kGridDataTag) return false;
    while (!in.atEnd()) {
        quint32 count = 0;
        in >> count;
        QVariantList row;
        // The count comes from the input, so no memory is reserved by it; the status check ends
        // the loop at the first value that cannot be read.
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QVariant v;
            in >> v;
            row << v;
        }
        // One row cut short discards those read before it: the caller gets all rows or none.
        if (in.status() != QDataStream::Ok) {
            rows.clear();
            return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

QString MarkupEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        // Line breaks become character references because an XML parser turns a literal CR LF into
        // a single LF.
        case '\r': out += QStringLiteral("&#13;"); break;
        case '\n': out += QStringLiteral("&#10;"); break;
        default:
            // A surrogate pair passes unit by unit: the high half looks ahead for its partner and
            // the low half looks back. A half without a partner becomes "?".
            if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() >= 0xFFFE
                || (c.isHighSurrogate() && !(i + 1 < text.size() && text[i + 1].isLowSurrogate()))
                || (c.isLowSurrogate() && !(i > 0 && text[i - 1].isHighSurrogate())))
                out += u'?';
            else
                out += c;
        }
    }
    return out;
}

// ---- HTML

void TDBGridEhExportAsHTML::WritePrefix()
{
    Write(QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"%1\">\r\n</head>\r\n<body>\r\n"
                         "<table border=\"1\" cellspacing=\"0\">\r\n")
              .arg(bUnicode ? QStringLiteral("utf-16") : QStringLiteral("utf-8")));
    if (!WriteTitles) return;
    QString s = QStringLiteral("<tr>");
    for (const QString& t : ExportTitles(FExpCols)) s += QStringLiteral("<th>") + MarkupEscaped(t) + QStringLiteral("</th>");
    Write(s + QStringLiteral("</tr>\r\n"));
}

void TDBGridEhExportAsHTML::WriteRecord()
{
    QString s = QStringLiteral("<tr>");
    for (TColumnEh* c : FExpCols) s += QStringLiteral("<td>") + MarkupEscaped(CellText(c)) + QStringLiteral("</td>");
    Write(s + QStringLiteral("</tr>\r\n"));
}

void TDBGridEhExportAsHTML::WriteSuffix() { Write(QStringLiteral("</table>\r\n</body>\r\n</html>\r\n")); }

// ---- text

void TDBGridEhExportAsText::WritePrefix()
{
    if (WriteTitles) Write(ExportTitles(FExpCols).join(u'\t') + QStringLiteral("\r\n"));
}

void TDBGridEhExportAsText::WriteRecord()
{
    bool first = true;
    for (TColumnEh* c : FExpCols) {
        // The tab goes before each value but the first, so an empty cell keeps its place: "a", ""
        // and "c" give two tabs between a and c.
        if (!first) Write(QStringView(u"\t"));
        first = false;
        Write(CellText(c));
    }
    Write(QStringView(u"\r\n"));
}

// ---- RTF

namespace {
QString RtfEscaped(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            // The space ends the control word and is not shown. As the carriage return is dropped
            // below, CR LF gives one line break.
            out += QStringLiteral("\\line ");
        } else if (c == u'\r') {
        } else if (c.unicode() > 127) {
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

void TDBGridEhExportAsRTF::WriteRow(const QStringList& cells)
{
    QString s = QStringLiteral("\\trowd\\trgaph60");
    // \cellx gives a cell's right edge in twips from the row's start, not its width, so it must
    // grow: three cells end at 2000, 4000 and 6000.
    for (qsizetype i = 0; i < cells.size(); ++i) s += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1").arg((i + 1) * 2000);
    s += u' ';
    for (const QString& c : cells) s += QStringLiteral("\\pard\\intbl ") + RtfEscaped(c) + QStringLiteral("\\cell ");
    Write(s + QStringLiteral("\\row\r\n"));
}

void TDBGridEhExportAsRTF::WritePrefix()
{
    Write(QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs18\r\n"));
    if (WriteTitles) WriteRow(ExportTitles(FExpCols));
}

void TDBGridEhExportAsRTF::WriteRecord()
{
    QStringList cells;
    for (TColumnEh* c : FExpCols) cells << CellText(c);
    WriteRow(cells);
}

void TDBGridEhExportAsRTF::WriteSuffix() { Write(QStringLiteral("}\r\n")); }

// ---- XML spreadsheet

namespace {
const char* const WorkbookHead =
    "<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n<Worksheet ss:Name=\"Sheet1\">\r\n<Table>\r\n";
const char* const WorkbookTail = "</Table>\r\n</Worksheet>\r\n</Workbook>\r\n";

QString Cell(const QString& text, bool number)
{
    // The type is filled in before the text is appended, so a "%1" inside a cell's text stays as
    // it is.
    return QStringLiteral("<Cell><Data ss:Type=\"%1\">").arg(number ? QStringLiteral("Number") : QStringLiteral("String"))
           + MarkupEscaped(text) + QStringLiteral("</Data></Cell>");
}
} // namespace

void TDBGridEhExportAsOLEXLS::WritePrefix()
{
    Write(QString::fromLatin1(WorkbookHead));
    if (!WriteTitles) return;
    QString s = QStringLiteral("<Row>");
    for (const QString& t : ExportTitles(FExpCols)) s += Cell(t, false);
    Write(s + QStringLiteral("</Row>\r\n"));
}

void TDBGridEhExportAsOLEXLS::WriteRecord()
{
    QString s = QStringLiteral("<Row>");
    for (TColumnEh* c : FExpCols) {
        const db::TField* f = FieldOf(c);
        const QVariant v = CellValue(c);
        // A NULL in a numeric column goes as a String cell, because a Number cell needs a number
        // in it.
        const bool number = f && db::IsNumericType(f->DataType()) && !v.isNull() && v.isValid();
        // Numbers as their exact stored text, so nothing is rounded or grouped.
        s += number ? Cell(v.toString(), true) : Cell(CellText(c), false);
    }
    Write(s + QStringLiteral("</Row>\r\n"));
}

void TDBGridEhExportAsOLEXLS::WriteSuffix() { Write(QString::fromLatin1(WorkbookTail)); }

QString XmlSpreadsheetOfPairs(const QStringList& labels, const QStringList& values)
{
    QString s = QString::fromLatin1(WorkbookHead);
    // The labels set the number of rows: value(i) gives an empty text where values is shorter, and
    // surplus values are left out.
    for (qsizetype i = 0; i < labels.size(); ++i)
        s += QStringLiteral("<Row>") + Cell(labels[i], false) + Cell(values.value(i), false) + QStringLiteral("</Row>\r\n");
    return s + QString::fromLatin1(WorkbookTail);
}

} // namespace grid
