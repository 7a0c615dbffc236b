// A query's tables: the outer FROM clause read on the client (ParseSelectShape), and whether
// each is a view, asked of the dictionary once per text.

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraSelectShape.h"

namespace dac {

std::vector<TOraTableInfo> TOraDataSet::TablesInfo() const
{
    std::vector<TOraTableInfo> tables;
    TSelectShape shape;
    ParseSelectShape(FinalSQL(), shape);
    for (const TFromItem& item : shape.From) {
        if (item.Name.isEmpty() || item.Written.isEmpty()) continue;
        bool seen = false;
        for (const TOraTableInfo& t : tables) seen = seen || t.Name == item.Name;
        if (seen) continue;
        TOraTableInfo info;
        info.TableName = item.Written;
        info.Name = item.Name;
        tables.push_back(info);
    }
    return tables;
}

std::vector<TOraTableInfo> TOraDataSet::TablesInfoWithViews()
{
    const QString text = FinalSQL();
    if (FTablesInfoOf == text && !text.isEmpty()) return FTablesInfo;
    std::vector<TOraTableInfo> tables = TablesInfo();
    QStringList pairs;
    for (const TOraTableInfo& t : tables) {
        if (t.Name.size() > 2) continue;
        const QString owner = t.Name.size() == 2 ? SqlStringLiteral(t.Name.first())
                                                 : QStringLiteral("sys_context('USERENV','CURRENT_SCHEMA')");
        pairs << u'(' + owner + u',' + SqlStringLiteral(t.Name.last()) + u')';
    }
    if (!pairs.isEmpty()) {
        TOraQuery q;
        q.SetSession(CheckSession());
        q.SetSQL(QStringLiteral("select o.owner, o.object_name, sys_context('USERENV','CURRENT_SCHEMA') schema_name\n"
                                "from sys.all_objects o\n"
                                "where o.object_type = 'VIEW'\n"
                                "and (o.owner, o.object_name) in (")
                 + pairs.join(u',') + u')');
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString owner = q.Fields()[0]->AsString();
            const QString name = q.Fields()[1]->AsString();
            const QString schema = q.Fields()[2]->AsString();
            for (TOraTableInfo& t : tables) {
                const QString tOwner = t.Name.size() == 2 ? t.Name.first() : schema;
                if (tOwner == owner && t.Name.last() == name) t.IsView = true;
            }
        }
        q.Close();
    }
    FTablesInfo = tables;
    FTablesInfoOf = text;
    return tables;
}

} // namespace dac
