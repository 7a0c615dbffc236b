#include "core/DBGridEhExportAsXML.h"

#include "core/UFunc_Names.h"
#include "platform/grid/DBGridEh.h"

QString XmlElementName(const QString& name)
{
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const bool letter = c.isLetter() || c == u'_';
        const bool ok = i == 0 ? letter : letter || c.isDigit() || c == u'-' || c == u'.';
        if (!ok) out[i] = u'_';
    }
    if (out.isEmpty()) out = QStringLiteral("_");
    return out;
}

QString XmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '\r': out += QStringLiteral("&#13;"); break;
        default:
            if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF
                || (c.isLowSurrogate()) || (c.isHighSurrogate() && !(i + 1 < text.size() && text[i + 1].isLowSurrogate())))
                out += u'?';
            else if (c.isHighSurrogate()) {
                out += c;
                out += text[++i];
            } else
                out += c;
        }
    }
    return out;
}

void TDBGridEhExportAsXML::WritePrefix()
{
    FUsed.clear();
    FNames.clear();
    for (grid::TColumnEh* c : FExpCols)
        if (IsExportableFieldIg(c->Field())) {
            FUsed.push_back(c);
            FNames << XmlElementName(c->FieldName());
        }
    Write(QStringLiteral("<Root>\r\n"));
}

void TDBGridEhExportAsXML::WriteRecord()
{
    QString s = QStringLiteral("<Item>");
    for (size_t i = 0; i < FUsed.size(); ++i) {
        const QString& n = FNames[qsizetype(i)];
        s += u'<' + n + u'>' + XmlEscaped(CellText(FUsed[i])) + QStringLiteral("</") + n + u'>';
    }
    Write(s + QStringLiteral("</Item>\r\n"));
}

void TDBGridEhExportAsXML::WriteSuffix() { Write(QStringLiteral("</Root>\r\n")); }

// ---- IN list

TDBGridEhExportForINClause::TDBGridEhExportForINClause(grid::TDBGridEh* grid)
    : grid::TDBGridEhExport(grid), Formats(TExportDateFormats::FromPreferences())
{
}

void TDBGridEhExportForINClause::WritePrefix()
{
    FUsed.clear();
    FTypes.clear();
    QString names;
    for (grid::TColumnEh* c : FExpCols) {
        if (!IsExportableFieldIg(c->Field())) continue;
        FUsed.push_back(c);
        db::TFieldType type = db::ftUnknown;
        if (pOraQuery && pOraQuery->Active()) {
            const int index = c->Field()->Index();
            if (index >= 0 && index < pOraQuery->Fields().Count()) {
                const db::TFieldType t = pOraQuery->Fields()[index]->DataType();
                // Raw bytes shown as hexadecimal text go back through hextoraw.
                if (t == db::ftOraRaw || t == db::ftBytes || t == db::ftVarBytes) type = db::ftInteger;
            }
        }
        FTypes.push_back(type);
        if (!names.isEmpty()) names += QStringLiteral(", ");
        names += UFunc::GetEngName(c->FieldName());
    }
    FTuple = FExpCols.size() > 1;
    Write((FTuple ? u'(' + names + u')' : names) + QStringLiteral(" in (\r\n"));
}

void TDBGridEhExportForINClause::WriteRecord()
{
    QString s;
    if (!bFirstRec) s += QStringLiteral(",\r\n");
    bFirstRec = false;
    if (FTuple) s += u'(';
    for (size_t i = 0; i < FUsed.size(); ++i) {
        if (i) s += QStringLiteral(", ");
        AppendValueFromFieldIg(s, QString(), CellValue(FUsed[i]), Formats, FUsed[i]->Field(), FTypes[i]);
    }
    if (FTuple) s += u')';
    Write(s);
}

void TDBGridEhExportForINClause::WriteSuffix() { Write(QStringLiteral(")")); }
