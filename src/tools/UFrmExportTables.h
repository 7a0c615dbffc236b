#pragma once
// The Export Tables window: the tables of one owner (or of all) above a tab per export kind.
// "CSV" runs in a worker (TCSVExportThread) behind the progress tab "Exporting..." with Break;
// "XML" and "DBF" run on the window's thread, query first and replace an old file only with a
// complete new one. "Export Dump" runs the Oracle export utility in the program's console;
// "SQL Scripts" runs in a worker too (TSQLExportThread), over every selected table.
//
// The worker owns QCursor from its start until its end has been taken back on the window's
// thread (OnTerminateBaseExportThread); meanwhile the option tabs are hidden and no handler
// touches the query. Closing the window during an export asks, breaks and waits for the worker.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/DBGridEhExportAsSQL.h"
#include "framework/UFrmMDIChild.h"
#include "platform/vcl/WorkerThread.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class TExpWrapper;
class QTabWidget;
class QTimer;
class QToolButton;
class TFrmExportTables;
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace dac {
class TOraQuery;
}
namespace grid {
class TDBGridEh;
}

// The base of the table-export workers: what they export, their row count, their end
// (ErrorMsg, a break) and the progress they report on the window's thread.
class TBaseExportTread : public vcl::TWorkerThread {
public:
    TBaseExportTread(TFrmExportTables* owner, dac::TOraQuery* cursor);
    ~TBaseExportTread() override;

    // Asks the worker to stop at its next row and breaks the call it waits for.
    void Terminate();
    bool Terminated() const { return isInterruptionRequested(); }
    // Window's thread, after finished: joins the worker.
    void TakeEnd() { JoinEnd(); }
    // Window's thread: a local event loop until the worker has ended, then its end.
    void WaitForEnd() { WaitWhileProcessingEvents(FFinished); }

    TFrmExportTables* const pOwner;
    dac::TOraQuery* const Cursor;
    QString AFileName, ATableName, AWhere;
    // The select list ("*" or column names); taken at the start.
    QString SelectList = QStringLiteral("*");
    bool ToClipboard = false;
    bool Compress = false;
    std::atomic<qint64> RCount{0};
    // The rows the file holds so far (whole pieces appended).
    std::atomic<qint64> RowsInFile{0};
    // The export ended by Break.
    std::atomic<bool> Cancelled{false};
    // The text for the clipboard, which the window puts there after the end.
    QString ClipboardText;
    // The statement the worker opened.
    QString QueryText() const;
    // Appends the text, UTF-8, to the end of the file (made when missing); a failed write raises
    // with the system's reason.
    static void AppendToFile(const QString& FileName, const QString& Text);

protected:
    void run() override;
    virtual void Execute() = 0;
    // Window's thread (queued): "n rows exported..." and the compressing notice.
    void ExportedRows();
    void Compressing();

private:
    std::atomic<bool> FFinished{false};
};

// The CSV worker: one line per row, values between sQuote (doubled inside) joined by
// sDelimiter, UTF-8 without byte-order mark, CR LF; appended to the file 1,000 lines at a time.
class TCSVExportThread : public TBaseExportTread {
public:
    using TBaseExportTread::TBaseExportTread;
    QString sDelimiter = QStringLiteral(";");
    QString sQuote = QStringLiteral("\"");
    bool AddFieldNames = true;
    // Lines kept whole in the file when it ended early (a break or a write error).
    static constexpr int kPieceLines = 1000;

protected:
    void Execute() override;
};

// The SQL script worker: for each table, in the order given, the optional trigger, drop, create,
// truncate and delete blocks, an INSERT per row with periodic commits, and the triggers enabled
// again. The script buffer goes to the file whenever it holds kBufferEntries entries (or to the
// clipboard whole, at the end). After a break the script so far is still written out; after an
// error the entries not yet written are dropped. The window's thread serves the table's DDL and
// the labels while the worker waits; a break ends such a wait too.
class TSQLExportThread : public TBaseExportTread {
public:
    TSQLExportThread(TFrmExportTables* owner, dac::TOraQuery* cursor, dac::TOraQuery* query);

    struct TTable {
        QString Owner, Name;   // as the dictionary holds them
        QString FullName;      // as the statements name it
    };
    // Fixed at the start, on the window's thread: the worker never reads the list.
    std::vector<TTable> Tables;
    bool DropTables = false, CreateTables = false, TruncateTables = false, DeleteRecords = false;
    bool DisableTriggers = false;
    qint64 CommitEvery = 5000;
    QString HintsStr;
    QString EndDDL = QStringLiteral(";"), EndDML = QStringLiteral(";");
    TExportDateFormats Formats;
    // The DDL of the table being exported (taken on the window's thread).
    QString sDDLObj;
    static constexpr int kBufferEntries = 1000;

protected:
    void Execute() override;

private:
    void ExportScriptTable(const TTable& Table);
    // The window's thread sets sDDLObj; false when a break came first.
    bool GetDDLObj(const TTable& Table);
    void ShowTableLabel(const QString& Name);
    // Writes the buffer out to the file and empties it.
    void FlushBuffer();

