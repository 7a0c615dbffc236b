#pragma once
// The storage clause of one index or partition in a small modal dialog: tablespace, percent
// free and used, transactions, extents with their units, percent increase, minimum and maximum
// extents. The caller fills the boxes from its row (ShowSize for the extent sizes), shows it and
// on OK reads the boxes back (ReadSize). A tablespace chosen while the dialog shows fills the
// extent boxes with its defaults from DM_SPR.QTablespaces (opened here when closed and the main
// session is connected). OK refuses a size past 2^63-1 bytes, naming its box.

#include "core/UBaseForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TFrmStorageParameters : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmStorageParameters(QWidget* owner = nullptr);
    ~TFrmStorageParameters() override;

    QGroupBox* GBStorage;
    QComboBox* CBTablespace;
    QLineEdit *EPctFree, *EPctUsed, *EInitialTrans, *EMaxTrans, *EInitialExtent, *ENextExtent, *EPctIncrease, *EMinExtent, *EMaxExtent;
    QComboBox *CBInitialExtentSize, *CBNextExtentSize;
    QCheckBox* CBMaxExtentUnlimited;
    QWidget* Panel1;
    QPushButton *btnOK, *btnCancel;

    // The maximum extent count that means unlimited.
    static constexpr qint64 UnlimitedExtents = 2147483645;

    // A size in bytes as a number and a unit index (0 Bytes, 1 KB, 2 MB, 3 GB, 4 TB): 0 gives an
    // empty number and KB; else the largest of TB, GB and MB dividing it; else Bytes when it is
    // not a multiple of 1024, KB when it is.
    static void SizeToText(qint64 Bytes, QString& Text, int& Unit);
    // Shows a size in a box and its unit box (a null value as 0).
    static void ShowSize(qint64 Bytes, QLineEdit* Edit, QComboBox* Unit);
    // The box's number times its unit's factor; false when the product passes 2^63-1. An empty
    // box gives Empty true.
    static bool ReadSize(const QLineEdit* Edit, const QComboBox* Unit, qint64& Bytes, bool& Empty);
    // Shows a maximum extent count: "Unlimited" ticked and the box empty for 2147483645.
    void ShowMaxExtent(const QString& Value);
    // The maximum as a row stores it: 2147483645 when "Unlimited" is ticked, else the box.
    QString MaxExtentText() const;

    void btnOKClick();
    void btnCancelClick();
    void CBMaxExtentUnlimitedClick();
    void EMaxExtentChange();
    void CBTablespaceChange();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool FShowing = false;
};
