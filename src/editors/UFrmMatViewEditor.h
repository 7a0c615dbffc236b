#pragma once
// The materialized view editor: owner, name and comment; how the view is built, stored and
// refreshed; its query (validated by the server's parser, explained in a plan window); the indexes
// of its container table in an editable grid; and its rows on the Data page.
//
// A new view gives the full CREATE script with its comment and index statements. An existing one
// can change only its indexes and comment (its build, storage, refresh and query have no ALTER
// here, so those controls, the owner and the name are read-only then): Apply sends the index and
// comment statements, nothing when nothing changed; SQL mode shows the CREATE script then.
//
// Everything is read in the background on the main session (the editor connects none of its
// own); the controls are filled when the read has ended.

#include <memory>

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTimeEdit;
class QToolBar;
class TSelectResultView;
namespace db { class TMemTableEh; }
namespace grid { class TDBGridEh; }
namespace vcl { class TPageControl; class TTabSheet; }
namespace UEditorControls { class TOwnerComboBox; class TLinkLabel; }

class TFrmMatViewEditor : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmMatViewEditor(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmMatViewEditor() override;

    // ---- components
    QWidget* PanelMatView;
    QWidget* PanelHeader;
    UEditorControls::TOwnerComboBox* CBOwner;
    QLineEdit* ETableName;
    QMenu* PM_MViewName;
    QAction *OpenTable1, *tnDrop1;
    UEditorControls::TLinkLabel* SpeedButton1;
    QLineEdit* EMViewComment;
    vcl::TPageControl* PCMatView;
    vcl::TTabSheet *TSBasicInfo, *TSRefreshInfo, *TSAttributes, *TSIndexes, *TSQuery, *TSData;
    // Basic Info
    QWidget* PanelLastRefresh;
    QLineEdit *EditLastRefreshDate, *EditLastRefreshErrors;
    QCheckBox *CBBuildDeferred, *CBOnPrebuildTable, *CBWithReducedPrecision, *CBEnableQueryRewrite, *CBForUpdate, *CBParallel;
    QComboBox *CBParallelDegree, *CBParallelInstances;
    QCheckBox* CBCompress;
    QComboBox* CBCompressList;
    QCheckBox *CBUsingIndex, *CBCache, *CBLogging, *CBEnableRowMovement;
    // Refresh Info
    QComboBox* CBRefreshMode;
    QCheckBox *CBOnCommit, *CBOnDemand, *CBRefreshInfoWith;
    QRadioButton *RBRowid, *RBPrimaryKey;
    QCheckBox *CBUsingTrustedConstraints, *CBStartWithDate, *CBStartWithTime, *CBRefreshInfoNext;
    QDateEdit* DateTimePickerStartWith;
    QTimeEdit* DateTimePickerStartWithTime;
    QPlainTextEdit* MemoRefreshInfoNext;
    // Attributes
    QCheckBox* CBIncludePhysicalAttributesToScript;
    QComboBox *CBPercentFree, *CBPercentUsed, *CBInitialTrans, *CBMaxTrans, *CBAttributesTablespace;
    // Query
    editor::TSyntaxMemo* SMQuery;
    QToolBar* tbarPrevNextSQL;
    QAction *tbValidate, *tbExplPlanWnd;
    // Indexes
    grid::TDBGridEh* DBGridIndexes;
    QToolBar* tbarIndexes;
    QAction *tbEditTableAddIndex, *tbEditTableDelIndex, *tbEditTableShowIndexSize;
    QMenu* PM_Indexes;
    QAction *mtableEditorAnalyzeIndex, *mtableEditorRebuildIndex;
    db::TMemTableEh *MT_MViewInfo, *MT_MViewTableInfo, *MT_Indexes, *MT_Indexes1;
    // The view's columns for the index column picker (COLUMN_ID, COLUMN_NAME, COMMENTS), read when
    // the picker is first asked for: an existing view's from the dictionary, a new view's described
    // from its query (again when the query changed).
    db::TMemTableEh* MT_Columns;

    // The comment as loaded: what ModifyMVComment compares with.
    QString FMViewComment;
    // The query a new view's picker columns were described from.
    QString FPickerQuery;

    // ---- the base's hooks
    void LoadData(bool bFirst) override;
    void DisableFormControls() override;
    void GenerateSQL() override;
    bool IsChangedForm() override;
    editor::TSyntaxMemo* GetActiveSynMemo() override;

    // ---- scripts
    void CreateMVScript();
    void ModifyMVComment();
    // The CREATE INDEX statement of MT_Indexes' current row with its terminator; empty for the
    // indexes Oracle makes with the view (a LOB's, a generated one, I_SNAP$_, the key's).
    QString GetAddIndexScript();
    void DropIndexes();
    void AddIndexes();
    void ModifyIndexes();
    // The indexes' grid from the two dictionary reads (the load's worker filled them).
    void LoadIndexes();

    // ---- commands
    void OpenTable1Click();
    void tnDrop1Click();
    void EMViewCommentEditButtonClick();
    void tbValidateClick();
    void tbExplPlanWndClick();
    void tbEditTableAddIndexClick();
    void tbEditTableDelIndexClick();
    void tbEditTableShowIndexSizeClick();
    // The index grid's cell buttons: the column picker and the storage dialog.
    void DBGridIndexesColumnsButtonClick();
    void DBGridIndexesStorageButtonClick();
    void mtableEditorAnalyzeIndexClick();
    void mtableEditorRebuildIndexClick();
    void PCMatViewChange();
    void ClearUserRangesErrorSQL();
    void PaintErrorPosition(int AStartPos);

    // The compress items and the clauses they write (" " and "Basic": BASIC).
    static QString CompressClause(const QString& Item);
    // The item of a loaded COMPRESS_FOR ("QUERY HIGH" -> "Query High", "ADVANCED" -> "OLTP").
    static QString CompressItem(const QString& CompressFor);
    // A segment's size as the Size column shows it: "1024 b", "1 KB", "1.5 MB", "2 GB" (the
    // locale's decimal separator).
    static QString SizeText(qint64 Bytes);
    // The storage text of MT_Indexes' current row, as the grid shows it.
    QString StorageInfoText() const;

    static void Register();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A new view's name takes the focus.
    void showEvent(QShowEvent* e) override;

private:
    void BuildBasicInfo();
    void BuildRefreshInfo();
    void BuildAttributes();
    void BuildIndexes();
    void SetExistingReadOnly(bool Existing);
    void AppendBlock(const char* Header, const QStringList& Statements);
    void IndexCommand(bool Rebuild);
    // The columns text of every index and the view's columns, read by the load's worker.
    struct TLoaded;
    std::shared_ptr<TLoaded> FLoaded;
    std::unique_ptr<TSelectResultView> FrmData;
    QString FViewFields;
};
