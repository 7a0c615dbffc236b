#include "editors/UIndexesFunc.h"

#include <QStringList>

namespace UIndexesFunc {

namespace {

bool PlainItemChar(QChar c)
{
    return (c.isLetterOrNumber() && c.unicode() < 128) || QStringLiteral(" _$#()*+-/|").contains(c);
}

} // namespace

QString AnsiUpperCaseForObjNameWithDelimiterForIndex(const QString& List)
{
    QStringList items;
    int depth = 0, start = 0;
    bool inString = false;
    for (int i = 0; i <= List.size(); ++i) {
        const QChar c = i < List.size() ? List[i] : QChar(u',');
        if (c == u'\'') inString = !inString;
        else if (inString) continue;
        else if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && (depth <= 0 || i == List.size())) {
            items << List.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    for (QString& item : items) {
        if (item.isEmpty() || item.startsWith(u'"')) continue;
        const bool plain = item[0].isLetter() && item[0].unicode() < 128 && std::all_of(item.begin(), item.end(), PlainItemChar);
        if (plain) item = item.toUpper();
        // An expression that holds quotes (upper("Mixed"), substr(x, 1, 'a')) is kept as written:
        // quoting it whole would make it a name.
        else if (!item.contains(u'(')) item = u'"' + item + u'"';
    }
    return items.join(QStringLiteral(", "));
}

} // namespace UIndexesFunc
