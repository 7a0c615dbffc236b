#pragma once
// The search of the Find Database Objects window: the conditions each step sends, the test that
// makes a fetched value a hit, and the worker that runs the steps on the window's session.
//
// The worker reads no widget and writes no shown dataset: the window hands it the search as
// values (TFindParams) when the search starts, the worker builds its rows in a list of its own
// (TFindRow) and the window takes them on its own thread once the worker has ended (the
// QThread's finished signal, queued). Break cancels the call under way on the session
// (BreakOraQueryes) and asks the worker to stop at the next step.

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dac {
class TOraQuery;
class TOraSession;
}

namespace UFindDbObjects {

enum TFindMode { fmAnywhere, fmStartWith, fmWholeWords };

// An additional search row: Include keeps only hits whose value also holds Text, Exclude drops
// hits that hold it; an empty Text does nothing.
struct TFindExtraText {
    bool Include = true;
    QString Text;
};

struct TFindParams {
    QString Text;                 // FTextForSearch, as typed
    TFindMode Mode = fmAnywhere;
    // The check boxes by name ("CBCaseSensitive", "CBFunctions", ...): ticked or not.
    QMap<QString, bool> Boxes;
    QString Owner;                // the owner box's text
    QString Status;               // "", "VALID" or "INVALID"
    QString User;                 // the logged-on user
    bool DBASource = false;       // DBA_SOURCE may be tried
    QString SchedulerText;        // the text store's FindScheduler, minimised
    std::vector<TFindExtraText> Extra;

    bool Box(const char* name) const { return Boxes.value(QLatin1String(name)); }
};

// One row of the result table.
struct TFindRow {
    QString Name, Type, Parent;
    int Img = -1;
    QVariant Compiled;            // LAST_DDL_TIME of a name hit; null otherwise
    QString Owner, FullName, Lines;
    int Cnt = 0;                  // 0: empty
    QString Src;
};

// The check boxes the settings file keeps, in the order written.
const QStringList& SettingsKeys();
// The kind boxes of the kind panel ("All", "None" and "Invert" act on these).
const QStringList& KindBoxes();
// Whether a box is ticked when the form is made.
bool DefaultChecked(const QString& Box);

// The text as the LIKE clauses take it: quotes doubled, upper-cased unless case-sensitive.
QString GetTextForFind(const TFindParams& P);
// The LIKE clause: Prefix + text + "%'", "_" (and then "\") escaped.
QString LikeClause(const TFindParams& P, const QString& Prefix);
bool FuncUseUserView(const TFindParams& P);
QString GetUserCondition(const QString& OwnerText);
QString GetStatusCondition(const TFindParams& P);
QString GetStatusTable(const TFindParams& P);
QString GetStatusConnection(const TFindParams& P);
QString GetTypesCondtionForAll_Source(const TFindParams& P);
QString GetTypesCondtionForAll_Names(const TFindParams& P);
// The logged-on user as an SQL literal.
QString QuotedUser(const TFindParams& P);
// The scheduler query with its owner and usl macros filled (the USER_ rewrite done when the
// USER_ views are read).
QString SchedulerSQL(const TFindParams& P);

// Whether a value is a hit for the mode (the additional rows not applied).
bool IsHit(TFindMode Mode, bool CaseSensitive, const QString& Value, const QString& Text);

// The query texts of the steps, with their macros.
extern const char* const Q_ObjectsNames;
extern const char* const Q_Sources;
extern const char* const Q_Views;
extern const char* const Q_MViews;
extern const char* const Q_Columns;
extern const char* const Q_Constraints;
extern const char* const Q_Comments;
extern const char* const Q_Indexes;
extern const char* const Q_ColComments;

// The search's steps over one query on a session; Rows receives the hits.
class TFindSearch {
public:
    TFindSearch(TFindParams Params, dac::TOraQuery* Query);

    // Runs the steps the boxes ask for in their order; Stop is asked before each step after
    // the first. An error ends the steps and raises.
    void Run(const std::function<bool()>& Stop);

    std::vector<TFindRow> Rows;
    // Opening DBA_SOURCE failed: ALL_SOURCE was read instead.
    bool DBASourceFailed = false;

    void FindInObjectNames();
    void FindInSources();
    void FindInViewsSources();
    void FindInMViewsSources();
    void FindInColumns();
    void FindInConstraints();
    void FindInComments();
    void FindInIndexes();
    void FindInColComments();
    void FindInSchedulers();

private:
    bool Hit(const QString& Value) const;
    void Open(const QString& SQL, const QMap<QString, QString>& Macros, int FetchRows);
    void FindInViewTexts(bool MView);
    void SimpleStep(const char* SQL, const char* ViewMacro, const char* UserView, const char* AllView,
                    const char* LikeMacro, const QString& LikePrefix, const std::function<void()>& Row);
    // The owner macros: owner, and select_owner (with " owner," and "t.owner," for the steps
    // that select it so).
    QMap<QString, QString> OwnerMacros(bool SourceLike) const;
    TFindRow& Append(TFindRow Row);
    int Find(const QString& Key) const;

    TFindParams P;
    dac::TOraQuery* Q;
    QHash<QString, int> FFullNames;     // name step: FullName -> row
    QHash<QString, int> FUnits;         // owner, name and type -> row
};

// The window's worker: one piece of work at a time over the window's session (the search, a
// hit's lines, a recompile), on a query of its own; it keeps the work's error message s. The
// work reads no widget: what it needs is handed over as values when it starts, and what it
// gives back is read by the window once the worker has ended.
class TFindExecThread : public QThread {
    Q_OBJECT
public:
    // Q: the worker's query on the session; Stop: whether a break was asked.
    using TWork = std::function<void(dac::TOraQuery* Q, const std::function<bool()>& Stop)>;
    TFindExecThread(dac::TOraSession* Session, TWork Work, QObject* Parent = nullptr);
    // The search: its hits go to Rows.
    TFindExecThread(TFindParams Params, dac::TOraSession* Session, QObject* Parent = nullptr);
    ~TFindExecThread() override;

    // Cancels the call under way on the session (the query fails with the cancel error).
    void BreakOraQueryes();

    // The error that ended the work; empty when none (or after a break).
    QString s;
    std::vector<TFindRow> Rows;
    bool DBASourceFailed = false;
    std::atomic<bool> BreakExec{false};

protected:
    void run() override;

private:
    dac::TOraSession* FSession;
    std::unique_ptr<dac::TOraQuery> FQuery;
    TWork FWork;
};

} // namespace UFindDbObjects
