#pragma once
// The viewer of an advanced-queuing queue table: the table's storage, columns, indexes,
// privileges, triggers and comment (read with the table editor's queries and rules) and its queue
// settings. It writes no DDL: its script is a fixed placeholder block, which Apply sends and the
// server refuses; nothing changed in the form reaches a statement.
//
// Loading: the columns are read on this thread; a background task reads the rest on the main
// session and hands each page's rows to this thread as soon as they are read, so a page fills
// while the next is read. A failing view stops the task there: the pages before it stay filled.

#include "editors/UFrmTemplateObjectEditor.h"
#include "editors/UTableParts.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QToolButton;
namespace db { class TMemTableEh; }
namespace grid { class TDBGridEh; }
namespace vcl { class TPageControl; class TTabSheet; }

class TFrmEditorQueueTable : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorQueueTable(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorQueueTable() override;

    static void Register();

    // ---- components
    QWidget* PanelQueueTable;
    QWidget* PanelHeader;
    QComboBox* CBOwner;
    QLineEdit* ETableName;
    QLineEdit* ETableComment;
    QPushButton *bTableName, *bTableComment;
    vcl::TPageControl* PCEditTable;
    vcl::TTabSheet *TSAttributes, *TSQueue, *TSColumns, *TSIndexes, *TSPrivileges, *TSTriggers;
    // Attributes
    QGroupBox* GBStorage;
    QComboBox* CBTablespace;
    QPushButton* btnSelectTablespace;
    QLineEdit *EPctFree, *EPctUsed, *EInitialTrans, *EMaxTrans, *EInitialExtent, *ENextExtent, *EPctIncrease, *EMinExtent, *EMaxExtent;
    QComboBox *CBInitialExtentSize, *CBNextExtentSize;
    QCheckBox* CBMaxExtentUnlimited;
    // Queue
    QComboBox* CBPayloadType;
    QLineEdit* ESortOrder;
    QComboBox* CBMessageGrouping;
    QLineEdit *ECompatible, *EPrimaryInstance, *ESecondaryInstance;
    QCheckBox* CBMultiConsumers;
    grid::TDBGridEh *DBGridColumns, *DBGridIndexes, *DBGridPrivileges, *DBGridTriggers;
    QToolButton *tbAddPrivilege, *tbDelPrivilege;
    QMenu *PM_Privileges, *PM_Triggers;
    db::TMemTableEh *MT_Columns, *MT_Indexes, *MT_Privileges, *MT_Privileges1, *MT_Triggers, *MT_Triggers1, *MTTableInfo;
    dac::TOraQuery *QColumns, *QIndexes, *QIndsInfo, *QPrivileges_dba, *QPrivileges_all, *QTriggers, *QTableInfo, *QQueueTable;

    // The loaded comment.
    QString FTableComment;

    void LoadUsers();
    void LoadData(bool bFirst) override;
    void GenerateSQL() override;

    // ---- loaders (this thread)
    void LoadColumns();
    void LoadIndexes();
    void LoadTableInfo();
    void LoadQueueTableInfo();
    void LoadPrivileges();
    void LoadTriggers();
    void InitSpr();

private:
    // The columns of the indexes read by the load, while LoadIndexes shows them.
    UTableParts::TIndexColumns FIndexColumns;
};
