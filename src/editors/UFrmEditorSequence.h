#pragma once
// The sequence editor: owner, name, bounds, next number, increment, cache and the cycle, order
// and session flags of one sequence, read from the dictionary in the background. An unchanged or
// new sequence gives its CREATE script; a changed one ALTER statements, and a new next number a
// block that moves the sequence there: a temporary increment of the difference, one NEXTVAL and
// the ALTER that restores the increment. Numbers are exact decimals. When that block stops after
// its temporary increment ran, the loaded increment and cache are put back.

#include "editors/UFrmTemplateObjectEditor.h"

class QCheckBox;
class QLineEdit;
namespace UEditorControls { class TOwnerComboBox; }

class TFrmEditorSequence : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorSequence(QWidget* owner = nullptr, const QString& ACaption = QString());

    QWidget* PanelSequence;
    UEditorControls::TOwnerComboBox* CBOwner;
    QLineEdit *EName, *EMinValue, *EMaxValue, *ENextNumber, *EIncrementBy, *ECacheSize;
    QCheckBox *CBNoMaxValue, *CBCycle, *CBOrder, *CBSession;
    dac::TOraQuery* QSeqInfo;

    void LoadData(bool bFirst) override;
    bool IsChangedForm() override;
    void GenerateSQL() override;
    void ErrorApplyScenario() override;

    void LoadUsers();
    void CBNoMaxValueClick();
    // Key filters: numbers (digits, "E", "e", a leading "-") and the cache (digits).
    static bool EMinValueKeyPress(const QLineEdit* Edit, const QString& Key);
    static bool ECacheSizeKeyPress(const QString& Key);

    static void Register();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The loaded row: min, max, last number, increment, cache, cycle, order, session flag. Valid
    // once a load has read (also no row: all empty).
    struct TLoaded {
        bool Valid = false;
        QString Min, Max, Last, Increment, Cache, Cycle, Order, Session;
    } FLoaded;
    // The line the next-number block's temporary increment stands on in the last script (-1 none).
    int FTemporaryLine = -1;
    QString CacheClause() const;
};
