#include "plsql/UDMTestWGeneral.h"

TDMTestWGeneral* DMTestWGeneral = nullptr;

TDMTestWGeneral::TDMTestWGeneral(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("DMTestWGeneral")); }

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
