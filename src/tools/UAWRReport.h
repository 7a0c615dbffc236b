#pragma once
// "AWR report": the server's workload repository report between two snapshots, as HTML or text,
// written to a file in the program's own temporary folder and opened with the desktop's program.
// The defaults and the report are read on a worker over the main session while the dialog stays
// painted; "Close" and Esc break a report under way and close without a word. The rows are
// written to the file on the dialog's thread.

#include <QString>

#include <memory>

#include "core/UBaseForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
namespace dac { class TOraQuery; }

class TFrmAWRReport : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmAWRReport(QWidget* owner = nullptr);
    ~TFrmAWRReport() override;

    QLineEdit* EDBID;
    QLineEdit* EInstNum;
    QRadioButton* RBHTML;
    QRadioButton* RBTXT;
    QCheckBox* CBOpenReport;
    QLineEdit* EBeginSnap;
    QToolButton* EBeginSnapButton;   // the begin snapshot's ellipsis
    QLineEdit* EEndSnap;
    QToolButton* EEndSnapButton;
    QLabel* LabelPleaseWait;
    QToolButton* SBRunReport;
    QToolButton* SBClose;
    QToolButton* SBShowFile;
    QString FLastReportFile;

    void FormShow();
    void EBeginSnapEditButtons0Click();
    void EEndSnapEditButtons0Click();
    void SBRunReportClick();
    void SBCloseClick();
    void SBShowFileClick();
    // Whether the defaults or a report are being read.
    bool Running() const { return FQuery != nullptr; }

    // The statements the dialog sends.
    static QString DefaultDbidSQL();
    static QString DefaultSnapshotSQL(bool withDbid);
    static QString ReportSQL(bool text);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void PickSnapshot(QLineEdit* edit);
    void LoadDefaultSnapshot(const QString& dbid);
    void ReportEnded(const QString& error, const QString& text, const QString& fileName);
    // Breaks what the worker reads; its end is ignored.
    void BreakRun();
    std::shared_ptr<dac::TOraQuery> FQuery;   // the worker's while it runs
    int FRunId = 0;
    bool FShown = false;
};

namespace UAWRReport {
// Shows the dialog modally when the main session is connected.
void ShowAWRReportForm();
}
