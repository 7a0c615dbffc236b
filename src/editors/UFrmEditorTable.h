#pragma once
// The table editor: one table's definition from the dictionary in memory tables shown in grids.
// Each editable list is a grid table and a snapshot of the same name with "1" appended, holding
// the list exactly as loaded; a loaded row keeps its loaded name in an OLD_ field so that a
// later ALTER script can pair a grid row with its snapshot row after a rename.
//
// Loading: a background task reads the dictionary on the main session with the editor's queries
// (it also completes MTTableInfo for external, index-organised and partitioned tables, whose
// dictionary row does not hold their attributes), the columns first; each page fills here in a
// step as its rows come, and the completion fills the rest. The window's own session connects
// in the background meanwhile: the window shows without waiting for the logon, and what runs
// on that session (Apply, the Data and Stats pages, index commands) waits for it.
//
// A new table's Apply runs its CREATE script; an existing table's runs the ALTER script of what
// the form changed (nothing at all when nothing changed), and SQL shows that script, or the CREATE
// script while nothing is changed. What no statement can change on an existing table (owner, name,
// organisation, tablespace, initial extent, temporary, row dependencies, interval, external type)
// only shows.

#include <QHash>
#include <QSet>

#include <memory>

#include "editors/UFrmTemplateObjectEditor.h"
#include "editors/ULatePage.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QGroupBox;
class QRadioButton;
class QLineEdit;
class QMenu;
class QAction;
class QToolBar;
class QStatusBar;
class QLabel;
class TSelectResultView;
namespace db { class TField; class TDataSet; }
namespace db { class TDataSource; class TMemTableEh; }
namespace grid { class TDBGridEh; class TDBVertGridEh; }
namespace vcl { class TPageControl; class TTabSheet; }

