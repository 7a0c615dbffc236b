#pragma once
// The debugger's shared data: the global breakpoint list, kept in memory, and the test
// window's list of parameter types. A program
// window's gutter adds and removes them; the test window's debugger sends them to the
// server. Lines are 0-based; type texts as Oracle names them ("PACKAGE BODY" ...).

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace db { class TMemTableEh; }

struct TGlobBreakPoint {
    QString ObjType, Owner, Name;
    int Line = 0;
};

class TDMTestWGeneral : public QObject {
    Q_OBJECT
public:
    explicit TDMTestWGeneral(QObject* owner = nullptr);
    ~TDMTestWGeneral() override;

    QList<TGlobBreakPoint> GlobBreakPoints;
    // The test window's parameter types (ID_ParamType, ParamTypeName), sorted by ID.
    db::TMemTableEh* MT_ParamTypes;
    // The same rows: 1 "Integer" .. 11 "Boolean".
    static const QList<QPair<int, QString>>& ParamTypes();
    // Whether a breakpoint is set on that line of the unit.
    bool FindGlobBreakPoint(const QString& ObjType, const QString& Owner, const QString& Name, int Line) const;
    // Its index in GlobBreakPoints; -1 when none.
    int FindBreakPt(const QString& ObjType, const QString& Owner, const QString& Name, int Line) const;
    void AddBreakPt(const QString& ObjType, const QString& Owner, const QString& Name, int Line);
};

// Created on first use, without owner.
extern TDMTestWGeneral* DMTestWGeneral;