    dac::TOraQuery* const Query;
    QStringList FBuffer, FTriggers;
    qint64 FRowsInBuffer = 0;
};

class TFrmExportTables : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmExportTables(QWidget* owner = nullptr);
    ~TFrmExportTables() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmExportTables"); }

    // ---- components
    QComboBox* CBUsers;
    QToolButton* btnRefresh;
    grid::TDBGridEh* DBGridExportTables;
    db::TMemTableEh* MT_ExpTables;
    db::TDataSource* DS_ExpTables;
    dac::TOraQuery* QCursor;
    QTabWidget* PCExportTables;
    QWidget *TSExportDump, *TSSQLScripts, *TSXML, *TSCSV, *TSDBF, *TSExporting;
    QLabel *LabelRecExporting, *LabelTimeExporting, *LabelInfExporting;
    QPushButton* bBreak;
    QTimer* TimerStartFind;
    QMenu* PMExportGrid;
    QAction *NView, *NOpen, *NViewData, *NQueryData, *NLinks, *NDDL, *NMetadataDDL, *NMetadataXML, *NRefreshList;
    // Export Dump
    QLineEdit *EExpDumpOutputFile, *EExpDumpExpExec, *EExpDumpWhere;
    QPushButton *btnExpDumpChooseFile, *btnExpDumpExpPath, *btnExpDumpWhere, *btnExportDump, *btnExpDumpNLSLang;
    QLabel *LabelExportDumpOpenFile, *LabelTNSFileLink;
    QCheckBox *CBExpDumpCompress, *CBExpDumpConsistent, *CBExpDumpConstraints, *CBExpDumpDirect, *CBExpDumpGrants,
        *CBExpDumpIndexes, *CBExpDumpRows, *CBExpDumpTriggers, *CBExpDumpZipFile, *CBExpDumpSetNLSLang;
    QSpinBox* SEExpDumpBufferSize;
    QComboBox* CBExpDumpNLSLang;
    QMenu* PM_NLS_Lang;
    // SQL Scripts
    QLineEdit *ESQLScriptOutputFile, *ESQLScriptWhere;
    QPushButton *btnSQLScriptsChooseFile, *btnSQLScriptWhere, *btnExportSQLScripts;
    QCheckBox *CBSQLScriptsDropTables, *CBSQLScriptsCreateTables, *CBSQLScriptsTruncateTables, *CBSQLScriptsDeleteRecords;
    QCheckBox *CBSQLScriptsDisableTriggers, *CBSQLScriptsZipFile, *CBSQLToClipboard;
    QSpinBox* SESQLScriptCommitEvery;
    QComboBox* CBSQLHints;
    QLabel* Label18;
    // XML
    QLineEdit *EXMLWhere, *EXMLOutputFile;
    QPushButton *btnXMLWhere, *btnXMLChooseFile, *btnXMLFieldsSelection, *btnExportXML;
    QCheckBox *CBXMLReadable, *CBXMLAddEmptyRecord, *CBXMLCompress, *CBXMLToClipboard;
    QLabel* LabelXMLOpenFolder;
    // CSV
    QLineEdit *ECSVWhere, *ECSVOutputFile;
    QPushButton *btnCSVWhere, *btnCSVChooseFile, *btnCSVFieldsSelection, *btnExportCSV;
    QComboBox *CBDelimiter, *CBQuote;
    QCheckBox *CBCSVAddFieldNames, *CBCSVCompress, *CBCSVToClipboard;
    QLabel* LabelCSVOpenFolder;
    // DBF
    QLineEdit *EDBFWhere, *EDBFOutputFile;
    QPushButton *btnDBFWhere, *btnDBFChooseFile, *btnDBFRefreshFields, *btnExportDBF;
    QCheckBox *CBDBFCompress, *CBDBFOEM;
    QLabel* LabelDBFOpenFolder;
    grid::TDBGridEh* DBGridFieldsSelection;
    db::TMemTableEh* MT_DBF_Fields;
    db::TDataSource* DS_DBF_Fields;

    // ---- state
    // "*" or the columns chosen in Fields Selection; back to "*" when the current table changes.
    QString FSelectedFields = QStringLiteral("*");
    QString FFileName, FTableName;
    QWidget* FExpTabSheet = nullptr;
    bool bStartListLoaded = false;
    // The first load has been tried (an opener's wait ends also when it failed).
    bool bStartListTried = false;
    QString UserForFind;

    // ---- operations
    void RefreshTablesList();
    void SetStatusBarTimer(double seconds) override;
    void LoadPreferences() override;
    void PrintPage() override;
    bool CanPrint() const override { return true; }
    void BreakSQL() override { bBreakClick(); }
    bool FormCloseQuery() override;
    void StartExportForThread();
    void bBreakClick();
    void OnTerminateBaseExportThread();
    void EndExportForThread();
    // Whether a worker export runs.
    bool Exporting() const { return FWorker != nullptr; }
    // Moves the list to the table (found without regard to case); false when it is not listed.
    bool LocateTable(const QString& Table);

    void btnExportCSVClick();
    void btnExportSQLScriptsClick();
    // "Create tables" needs the tables' DDL: disabled, saying so, while nothing makes it.
    void UpdateSQLScriptsCreate();
    static const QString kNoTableDDL;
    void btnExportXMLClick();
    void btnCSVFieldsSelectionClick();
    void btnDBFRefreshFieldsClick();
    void btnExportDBFClick();
    // The DBF select list of the ticked columns, after the name checks; raises the error window
    // when a name is wrong or nothing can be written. Warnings are shown (or handed to the
    // caller through Warnings) and the export goes on.
    QString CheckDBFFields(QString* Warnings = nullptr);
    // The exports' work after their checks, on the window's thread: the current table's rows
    // (the where clause and options of the tab) into the file, replaced only by a whole new one
    // (or, for XML, onto the clipboard). ExportDBF takes the select list of CheckDBFFields and
    // gives the number of values rounded to their field's decimals. Errors raise the error window.
    void ExportXML(const QString& FileName, bool ToClipboard);
    qint64 ExportDBF(const QString& FileName, const QString& Select);
    // Whether a DBF field name is usable: 1-10 letters, digits and "_" from a letter.
    static bool ValidDBFName(const QString& Name);

    // The export utility's dump of the selected tables (UFrmExportTables_Dump.cpp). The run is
    // waited for with events processed; meanwhile Export is disabled and the window stays open.
    void SetExportParam(TExpWrapper& AExpWrapper);
    void ExportDumpTables();
    void btnExportDumpClick();
    void LabelTNSFileLinkClick();
    void Setfromclient1Click();
    void Get_NlsLangFromServer(const QString& View);
    void CBExpDumpSetNLSLangClick();
    static QStringList NlsLangValues();
    bool DumpRunning() const { return FDumpRunning; }

    // The pop-up's commands on the selected rows (the current one when none is selected).
    void PMExportGridPopup();
    void ForEachSelectedTable(const std::function<void(const QString& Owner, const QString& Table)>& Action);

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CreateLayout();
    QWidget* CreateDumpTab();
    QWidget* CreateSQLScriptsTab();
    QWidget* CreateXMLTab();
    QWidget* CreateCSVTab();
    QWidget* CreateDBFTab();
    void TimerStartFindTimer();
    void CurrentTableChanged();
    // The current row's owner and table; false when the list is empty.
    bool CurrentTable(QString& Owner, QString& Table) const;
    // The one-table checks of an export start ("For <kind> export one table only could be selected.").
    void CheckOneTable(const QString& Kind);
    // The output file's checks (none when the export goes to the clipboard).
    void CheckOutputFile(QLineEdit* Edit, bool ToClipboard);
    QString WhereText(QLineEdit* Edit) const;
    void ChooseFile(QLineEdit* Edit, const QString& DefaultExt, const QString& Filter, bool Save,
                    const QString& FileName = QString());
    void EditWhere(QLineEdit* Edit);
    void OpenFolder(QLineEdit* Edit);
    void ShowTabs(bool Options);

    // The DBF fields of the ticked columns, made by CheckDBFFields.
    struct TDbfColumn {
        QString Column;   // as the select writes it
        QString Name;
        char Type = 'C';
        int Width = 1, Decimals = 0;
    };
    std::vector<TDbfColumn> FDbfColumns;
    std::unique_ptr<TBaseExportTread> FWorker;
    bool FWaitingForWorker = false;
    bool FDumpRunning = false;
    // The pop-up walks the selected rows: the current table has not changed for the user.
    bool FWalkingSelection = false;
    QList<QAction*> FRoutedItems;
};

namespace UFrmExportTables {
// The SQL-wait cursor while it lives.
class TSQLWaitCursor {
public:
    TSQLWaitCursor();
    ~TSQLWaitCursor();

private:
    int FOld;
};
// A new Export Tables window listing the tables of Owner (the object browser's owner text).
TFrmExportTables* NewExportTablesWindow(const QString& Owner);
// Fills the route that opens the window on one table.
void RegisterRoutes();
} // namespace UFrmExportTables
