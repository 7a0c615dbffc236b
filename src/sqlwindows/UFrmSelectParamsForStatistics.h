#pragma once
// The choice of session statistics to show ("Select Params For Statistics"). It keeps the
// choice in "Templates/StatisticsParams.xml" of the settings folder: read at creation (a
// damaged file is named and set aside, the choice starts empty), written only by OK.
//
// The list of every statistic of the server (v$statname on the main session) is read at the
// first showing of the program run; the search box filters it while typing. "All", "None",
// "Invert" and "Default" change the ticks of the rows shown; OK saves the ticked rows (those
// the search box hides too) in the list's order; Cancel (also Escape) puts the ticks back to
// the saved choice, so the next showing shows what is saved.

#include "core/UBaseForm.h"

#include <functional>

class QLineEdit;
class QPushButton;
namespace db {
class TMemTableEh;
class TDataSource;
}
namespace dac { class TOraQuery; }
namespace grid { class TDBGridEh; }

class TFrmSelectParamsForStatistics : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSelectParamsForStatistics(QWidget* owner = nullptr);
    ~TFrmSelectParamsForStatistics() override;

    // The saved choice: ID (the statistic's number) and Name.
    db::TMemTableEh* MT_StatisticsParamsSaved;
    db::TDataSource* DS_StatisticsParamsSaved;
    // Every statistic of the server: ID, Name and ch (chosen).
    db::TMemTableEh* MT_StatisticsParams;
    db::TDataSource* DS_StatisticsParams;
    dac::TOraQuery* QStatisticsParams;
    grid::TDBGridEh* DBGridEhStatisticParams;
    QLineEdit* EditSearch;
    QPushButton* btnAll;
    QPushButton* btnNone;
    QPushButton* btnInvert;
    QPushButton* btnDefault;
    QPushButton* btnCancel;
    QPushButton* btnOk;

    // Opens the preferences on their Statistics page (set by the program; the frames' menu).
    static std::function<void()> ShowPreferences;

    // The settings folder followed by "Templates/StatisticsParams.xml".
    static QString GetStatisticsParamsFile();

    // Reads the list once per program run; false when the read failed (shown).
    bool FormShow();
    void btnAllClick();
    void btnNoneClick();
    void btnInvertClick();
    void btnDefaultClick();
    void btnOkClick();
    void btnCancelClick();

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Reads the saved choice; a missing file leaves it empty.
    void FormCreate();
    // Sets ch of every row shown to what tick says of its number, keeping the current row.
    void SetTicks(const std::function<bool(qint64 id, bool ticked)>& tick);
    // Empties the search box and drops the table's filter.
    void DropFilter();

    QString FSearch;   // the search box's text, trimmed
};

extern TFrmSelectParamsForStatistics* FrmSelectParamsForStatistics;

namespace UFrmSelectParamsForStatistics {
// The shared chooser, made at its first use and kept (start-up does not wait for its grid);
// the program frees it with the other shared forms.
TFrmSelectParamsForStatistics* Form();
} // namespace UFrmSelectParamsForStatistics
