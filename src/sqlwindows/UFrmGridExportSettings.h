#pragma once
// "Export Grid Settings": which rows (Selected, Fetched, All), where to (Temp file, File,
// Clipboard), Unicode, and by kind the SQL page (table, hints, unique key, "set define
// off", commit interval) or the CSV page (headers, separator, quote). One instance serves
// every export; ShowModalWT lays it out for a kind (the same kind keeps its layout) and
// shows it. Each show reads GridExportSettings.ini in the settings folder (a missing or
// damaged file gives the defaults); each close, OK or not, writes the eight keys back.
// OK turns the CSV choices into the grid library's CSV settings (an empty typed
// separator means ";") and the SQL choices into HintsStr and UniqueStr.

#include <memory>

#include "core/DBGridEhExportAsSQL.h"
#include "core/UBaseForm.h"

class QCheckBox;
namespace grid {
class TDBGridEh;
class TDBGridEhExport;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;

class TFrmGridExportSettings : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmGridExportSettings(QWidget* owner = nullptr);
    ~TFrmGridExportSettings() override;

    // Lays the dialog out for the kind and shows it: QDialog::Accepted or Rejected.
    int ShowModalWT(TigExportType kind);
    void SetExportType(TigExportType kind);
    TigExportType ExportType() const { return FExportType; }
    static QString SettingsFileName();

    QWidget* PanelTarget;
    QRadioButton* RBToTempFile;
    QRadioButton* RBToFile;
    QRadioButton* RBToBuffer;
    QCheckBox* CBUnicode;
    QWidget* PanelExport;
    QRadioButton* RBExportSelected;
    QRadioButton* RBExportFetched;
    QRadioButton* RBExportAll;
    QStackedWidget* PCTypes;
    QWidget* TSSQL;
    QLineEdit* ETableName;
    QComboBox* CBHints;
    QLabel* LabelUnique;
    QComboBox* CBUnique;
    QCheckBox* CBAddSetDefineOff;
    QCheckBox* CBCommitEveryRows;
    QSpinBox* SECommitEveryRows;
    QWidget* TSCSV;
    QCheckBox* CBColumnsHeaders;
    QComboBox* CBSeparatorCSV;
    QComboBox* CBQuoteCharCSV;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    QChar CSVSeparator = u';';
    QChar CSVQouteChar;
    QString HintsStr;
    QString UniqueStr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ReadSettings();
    void WriteSettings();
    void btnOKClick();
    TigExportType FExportType = etUnknownIg;
    QWidget* FHead;
    QWidget* PanelBtn;
};

extern TFrmGridExportSettings* FrmGridExportSettings;

// The export of a text or document kind (CSV, XLS, XLSX, HTML, RTF; any other kind is text,
// Unicode or not) over the grid, its Unicode and titles set from the dialog: the one choice
// the result pages and the DBF viewer share.
std::unique_ptr<grid::TDBGridEhExport> NewGridDocumentExport(TigExportType Kind, grid::TDBGridEh* Grid, bool Unicode,
                                                            bool WriteTitles);
