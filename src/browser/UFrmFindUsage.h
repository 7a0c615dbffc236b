#pragma once
// "Find Usage": what uses a database object, docked at the bottom of the main window. The
// objects that depend on it (the dictionary's dependency view), those that depend on it through
// a synonym (below the synonym), and below each dependent unit or view the source lines naming
// it as a word ("[line] text"); "Not found." when there is nothing. A double click opens the
// object, a source line's unit at that line. The search (UFindUsageSearch) runs on a worker over
// the window's own session, logged on as the main one; its rows show as they come, and Break
// ends it where it is.

#include <QDockWidget>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

#include "browser/UFindUsageSearch.h"
#include "core/UObjectTypes.h"

class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace dac { class TOraQuery; class TOraSession; }
namespace editor { class TSyntaxMemo; }

// The data of a node.
struct TfuData {
    QString Caption;
    int ImageIndex = -1;
    TObjectTypeIg ObjectType = igUnknown;
    QString ObjectTypeStr;
    QString ObjectOwner, ObjectName;
    bool SourceFlag = false;
    int SourceLine = 0;
    QString SourceText;
};

class TFrmFindUsage : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmFindUsage(QWidget* owner = nullptr);
    ~TFrmFindUsage() override;

    QToolButton* tbBreak;
    QTreeWidget* VSTFindUsage;
    // The window's own session; the queries run on it, on the search's worker only.
    dac::TOraSession* OraSessionFindUsage;
    dac::TOraQuery* Q_Dependencies;
    dac::TOraQuery* Q_Depend_Synonyms;
    dac::TOraQuery* Q_Sources;

    // Searches and shows what uses the object; a search asked for while one runs is ignored.
    void FindUsageObject(TObjectTypeIg otIg, const QString& ObjectOwner, const QString& ObjectName,
                         const QString& ObjectProcFunc, editor::TSyntaxMemo* pSynMemo);
    // Starts the search of a database object on the worker.
    void DBObject(TObjectTypeIg otIg, const QString& ObjectOwner, const QString& ObjectName);
    // What is no openable database object: nothing is found.
    void ProcedureObject(TObjectTypeIg, const QString&, const QString&, const QString&, editor::TSyntaxMemo*) {}
    void VSTFindUsageDblClick();
    // Ends a running search: the call under way is broken, what came stays.
    void BreakSearch();
    // A search's worker has not ended yet.
    bool Searching() const { return FSearching; }

    static TfuData& Data(QTreeWidgetItem* Node);
    // The captions of the tree, children indented by two blanks a level.
    QStringList Captions() const;

private:
    struct TStop;
    QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const TfuData& Data);
    TfuData ObjectData(const QString& Owner, const QString& Name, const QString& Type) const;
    void AddDependents(const std::vector<UFindUsage::TDependent>& Rows);
    void AddLines(const std::vector<UFindUsage::TSourceLine>& Lines);
    void SearchEnded(const QString& Error);
    void SetSearching(bool Value);
    bool FSearching = false;
    std::shared_ptr<TStop> FStop;
    QFuture<void> FTask;
    QTreeWidgetItem* FWaitNode = nullptr;
    QString FUser;
    // The nodes a source line goes below (owner;name;type), and the synonyms' nodes (owner;name).
    QHash<QString, QList<QTreeWidgetItem*>> FUnits;
    QHash<QString, QTreeWidgetItem*> FSynonyms;
};

namespace UFrmFindUsage {
// The window, made and docked at the bottom at first use; nullptr while there is no main window.
TFrmFindUsage* Form();
// Fills the FindUsageObject route of the object operations.
void RegisterRoutes();
}
