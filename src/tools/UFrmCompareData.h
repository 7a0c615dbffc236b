#pragma once
// "Compare Data": a wizard whose first step chooses two tables, views or materialized views
// side by side, with a column of ">" buttons that copy the left choice to the right. The data
// comparison itself is not carried out: its controls stay disabled and say so.

#include "framework/UFrmMDIChild.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFrmCompareData : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmCompareData(QWidget* owner = nullptr);
    ~TFrmCompareData() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmCompareData"); }

    // One side of step 1.
    struct TSourcePanel {
        QWidget* Panel = nullptr;
        QComboBox* CBConnection = nullptr;
        QComboBox* CBObjectType = nullptr;
        QComboBox* CBObjectOwner = nullptr;
        QComboBox* CBObjectName = nullptr;
        QPushButton* btnChoose = nullptr;
        QPlainTextEdit* MWhereClause = nullptr;
    };

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    TSourcePanel Left;
    TSourcePanel Right;
    // Level with Connection, Object Type, Object Owner, Object Name and the where clause.
    QPushButton* btnCopyConnection;
    QPushButton* btnCopyObjectType;
    QPushButton* btnCopyObjectOwner;
    QPushButton* btnCopyObjectName;
    QPushButton* btnCopyWhereClause;
    QPushButton* btnNext1;
    QPushButton* btnBack2;
    QPushButton* btnNext2;
    QPushButton* btnCompare;
    QPushButton* btnBack3;
};

namespace UFrmCompareData {
// Opens a new "Compare Data" window.
TFrmCompareData* NewCompareDataWindow();
}
