#pragma once
// A scripted driver for the layer's own tests: answers statements from a table the test fills,
// records every call (a statement's free as "free <sql>"), and can block a call, lose the
// connection, fail a reset or count concurrent calls.
// Sessions reach a server with the server string "fake:NAME".

#include <QMutex>
#include <QStringList>
#include <QWaitCondition>

#include <map>
#include <memory>

#include "platform/dac/OraDriver.h"

namespace fake {

struct TAnswer {
    std::vector<dac::TOraColumn> Columns;   // a query when not empty
    std::vector<dac::TOraRow> Rows;
    qint64 RowsProcessed = 0;
    QString Error;                          // "ORA-00942: ..." raises at Execute / Describe
    int ErrorOffset = 0;
    std::map<QString, QVariant> Out;        // output bind values by upper-case name
    int SleepMs = 0;                        // Execute takes this long
    bool Block = false;                     // Execute waits until Break (ORA-01013) or Release;
                                            // a break that came earlier ends it at once
    bool ChangesData = false;               // opens a transaction
};

class TFakeServer {
public:
    static std::shared_ptr<TFakeServer> Create(const QString& name);

    void On(const QString& sql, TAnswer answer);
    // Rows of a query answer: columns named, all VARCHAR2.
    static TAnswer Query(const QStringList& columns, const QList<QStringList>& rows);

    QStringList Calls() const;
    void ClearCalls();
    int Count(const QString& prefix) const;   // calls starting with prefix

    // The next Execute fails with ORA-03113 and the connection is dead.
    void LoseConnectionOnNextExecute();
    void ReleaseBlocked();
    int LogonError = 0;                        // BeginSession fails with it
    int ResetError = 0;                        // Reset fails with it and the connection is dead
    dac::TOraLogon LastLogon;
    QString LastConnectString;
    int MaxRunning() const { return FMaxRunning; }

    // internal
    TAnswer AnswerFor(const QString& sql);
    void Log(const QString& call);
    void Enter();
    void Leave();
    bool TakeLose();

    mutable QMutex Lock;
    QWaitCondition Wake;
    int Released = 0;

private:
    std::map<QString, TAnswer> FAnswers;
    QStringList FCalls;
    bool FLose = false;
    int FRunning = 0;
    int FMaxRunning = 0;
};

} // namespace fake
