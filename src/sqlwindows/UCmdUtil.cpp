#include "sqlwindows/UCmdUtil.h"

#include <QRegularExpression>

#include "platform/data/DB.h"

namespace UCmdUtil {

const QStringList sqlPlusCmds = {
    QStringLiteral("spool"),    QStringLiteral("spo"),      QStringLiteral("execute"),
    QStringLiteral("exec"),     QStringLiteral("prompt"),   QStringLiteral("pro"),
    QStringLiteral("clear"),    QStringLiteral("cl"),       QStringLiteral("connect"),
    QStringLiteral("conn"),     QStringLiteral("con"),      QStringLiteral("disconnect"),
    QStringLiteral("column"),   QStringLiteral("define"),   QStringLiteral("document"),
    QStringLiteral("doc"),      QStringLiteral("get"),      QStringLiteral("run"),
    QStringLiteral("r"),        QStringLiteral("remark"),   QStringLiteral("rem"),
    QStringLiteral("describe"), QStringLiteral("desc"),     QStringLiteral("set"),
    QStringLiteral("start"),    QStringLiteral("show"),     QStringLiteral("exit"),
    QStringLiteral("quit"),     QStringLiteral("edit"),     QStringLiteral("view"),
    QStringLiteral("query"),    QStringLiteral("host"),     QStringLiteral("ho"),
};

bool IsSQLPLusCommand(const QString& ALine, QString& ACommand)
{
    ACommand.clear();
    QString text = ALine;
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0) text[tab] = u' ';
    text = text.trimmed().toLower();
    if (text.isEmpty()) return false;
    QString word;
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0) {
        word = text.left(blank);
    } else {
        if (text == u"#" || text == u"@") {
            ACommand = text;
            return true;
        }
        if (text.endsWith(u'/') || text.endsWith(u';')) text = text.chopped(1).trimmed();
        if (text.isEmpty()) return false;
        word = text;
    }
    if (word.startsWith(u'@')) {
        ACommand = QStringLiteral("@");
        return true;
    }
    if (sqlPlusCmds.contains(word)) {
        ACommand = word;
        return true;
    }
    return false;
}

void ParseCmdToParams(const QString& ALine, QStringList& AList)
{
    AList.clear();
    bool inSingle = false, inDouble = false;
    QString word;
    const qsizetype n = ALine.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = ALine[i];
        if (c == u'\'' && !inDouble) {
            inSingle = !inSingle;
            word += c;
        } else if (c == u'"' && !inSingle) {
            inDouble = !inDouble;
            word += c;
        } else if (c == u' ' && !inSingle && !inDouble) {
            if (!word.isEmpty()) AList << word;
            word.clear();
        } else if (c == u';' && i == n - 1) {
            // a final ";" ends the command, it is no part of a word
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) AList << word;
    for (QString& w : AList) {
        const bool quoted = w.startsWith(u'\'') || w.startsWith(u'"') || w.endsWith(u'\'') || w.endsWith(u'"');
        if (!quoted) w = w.toLower();
    }
}

int GetDefCmdFieldSize(const db::TField* AField)
{
    using namespace db;
    switch (AField->DataType()) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftWideMemo:
        return AField->Size();
    case ftSmallint: case ftShortint:
        return 6;
    case ftInteger: case ftLargeint: case ftLongWord:
        return 11;
    case ftWord: case ftBoolean:
        return 5;
    // An exact NUMBER is the float of other drivers; a zoned time stamp an Oracle time stamp.
    case ftFloat: case ftCurrency: case ftTimeStamp: case ftOraTimeStamp: case ftOraNumber:
    case ftOraTimeStampTZ:
        return 15;
    case ftDate:
        return 16;
    case ftTime:
        return 8;
    case ftDateTime:
        return 18;
    case ftBytes:
        return 3;
    case ftGuid:
        return 40;
    case ftExtended:
        return 20;
    // ROWIDs are text of their declared size.
    case ftOraRowId:
        return AField->Size() > 0 ? AField->Size() : 18;
    // LONG, XMLTYPE and the raw kinds are the memos and blobs of other drivers.
    case ftVarBytes: case ftBlob: case ftMemo: case ftFmtMemo: case ftDataSet: case ftOraBlob:
    case ftOraClob: case ftVariant: case ftOraLong: case ftOraXML: case ftOraLongRaw: case ftOraRaw:
        return int(AField->AsString().size());
    default:
        return 0;
    }
}

QString GetLineNumberAsString(int N)
{
    return QString::number(N).rightJustified(3, u' ') + QStringLiteral("  ");
}

QString HidePassword(const QString& AText)
{
    QString word;
    if (!IsSQLPLusCommand(AText, word) || (word != u"connect" && word != u"conn" && word != u"con")) return AText;
    // The password runs from the first "/" after the command word to the "@" of the database
    // (the last one: a password may hold "@" only quoted, which no one types here).
    const qsizetype start = AText.indexOf(QRegularExpression(QStringLiteral("\\S\\s")));
    const qsizetype slash = AText.indexOf(u'/', start < 0 ? 0 : start);
    if (slash < 0) return AText;
    qsizetype end = AText.lastIndexOf(u'@');
    if (end < slash) end = AText.size();
    while (end > slash + 1 && AText[end - 1].isSpace()) --end;
    if (end == slash + 1) return AText;
    return AText.left(slash + 1) + QStringLiteral("***") + AText.mid(end);
}

} // namespace UCmdUtil