class TFrmEditorTable : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorTable(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorTable() override;

    // ---- components
    QWidget* PanelTable;
    QComboBox* CBOwner;
    QLineEdit* ETableName;
    QLineEdit* ETableComment;
    QPushButton *bTableName, *bTableComment;
    QMenu* PM_TableName;
    vcl::TPageControl* PCEditTable;
    vcl::TTabSheet *TSAttributes, *TSExternal, *TSColumns, *TSKeys, *TSChecks, *TSIndexes, *TSPrivileges,
        *TSPartitions, *TSTriggers, *TSStats, *TSData;
    // The Attributes page.
    QRadioButton *RBOrganizationHeap, *RBOrganizationIndex, *RBOrganizationExternal;
    QGroupBox* GBStorage;
    QComboBox* CBTablespace;
    QLineEdit *EPctFree, *EPctUsed, *EInitialTrans, *EMaxTrans, *EPctIncrease, *EMinExtent;
    QLineEdit *EInitialExtent, *ENextExtent, *EMaxExtent;
    QComboBox *CBInitialExtentSize, *CBNextExtentSize;
    QCheckBox* CBMaxExtentUnlimited;
    QCheckBox *CBLogging, *CBCompress, *CBCache, *CBMonitoring, *CBReadOnly, *CBRowDependencies, *CBEnableRowMovement;
    QCheckBox *CBTemporary, *CBPreserveRowsOnCommit, *CBParallel;
    QComboBox *CBoxCompress, *CBResultCache, *CBBufferPool, *CBFlashCache, *CBCellFlashCache;
    QLineEdit *EDegree, *EInstances;
    grid::TDBGridEh* DBGridColumns;
    // The Keys, Checks, Indexes, Privileges and Triggers pages: each made when first reached (see
    // MakeListPage), with its bar, actions and menu; the loads fill their tables.
    enum TListGrid { lgKeys, lgChecks, lgIndexes, lgPrivileges, lgTriggers, lgCount };
    TLatePage FListPage[lgCount];
    TOnLatePage<grid::TDBGridEh> DBGridKeys{FListPage[lgKeys]}, DBGridChecks{FListPage[lgChecks]}, DBGridIndexes{FListPage[lgIndexes]},
        DBGridPrivileges{FListPage[lgPrivileges]}, DBGridTriggers{FListPage[lgTriggers]};
    // The Partitions page: the partitions above, the subpartitions panel below (range only); made
    // when first reached (see MakePartitionsPage), with its bars, actions and menus.
    TLatePage FPartitionsPage;
    TOnLatePage<QComboBox> CBPartitionsType{FPartitionsPage}, CBPartitionInterval{FPartitionsPage}, CBSubpartitionsType{FPartitionsPage};
    TOnLatePage<QLineEdit> EPartitionsColumns{FPartitionsPage}, ESubpartitionsColumns{FPartitionsPage};
    TOnLatePage<QPushButton> bPartitionsColumns{FPartitionsPage}, bSubpartitionsColumns{FPartitionsPage};
    TOnLatePage<grid::TDBGridEh> DBGridPartitions{FPartitionsPage}, DBGridSubpartitions{FPartitionsPage};
    TOnLatePage<QSplitter> SplitterSubpartitions{FPartitionsPage};
    TOnLatePage<QWidget> PanelSubpartitions{FPartitionsPage};
    TOnLatePage<QToolBar> TBPartitions{FPartitionsPage}, TBSubpartitions{FPartitionsPage};
    TOnLatePage<QAction> tbEditTableAddPartition{FPartitionsPage}, tbEditTableDelPartition{FPartitionsPage},
        tbEditTableMergePartition{FPartitionsPage}, tbEditTableAddSubpartition{FPartitionsPage},
        tbEditTableDelSubpartition{FPartitionsPage}, tbEditTableMergeSubpartition{FPartitionsPage};
    TOnLatePage<QMenu> PM_Part{FPartitionsPage}, PM_Subpart{FPartitionsPage};
    // The External page, shown for an external table only: made when first reached (see
    // MakeExternalPage).
    TLatePage FExternalPage;
    TOnLatePage<QComboBox> CBExternalType{FExternalPage}, CBExternalDefaultDirectory{FExternalPage},
        CBExternalProjectColumn{FExternalPage};
    TOnLatePage<QPlainTextEdit> MemoExternalAccessParameters{FExternalPage};
    TOnLatePage<QLineEdit> EExternalRejectLimit{FExternalPage};
    TOnLatePage<QCheckBox> CBExternalRejectLimitUnlimited{FExternalPage};
    TOnLatePage<grid::TDBGridEh> DBGridExternalLoc{FExternalPage};
    TOnLatePage<QToolBar> TBExternalLoc{FExternalPage};
    TOnLatePage<QAction> tbEditTableExternalLocationsAdd{FExternalPage}, tbEditTableExternalLocationsDel{FExternalPage};
    // The table's row of the dictionary: what the Attributes page shows.
    db::TMemTableEh* MTTableInfo;
    db::TMemTableEh *MT_Columns, *MT_Columns1;
    db::TMemTableEh *MT_Keys, *MT_Keys1;
    db::TMemTableEh *MT_Checks, *MT_Checks1;
    db::TMemTableEh *MT_Indexes, *MT_Indexes1;
    db::TMemTableEh *MT_Privileges, *MT_Privileges1;
    db::TMemTableEh *MT_Triggers, *MT_Triggers1;
    db::TMemTableEh *MT_Part, *MT_Part1;
    db::TMemTableEh *MT_Subpart, *MT_Subpart1;
    db::TMemTableEh *MT_ExternalLoc, *MT_ExternalLoc1;
    // The row of the external tables' view (one row, or none).
    db::TMemTableEh* MTExternal;
    dac::TOraQuery* QColumns;
    dac::TOraQuery* QKeysChecks;
    dac::TOraQuery* QTableInfo;
    dac::TOraQuery* QIndexes;
    dac::TOraQuery* QPrivileges_dba;
    dac::TOraQuery* QPrivileges_all;
    dac::TOraQuery* QTriggers;
    dac::TOraQuery *QIndTableInfo, *QPartTableInfo, *QPartIndTableInfo;
    dac::TOraQuery *QPart, *QSubpart, *QPartColumns;
    dac::TOraQuery *QExternal, *QExternalLoc;

    // The table is an external table (decided by CheckTableForExternal).
    bool bExternalTable = false;

    // The loaded table comment.
    QString FTableComment;
    // Another table's foreign key to a key of this table (dictionary spelling).
    struct TReferencingKey {
        QString Owner, Table, Name, RefKey, DeleteRule, Status, Deferrable, Deferred;
        QStringList Columns;
    };
    // Read when a script first drops one of the loaded primary or unique keys, once a load
    // (ReferencingKeys): no other script needs them, so the load does not wait for them.
    QList<TReferencingKey> FReferencingKeys;

    TCreateFormTypeConnect ConnectOnCreateForm() const override;
    void LoadData(bool bFirst) override;
    // "COLUMN_name", "CONSTRAINT_name" or "INDEX_name" (the name may hold "_"): waits for the
    // load and turns to the page and row.
    void LocateOpenObject(const QString& Hint) override;

    // ---- loaders (this thread)
    void LoadUsers();
    void LoadColumns();
    void LoadKeys_and_Checks();
    void LoadIndexes();
    // The Attributes page from MTTableInfo.
    void LoadTableInfo();
    // The tablespace list (LoadSpr, InitSpr), then the Attributes page.
    void LoadAttributes();
    // One row per grantee; each privilege empty, "YES" or "GRANTABLE" (with grant option).
    void LoadPrivileges();
    void LoadTriggers();
    // Whether the condition is the server's own "COL" IS NOT NULL of a column of the table.
    bool CheckColumnForNotNull(const QString& Condition) const;
    // The External page from MTExternal and the locations (external tables only).
    void LoadExternalTableSettings();
    // The partition (1) or subpartition (2) key columns, joined with ", ".
    QString GetPartColumns(int Kind) const;
    void HideColumnsForNewTable();

    // ---- loaders of the task (worker): they complete MTTableInfo and open the kind's queries
    void CheckTableForExternal();
    void CheckTableForIOT();
    void CheckTableForPartitions();
    void CheckTableForPartitionsIOT();
    // The tablespace list into the tablespace box and the subpartitions' pick list (this
    // thread: the shared list is opened here, never by two loading editors at once).
    void LoadSpr();
    void InitSpr();

    // ---- the CREATE script
    // The table as the form shows it: CREATE TABLE, then the project-column property, the
    // comments, privileges, indexes, keys and checks; appended to SMSQLWin.
    void CreateTableScript();
    // The CREATE INDEX statement of MT_Indexes' current row with its terminator; empty for an
    // index its key makes, a LOB index or one the server made.
    QString GetAddIndexScript();
    // An extent for DDL: "64K" (KB, unit 1), "1M" (MB, 2), "2048M" (GB, 3), else as written.
    static QString GetExtendWord(const QString& Value, int Unit);
    // The digits of the value (0 without any) times the unit's bytes, 64-bit.
    static qint64 StrToBytes(const QString& Value, int Unit);
    // A new table's CREATE script; an existing table's ALTER script, or while nothing is changed
    // its CREATE script (nothing at all for Apply).
    void GenerateSQL() override;
    // Whether the form differs from the loaded table; the ALTER script is left in SMSQLWin: drops
    // before renames and additions, so that a re-created key, check or index is dropped first.
    bool IsChangedForm() override;
    void DropColumns();
    void Columns_Add_Modify_Comments();
    // Partitions and subpartitions dropped, renamed and added.
    void DropPartitions();
    void ModifyPartitions();
    // Existing partitions' and subpartitions' bounds, tablespaces and storage (part of
    // ModifyPartitions).
    void ModifyPartitionBounds();
    void AddPartitions();
    // Keys dropped, added (a changed or renamed one is dropped and added again), enabled or
    // disabled. Other tables' foreign keys to a key dropped with CASCADE are added again after
    // the key that takes its place; those that find none are named in the drop's comment.
    void DropKeys();
    void AddKeys();
    void ModifyKeys();
    // Indexes dropped, added, renamed, recompressed, moved to a new tablespace or re-created.
    void DropIndexes();
    void AddIndexes();
    void ModifyIndexes();
    // Checks dropped; added, re-created when changed, enabled or disabled.
    void DropChecks();
    void Checks_Add_Modify();
    // Triggers deleted from the grid are dropped; a changed status enables or disables one.
    void DropTriggers();
    void ModifyTriggers();
    // A grant or revoke per changed privilege; a grant option taken away revokes and grants again.
    void Add_Modify_Drop_Privileges();
    // The storage block, then the attributes block, against MTTableInfo.
    void ModifyAttributes();
    // An external table's directory, access parameters, locations, reject limit and project column.
    void ModifyExternalTabProperties();
    void ModifyTableComment();
    // Generators walk the memory tables with the grids detached; the table's name is taken
    // from the owner box and the name edit.
    void DisableFormControls() override;
    void EnableFormControls() override;

    // ---- events
    void CBPartitionsTypeChange();
    void CBSubpartitionsTypeChange();
    void CBTemporaryClick();
    void CBPreserveRowsOnCommitClick();
    void CBCompressClick();
    void CBMaxExtentUnlimitedClick();
    void CBExternalRejectLimitUnlimitedClick();
    // Analyses the selected indexes (or the current one) on the window's session.
    void mtableEditorAnalyzeIndexClick();

    // ---- editing the lists (UFrmEditorTable_Edit.cpp): each page's tool bar, the new rows'
    // defaults, the deferrable rule, the cells' pick lists and check boxes, the column picker,
    // the text editors, the storage dialog, the index sizes and the table name's menu.
    QToolBar* TBColumns;
    QAction *tbEditTableAddColumn, *tbEditTableDelColumn;
    // The list pages' bars and actions come with their pages (WireListPage).
    TOnLatePage<QToolBar> TBKeys{FListPage[lgKeys]}, TBChecks{FListPage[lgChecks]}, TBIndexes{FListPage[lgIndexes]},
        TBPrivileges{FListPage[lgPrivileges]}, TBTriggers{FListPage[lgTriggers]};
    TOnLatePage<QAction> tbEditTableAddKey{FListPage[lgKeys]}, tbEditTableDelKey{FListPage[lgKeys]},
        tbEditTableAddCheck{FListPage[lgChecks]}, tbEditTableDelCheck{FListPage[lgChecks]}, tbEditTableAddIndex{FListPage[lgIndexes]},
        tbEditTableDelIndex{FListPage[lgIndexes]}, tbEditTableShowIndexSize{FListPage[lgIndexes]},
        tbEditTableAddPrivilege{FListPage[lgPrivileges]}, tbEditTableDelPrivilege{FListPage[lgPrivileges]},
        tbEditTableAddTrigger{FListPage[lgTriggers]}, tbEditTableDelTrigger{FListPage[lgTriggers]},
        tbEditTableOpenTrigger{FListPage[lgTriggers]};
    QAction *tnLinks1, *tnQuery1, *tnRename1, *tnCreateSynonym1, *tnCopyObject1, *tnCopyWithData1, *tnDrop1, *tnDropWithPurge1;
    QMenu* PopupMenuColumnTypesList;
    // The lists take rows and edits while the form can be applied.
    bool ListsEditable() const;
    // Read-only state of the lists and their tool bars (after each load).
    void ApplyListsEditing();
    // The Type column's pick list from the visible data types.
    void LoadColumnTypes();
    void tbEditTableDelTriggerClick();
    void tbEditTableOpenTriggerClick();
    void tbEditTableShowIndexSizeClick();
    void DBGridKeysColEnter();
    void DBGridPrivilegesEnter();
    void DBGridSubpartitionsEnter();
    void MT_KeysAfterScroll();
    void ShowCheckConditionText();
    // The storage dialog on the current index (Partition false) or partition row.
    void EditStorage(bool Partition);
    void PM_TableNameDrop(bool Purge);
    void EMaxExtentChange();
    void EditExternalRejectLimitChange();
    void ETableCommentEditButtons0Click();
    // Keeps a key or check from being initially deferred without being deferrable.
    static void SetDEFERRABLE_DEFERRED(db::TField* Sender);
    // Empties the Keys list and appends Source's rows as appending each through the fields
    // does; packed with the new-row event's defaults where the events would give no row more
    // (true), else through the fields.
    bool LoadKeyRows(db::TDataSet* Source);
    // The one-line storage text of an index or partition row.
    static QString StorageText(db::TDataSet* Row, bool Partition);
    // A byte count as the size column shows it: "500 b", "1.5 KB", "1024 MB", "1 GB".
    static QString IndexSizeText(const QString& Bytes);

    // ---- the Stats and Data pages, the grids' menus, rename (UFrmEditorTable_Tabs.cpp)
    // The Stats page, read when shown: made when first reached (MakeStatsPage).
    TLatePage FStatsPage;
    TOnLatePage<QWidget> PanelStatsFilter{FStatsPage};
    TOnLatePage<QCheckBox> CBStatsShowTableInfo{FStatsPage}, CBStatsShowSizeExtents{FStatsPage}, CBStatsIncludeLobs{FStatsPage};
    TOnLatePage<grid::TDBVertGridEh> DBVertGridStats{FStatsPage};
    // The Stats page's one row: the sizes, the row and block counts grouped, the dictionary row.
    TOnLatePage<db::TMemTableEh> MTStats{FStatsPage};
    TOnLatePage<dac::TOraQuery> QStats{FStatsPage}, QStatsLobs{FStatsPage};
    // The Data page's result page, made on its first visit.
    std::unique_ptr<TSelectResultView> FrmData;
    QStatusBar* StatusBarSQLWindow;
    QLabel *LStatusBarTimer, *LStatusBarStatus;
    QMenu* PM_Columns;
    // The list grids' menus come with their pages (BuildListMenu); the index grid's offers
    // "Analyze Index" and "Rebuild Index".
    TOnLatePage<QMenu> PM_Keys{FListPage[lgKeys]}, PM_Checks{FListPage[lgChecks]}, PM_Indexes{FListPage[lgIndexes]},
        PM_Privileges{FListPage[lgPrivileges]}, PM_Triggers{FListPage[lgTriggers]};
    TOnLatePage<QAction> mtableEditorAnalyzeIndex{FListPage[lgIndexes]}, mtableEditorRebuildIndex{FListPage[lgIndexes]},
        mtableEditorKeysOpen1{FListPage[lgKeys]}, mtableEditorKeysQuerydata1{FListPage[lgKeys]};
    void PCEditTableChange();
    // The table's rows, queried again at every visit, edited in a transaction the user ends.
    void OpenDataTab();
    // The dictionary row and the segment sizes, read again at every visit and filter click.
    void OpenStatsTab();
    void SetStatusBarStatus(const QString& text) override;
    void SetStatusBarTimer(double seconds) override;
    void mtableEditorPrintGridClick(grid::TDBGridEh* Grid);
    // Kind: "txt", "csv" or "html"; the whole grid to the file the save dialog names.
    void ExportGrid(grid::TDBGridEh* Grid, const QString& Kind);
    // Rebuilds the selected indexes (or the current one) on the window's session.
    void mtableEditorRebuildIndexClick();
    // "Open" and "Query data" only on a filled referenced-table cell.
    void PM_KeysPopup();
    void mtableEditorKeysOpen1Click();
    void mtableEditorKeysQuerydata1Click();
    void PM_TableNameRename();
    // Opens Menu for Grid: its Print and Export act on that grid.
    void PopupGridMenu(grid::TDBGridEh* Grid, QMenu* Menu, const QPoint& At);
    bool SettleBeforeApply() override;

    // Registers the class with its read-ahead: an existing table's columns query starts on the
    // main session before the window is made, and the first load takes its rows.
    static void Register();
    // A size in bytes as the edit and its unit show it: empty and "KB" for 0; else the largest of
    // GB, MB and KB that divides it, or "Bytes".
    static void SizeToText(qint64 Bytes, QString& Text, QString& Unit);

private:
    // The columns query read ahead (see Register).
    struct TColumnsAhead;
    static std::shared_ptr<TEditorReadAhead> ReadColumnsAhead(const QString& Owner, const QString& Name, const QString& DBLink);
    // The Columns page's tool bar, made with its grid: the window shows it from its first paint, so
    // the page is not laid out and painted again when the other pages' bars are made.
    void BuildColumnsBar();
    // A tool bar above Grid, on its page; an action on it; a grid's Add and Del handlers.
    QToolBar* AddGridBar(grid::TDBGridEh* Grid, const char* Name);
    QAction* AddBarAction(QToolBar* Bar, const char* Name, const QString& Caption, const QString& Hint, std::function<void()> Handler);
    static std::function<void()> RowAdder(grid::TDBGridEh* Grid);
    static std::function<void()> RowDeleter(grid::TDBGridEh* Grid);
    void BuildEditing();
    // The name's object menu and the comment's text editor, made and enabled with the window.
    void BuildHeaderButtons();
    void BuildTabs();
    void MakeStatsPage();
    void BuildGridMenus();
    void BuildListMenu(TListGrid Page);
    // The referenced table of the current key row: owner (the user's without one) and name.
    void ReferencedTable(QString& Owner, QString& Table) const;
    grid::TDBGridEh* FPopupGrid = nullptr;
    // While the form is made its session's logon is put off (see FLogonAfterLoad).
    bool FMakingForm = false;
    mutable bool FLogonPutOff = false;
    // The first load turns the event loop once for the window's making (see the constructor).
    bool FMakingTurn = false;
    vcl::TTabSheet* FLastPage = nullptr;
    void ApplyReadOnly(bool NewTable);
    // Of it, the owner, name and comment: what an existing table's header shows from its first paint.
    void ApplyHeaderReadOnly(bool NewTable);
    // The Attributes page and what the pages share, made once in two parts (1: the widgets, 2:
    // the tool bars, menus and states): an existing table's window shows and its load reads
    // before. The Partitions, External, Stats and list pages are made when first reached (a
    // read-only window makes them with the others, a new table's window its list pages).
    void MakeOtherPages(int Upto);
    int FPagesMade = 0;
    // Makes what is not made yet and readies the pages for the load started: before its steps
    // and before anything reads the pages.
    void ReadyPages();
    std::function<void()> FReadyPages;
    void BuildAttributesPage();
    // A list page's making when first reached: its grid, then (once the other pages are) its bar,
    // cells' aids, menu and signals, then the states the loads gave it while it was not made: the
    // grid's loading state, its columns' sizing and the editing state. The grid takes its table,
    // and the table's current row, when made.
    void MakeListPage(TListGrid Page);
    void WireListPage(TListGrid Page);
    // Which list pages have their bar, aids, menu and states (once, whichever part comes last).
    bool FListPageWired[lgCount] = {};
    grid::TDBGridEh* ListGrid(TListGrid Grid) const;
    // A list grid's loading state (-1: no load has touched it) and its last sizing not applied.
    int FListLoading[lgCount] = {-1, -1, -1, -1, -1};
    std::function<void(grid::TDBGridEh*)> FListSizing[lgCount];
    void SetListLoading(std::initializer_list<TListGrid> Grids, bool Loading);
    void ShowListLoading(TListGrid Grid);
    void SizeListGrid(TListGrid Grid, std::function<void(grid::TDBGridEh*)> Size);
    // What ApplyListsEditing gave the list pages' actions and columns.
    bool FListsNewTable = false, FTriggersAddable = false, FIndexesPartitionedShown = false;
    void ShowListEditing(TListGrid Page);
    // The External page's making when first reached: its widgets, then (once the other pages
    // are) its bar, menu and signals, then the states the loads gave it while it was not made.
    void MakeExternalPage();
    void WireExternalPage();
    // A page made while in sight shows its widgets at once.
    void ShowMadePage(QWidget* Page);
    // The same for the Partitions page, shown for a new or partitioned table.
    void MakePartitionsPage();
    void WirePartitionsPage();
    // The partitioning boxes editable for a new table only (LoadTableInfo).
    void ShowPartitioningEditable();
    void SizePartitionGrids();
    int FPartitioningEditable = -1;
    bool FPartitionGridsLoading = false, FPartitionGridsSized = false, FPartitionRowsHidden = false;
    bool FSubpartitionTablespacesSet = false;
    QStringList FSubpartitionTablespaces;
    // A grid's menu (BuildGridMenus): made, an item pressing a bar's action, one running a
    // handler, Print and Export, and the grid's context menu.
    QMenu* NewGridMenu(const char* Name);
    static QAction* AddMenuButton(QMenu* Menu, const char* Name, const QString& Caption, QAction* Button);
    QAction* AddMenuHandler(QMenu* Menu, const char* Name, const QString& Caption, std::function<void()> Run);
    void AddPrintExport(QMenu* Menu);
    void AddGridMenu(grid::TDBGridEh* Grid, QMenu* Menu);
    // The last states ApplyReadOnly and ApplyListsEditing set (-1: not set yet).
    int FReadOnlyNewTable = -1;
    int FListsEditable = -1;
    bool FExternalLocSized = false;
    void BuildPartitionsPage();
    // A block of the ALTER script: its header, the statements and an empty line, when any.
    void AppendBlock(const char* Header, const QStringList& Statements);
    // The current column's default as a statement writes a typed one.
    QString ColumnDefault() const;
    void BuildExternalPage();
    // Opens the partition queries of a partitioned table (worker).
    void OpenPartitions();
    // The Partitions page from the partition queries (part of LoadTableInfo).
    void LoadPartitions();
    void OpenWithParams(dac::TOraQuery* Query);
    QStringList FLoadParamNames;
    QVariantList FLoadParamValues;
    // Key columns, referenced table and columns of the keys, read with one statement (worker).
    struct TKeyColumns;
    std::shared_ptr<TKeyColumns> FKeyColumns;
    // The current rows of the first five lists while a script is generated (-1: none).
    QList<int> FGenerateRows;
    struct TIndexColumns;
    std::shared_ptr<TIndexColumns> FIndexColumns;
    // Rows a load's worker made as the grids show them (the columns and indexes shaped, a row per
    // grantee), handed to the page's step: it copies them instead of making them on this thread.
    std::shared_ptr<db::TMemTableEh> FReadyColumns, FReadyIndexes, FReadyPrivileges;
    // What the key generators share: the keys dropped with CASCADE, and for each referencing
    // foreign key the key of the form it is added again after (empty: it goes).
    struct TKeyPlan {
        // Loaded keys (identifier form) that are dropped, and those of them dropped with CASCADE.
        QSet<QString> Dropped, Cascaded;
        // Index into FReferencingKeys -> the form's key it follows, and the columns it references
        // there (the loaded key's, under their new names).
        QHash<int, QString> ReAddAfter, ReAddColumns;
    };
    TKeyPlan PlanKeys();
    // The other tables' foreign keys to the table's keys, read on the first call after a load.
    const QList<TReferencingKey>& ReferencingKeys();
    bool FReferencingKeysRead = false;
};
