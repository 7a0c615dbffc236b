#pragma once
// "Find Usage": what uses a database object, docked at the bottom of the main window. The
// objects that depend on it (the dictionary's dependency view), those that depend on it through
// a synonym (below the synonym), and below each dependent unit or view the source lines naming
// it as a word ("[line] text"); "Not found." when there is nothing. A double click opens the
// object, a source line's unit at that line. The search runs on the main session, three queries
// at most (the synonyms and the sources each in one query over all the objects found).

#include <QDockWidget>
#include <QString>

#include "core/UObjectTypes.h"

class QTreeWidget;
class QTreeWidgetItem;
namespace dac { class TOraQuery; }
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

    QTreeWidget* VSTFindUsage;
    dac::TOraQuery* Q_Dependencies;
    dac::TOraQuery* Q_Depend_Synonyms;
    dac::TOraQuery* Q_Sources;

    // Searches and shows what uses the object; a search asked for while one runs is ignored.
    void FindUsageObject(TObjectTypeIg otIg, const QString& ObjectOwner, const QString& ObjectName,
                         const QString& ObjectProcFunc, editor::TSyntaxMemo* pSynMemo);
    void DBObject(TObjectTypeIg otIg, const QString& ObjectOwner, const QString& ObjectName);
    // What is no openable database object: nothing is found.
    void ProcedureObject(TObjectTypeIg, const QString&, const QString&, const QString&, editor::TSyntaxMemo*) {}
    void VSTFindUsageDblClick();

    static TfuData& Data(QTreeWidgetItem* Node);
    // The captions of the tree, children indented by two blanks a level.
    QStringList Captions() const;

private:
    QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const TfuData& Data);
    TfuData ObjectData(const QString& Owner, const QString& Name, const QString& Type) const;
    bool FSearching = false;
};

// Whether the name stands in the text as a word (case ignored): before it a separator or the
// text's start, after it a separator or the text's end.
bool FindObjInStr(const QString& FindObjectOwner, const QString& FindObjectName, const QString& Text);

namespace UFrmFindUsage {
// The window, made and docked at the bottom at first use; nullptr while there is no main window.
TFrmFindUsage* Form();
// Fills the FindUsageObject route of the object operations.
void RegisterRoutes();
}
