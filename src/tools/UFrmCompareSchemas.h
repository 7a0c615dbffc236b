#pragma once
// "Compare Schemas": a wizard that collects a main connection and schema, the saved connections
// to compare it with, and the object kinds and options of a comparison. "Compare" logs on each
// chosen login in turn on a private session of its own (never the window's or the program's
// shared session, whose open transaction it would end), made from the saved row with its
// password decoded or asked, and logs it off after its turn. No comparison is carried out: the
// differences page lists each connection with whether it connected, and the status bar says so,
// so an empty page is never read as "no differences".
//
// The logons run on a worker thread, one after another; closing the window during a run stops
// it after the current logon and waits until the worker has logged its sessions off.

#include <QFuture>
#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "framework/UFrmMDIChild.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TCompareOracleObjects;
class TCompareSchemasRun;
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

class TFrmCompareSchemas : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmCompareSchemas(QWidget* owner = nullptr);
    ~TFrmCompareSchemas() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmCompareSchemas"); }

    // ---- components
    QTabWidget* PCCompareSchemas;
    QWidget* tsSelectDataSources;
    QWidget* tsOptions;
    QWidget* tsObjectSet;
    QWidget* tsDifferences;
    // Page "Select Data Sources": the saved connections (item data: the saved row's ID).
    QComboBox* CBMainConnection;
    QComboBox* CBMainConnectionSchema;
    QPushButton* btnChooseMainConnection;
    QToolButton* sbAddConnForCompare;
    QToolButton* sbDelConnForCompare;
    db::TMemTableEh* MT_ConnForCompare;
    db::TDataSource* DS_ConnForCompare;
    grid::TDBGridEh* DBGridExportTables;
    QPushButton* btnLoadTemplate;
    QPushButton* btnSaveTemplate;
    QPushButton* btnNext1;
    // Page "Options".
    QTabWidget* PCOptions;
    QSpinBox* SEStopDifferences;
    QPushButton* btnBack2;
    QPushButton* btnNext2;
    QPushButton* btnSaveTemplate2;
    QPushButton* btnLoadTemplate2;
    // Page "Differences".
    QPushButton* btnCompare;
    QPushButton* btnBack4;
    QPushButton* btnSaveObjectSet;
    QPushButton* btnLoadObjectSet;
    db::TMemTableEh* MT_Differences;
    db::TDataSource* DS_Differences;
    grid::TDBGridEh* DBGridDifferences;
    QList<QToolButton*> TBDifferencesButtons;
    QCheckBox* CBGroupByObjectType;
    QStatusBar* StatusBarCompare;
    QLabel* LStatus;
    // The queries a comparison would read through: "1" the main connection, "2" the other.
    dac::TOraQuery* DS1;
    dac::TOraQuery* DS1s;
    dac::TOraQuery* DS2;
    dac::TOraQuery* DS2s;
    // Named SQL texts of the comparison ("CmpConstraints", "CmpConstraintsColumns").
    QMap<QString, QString> ScrCmpStore;

    // The object-kind check box with this caption; nullptr when none.
    QCheckBox* ObjectTypeBox(const QString& Caption) const;
    // The ticked kinds in the comparison's order, each in single quotes, comma-separated.
    QString GetObjForCompareString() const;

    void LoadPreferences() override;
    void SetStatusBarStatus(const QString& text) override;
    // Fills the main connection box from the saved connections, keeping the chosen one.
    void FillMainConnections();
    void CBMainConnectionChange();
    void btnChooseMainConnectionClick();
    void sbAddConnForCompareClick();
    void sbDelConnForCompareClick();
    void btnCompareClick();
    // Whether a "Compare" run is going on.
    bool Running() const { return FRun != nullptr; }

    bool FormCloseQuery() override;
    void FormClose() override;

signals:
    // A "Compare" run has ended and its rows are on the differences page.
    void CompareEnded();
    // The schema box has the users of the chosen main connection.
    void SchemasListed();

private:
    void CalcConnFields();
    void RunEnded();
    // Stops a run under way and waits until its sessions are logged off.
    void EndRun();
    void SetRunning(bool Running);
    // Shows the saved connections in choose mode; true with the chosen row current.
    bool ChooseSavedConnection();

    std::vector<QCheckBox*> FObjectTypeBoxes;
    std::shared_ptr<TCompareOracleObjects> FCompare;
    TCompareSchemasRun* FRun = nullptr;
    quint64 FSchemaListing = 0;
    QFuture<QStringList> FSchemaFuture;
};

namespace UFrmCompareSchemas {
// Opens a new "Compare Schemas" window.
TFrmCompareSchemas* NewCompareSchemasWindow();
}
