#pragma once
// "Import Text Data": rows of a delimited or fixed-width text file (parsed into a preview), of a
// DBF file or of an Access table (loaded into a memory table, so one filter language serves all
// three) are mapped onto the columns of a table and inserted statement by statement or by array DML.
// The run works on the window's own session on a worker; while it runs the window touches
// neither the session nor the rows it handed over, and Break stops it between calls.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "framework/UFrmMDIChild.h"
#include "tools/UImportScripts.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
namespace db { class TDataSource; class TMemTableEh; }
namespace grid { class TDBGridEh; }

enum TImpFileType { iftUnknown, iftTxtCsv, iftDbf, iftMdbAccdb };

class TFrmImportTableData : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmImportTableData(QWidget* owner = nullptr);
    ~TFrmImportTableData() override;

    // ---- source
    QRadioButton* RBCSVTXT;
    QRadioButton* RBDBF;
    QRadioButton* RBMDB;
    QLineEdit* ESelectedFile;
    QToolButton* ESelectedFileButton;
    QPlainTextEdit* SynMemo1;
    QWidget* PanelTextData;
    // ---- DBF and Access sources: the tables of an Access file, the rows of the file or table
    QWidget* PanelFileData;
    QWidget* PanelTables;
    QListWidget* LBTables;
    db::TMemTableEh* MT_Data;
    db::TDataSource* DataSource1;
    grid::TDBGridEh* DBGridData;
    // ---- settings: the text's own (PanelTextSettings), the filter and the mapping
    QWidget* PanelSettings;
    QWidget* PanelTextSettings;
    QRadioButton* RBDelimiter;
    QRadioButton* RBFixedWidth;
    QComboBox* CBDelimiter;
    QComboBox* CBQuote;
    QComboBox* CBComment;
    QComboBox* CBTrimSpaces;
    QCheckBox* CBNameInHeader;
    QCheckBox* CBSkipEmptyLines;
    QLineEdit* EStartImportLines;
    QLineEdit* EEndImportLines;
    QRadioButton* RBTreatItAsAnEmptyField;
    QRadioButton* RBTreatItAsTheWordNULL;
    QLineEdit* EFilter;
    QPushButton* bApply;
    QLabel* LParseStatus;
    db::TMemTableEh* MT_Fields;
    db::TDataSource* DS_Fields;
    grid::TDBGridEh* DBGridFileFields;
    QToolButton* tbRefresh;
    QToolButton* tbAddField;
    QToolButton* tbDelField;
    QToolButton* tbApplyField;
    // ---- preview
    db::TMemTableEh* MT_Temp;
    db::TDataSource* DS_Temp;
    grid::TDBGridEh* DBGridParams;
    QWidget* PanelPreview;
    // ---- destination, its scripts and the run
    QWidget* PanelDestination;
    QComboBox* CBUsersList;
    QComboBox* CBObjectName;
    QPushButton* btnCreateTable;
    QPushButton* btnOpenTable;
    QPushButton* btnQueryTable;
    QGroupBox* GBInitializing;
    QComboBox* CBInitChecks;
    QComboBox* CBInitConstraints;
    QComboBox* CBInitTriggers;
    QComboBox* CBInitRecords;
    QLineEdit* EInitializingScript;
    QGroupBox* GBFinalizing;
    QComboBox* CBFinChecks;
    QComboBox* CBFinConstraints;
    QComboBox* CBFinTriggers;
    QLineEdit* EFinalizingScript;
    QSpinBox* SECommitEveryRecords;
    QCheckBox* CBCommitOnlyOnCompletion;
    QCheckBox* CBUseArrayDML;
    QSpinBox* SEDMLArraySize;
    QCheckBox* CBBreakOnFirstError;
    QPushButton* btnExecute;
    QPushButton* btnShowSQL;

    TImpFileType FImpFileType = iftUnknown;
    QString LastSelectedUser;

    // ---- operations
    void ESelectedFileEditButtons0Click();
    // Opens the file as the source: loaded, its format guessed, parsed.
    void ChangeSourceFileName(const QString& FileName);
    // Panel layouts: none chosen yet (only the source choice shows), and the three kinds of source.
    void CloseAllSources();
    void ShowSourceForTXT();
    void ShowSourceForDBF();
    void ShowSourceForMDB();
    // The chosen Access table's rows into the file-data grid.
    void LBTablesClick();
    // The Access table whose rows are loaded (empty before one is chosen).
    const QString& AccessTable() const { return FAccessTable; }
    void AnalyseCSSSetControls();
    void DoChangeParseTextData();
    // Delimiter or fixed width: the "Length" column shows in fixed-width mode only, the
    // delimiter box is for delimiter mode only; then the text is parsed again.
    void RBDelimiterClick();
    void DoChangeDestinationFields();
    void tbRefreshClick();
    void bApplyClick();
    // Entering the table box lists the owner's tables (once per owner).
    void CBObjectNameEnter();
    // The function editor of the current mapping row.
    void DBGridFileFieldsColumns3EditButtonClick();
    // The table editor for a new table, the destination in its editor, a query of it.
    void btnCreateTableClick();
    void btnOpenTableClick();
    void btnQueryTableClick();
    QString GetTableOwner() const;
    QString GetTableName() const;
    // Rebuilds the constraint and trigger lists the finalizing script reads.
    QString GetSQLInitialization();
    QString GetSqlText() const;
    QString GetSQLFinalylization() const;
    void btnShowSQLClick();
    void btnExecuteClick();
    // Whether an import runs on the worker.
    bool Running() const { return FRunning; }
    // The records the last parse found with more values than fields.
    int LongRecords() const { return FLongRecords; }

    void BreakSQL() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool FormCloseQuery() override;

private:
    // The source dataset of the current kind: the preview of a text, the rows of a DBF file or
    // Access table; nullptr for none.
    db::TMemTableEh* SourceDataSet() const;
    void LoadDbf(const QString& FileName);
    QString FAccessTable;
    QVector<UImportScripts::TMapRow> MapRows() const;
    QStringList SourceFields() const;
    // The source's rows as the filter shows them.
    UImportRows::TTextRows SourceRows() const;
    QString ScriptFile(const QString& FileName, const QString& What) const;
    void RunEnded(const UImportScripts::TRunResult& Result);
    void StartRun(UImportScripts::TRunInput Input);
    // The finalizing script of the run under way, offered again when a run breaks off after the
    // initializing script disabled constraints or triggers.
    QString FRunFinalizing;
    bool FRunDisables = false;
    void SetRunning(bool Value);

    // One "alter ..." line per check, other constraint and trigger, "<kestrinflag>" standing for
    // the action word.
    QString FStrChecks, FStrConstraints, FStrTriggers;
    // The destination's columns as the last auto-match read them: name, type label, comment.
    struct TColumnInfo {
        QString Name, Type, Comment;
    };
    QList<TColumnInfo> FColumns;
    // The text file's content in UTF-8.
    QByteArray FText;
    bool FParsing = false;
    // The mapping is being refilled or matched: its posts are not a user's length change.
    bool FMatching = false;
    int FLongRecords = 0;
    bool FRunning = false;
    std::shared_ptr<std::atomic<bool>> FStop;
};

namespace UFrmImportTableData {
TFrmImportTableData* NewImportTableDataWindow();
}
