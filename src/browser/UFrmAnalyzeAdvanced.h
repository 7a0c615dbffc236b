#pragma once
// "Analyze": builds an ANALYZE statement for a table or index from the collection method and
// its options, shows it on the SQL page (regenerated each time the page is turned to), copies it,
// or runs it on the main session as shown there.

#include <QString>

#include "core/UBaseForm.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
namespace editor { class TSyntaxMemo; }

class TFrmAnalyzeAdvanced : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmAnalyzeAdvanced(QWidget* owner = nullptr);

    // The kind's text (TABLE, INDEX...), the owner and the name; set before the dialog shows.
    QString ObjType, ObjOwner, ObjName;

    QTabWidget* PCAnalyzeAdvanced;
    QWidget* TSOptions;
    QWidget* TSSQL;
    QRadioButton* RBComputeStatistics;
    QRadioButton* RBEstimateStatistics;
    QRadioButton* RBDeleteStatistics;
    QRadioButton* RBValidateStructure;
    QCheckBox* CBValidateStructureCascade;
    QCheckBox* CBEstimateStatisticsSample;
    QSpinBox* SECBEstimateStatisticsCnt;
    QWidget* PEstimateStatisticsUnit;
    QRadioButton* RBEstimateStatisticsRows;
    QRadioButton* RBEstimateStatisticsPercent;
    QCheckBox* CBEstimateStatisticsAdd;
    QRadioButton* RBEstimateStatisticsForTable;
    QRadioButton* RBEstimateStatisticsForAllColumns;
    QRadioButton* RBEstimateStatisticsForAllIndexes;
    QRadioButton* RBEstimateStatisticsForAllIndexedColumns;
    editor::TSyntaxMemo* SMSQLWin;
    QPushButton* bCopySQL;
    QPushButton* bExecute;
    QPushButton* bCLose;

    // The object as the statement names it: owner-qualified unless it is the user's own.
    QString GetObjName() const;
    // Puts the statement of the options into the SQL page.
    void GenerateSQL();
    void PCAnalyzeAdvancedChange();
    void CBEstimateStatisticsSampleClick();
    void bCopySQLClick();
    void bExecuteClick();

protected:
    void showEvent(QShowEvent* e) override;
};

namespace UFrmAnalyzeAdvanced {
// Shows the dialog modally for the object (the Cascade box only for a table).
void ShowFrmAnalyzeAdvanced(const QString& AObjType, const QString& AObjOwner, const QString& AObjName);
} // namespace UFrmAnalyzeAdvanced
