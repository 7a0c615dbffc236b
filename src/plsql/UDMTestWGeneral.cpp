#include "plsql/UDMTestWGeneral.h"

#include "platform/data/MemTableEh.h"

TDMTestWGeneral* DMTestWGeneral = nullptr;

TDMTestWGeneral::TDMTestWGeneral(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DMTestWGeneral"));
    MT_ParamTypes = new db::TMemTableEh(this);
    MT_ParamTypes->setObjectName(QStringLiteral("MT_ParamTypes"));
    MT_ParamTypes->CreateField(QStringLiteral("ID_ParamType"), db::ftInteger);
    MT_ParamTypes->CreateField(QStringLiteral("ParamTypeName"), db::ftString, 30);
    MT_ParamTypes->CreateDataSet();
    for (const auto& [id, name] : ParamTypes()) {
        MT_ParamTypes->Append();
        MT_ParamTypes->FieldByName(QStringLiteral("ID_ParamType"))->SetAsInteger(id);
        MT_ParamTypes->FieldByName(QStringLiteral("ParamTypeName"))->SetAsString(name);
        MT_ParamTypes->Post();
    }
    MT_ParamTypes->First();
}

const QList<QPair<int, QString>>& TDMTestWGeneral::ParamTypes()
{
    static const QList<QPair<int, QString>> types = {
        {1, QStringLiteral("Integer")}, {2, QStringLiteral("Float")},     {3, QStringLiteral("String")},
        {4, QStringLiteral("Date")},    {5, QStringLiteral("Substitution")}, {6, QStringLiteral("Raw")},
        {7, QStringLiteral("Cursor")},  {8, QStringLiteral("CLOB")},      {9, QStringLiteral("BLOB")},
        {10, QStringLiteral("BFile")},  {11, QStringLiteral("Boolean")}};
    return types;
}

TDMTestWGeneral::~TDMTestWGeneral()
{
    if (DMTestWGeneral == this) DMTestWGeneral = nullptr;
}

bool TDMTestWGeneral::FindGlobBreakPoint(const QString& ObjType, const QString& Owner, const QString& Name,
                                         int Line) const
{
    return FindBreakPt(ObjType, Owner, Name, Line) >= 0;
}

int TDMTestWGeneral::FindBreakPt(const QString& ObjType, const QString& Owner, const QString& Name, int Line) const
{
    for (int i = 0; i < GlobBreakPoints.size(); ++i) {
        const TGlobBreakPoint& b = GlobBreakPoints.at(i);
        if (b.Line == Line && b.ObjType == ObjType && b.Owner == Owner && b.Name == Name) return i;
    }
    return -1;
}

void TDMTestWGeneral::AddBreakPt(const QString& ObjType, const QString& Owner, const QString& Name, int Line)
{
    GlobBreakPoints.append({ObjType, Owner, Name, Line});
}
