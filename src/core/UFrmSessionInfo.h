#pragma once
// The session information window: the values of one session's user environment
// in a one-record grid, from a query text the user may replace (kept in
// "SessionInfoSQL.sql" of the settings folder).

#include "core/UBaseForm.h"

class QToolButton;
namespace dac {
class TOraQuery;
class TOraSession;
}
namespace db {
class TDataSource;
}
namespace grid {
class TDBVertGridEh;
}

class TFrmSessionInfo : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSessionInfo(QWidget* owner = nullptr);
    ~TFrmSessionInfo() override;

    grid::TDBVertGridEh* DBVertGridEhSessionInfo;
    QToolButton* TBEditSQLSessionInfo;   // "Edit SQL Session Info"
    dac::TOraQuery* QSessionInfo;
    db::TDataSource* DSSessionInfo;

    // The user's text of "SessionInfoSQL.sql" when it exists, else the stored
    // text for the server's version.
    static QString GetSQLTextSessionInfo();
    static QString SessionInfoFileName();
    // Edits the query text; a text that prepares is saved and shown.
    void EditSQLSessionInfoClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OpenQuery();
};

namespace UFrmSessionInfo {

// Shows the session information of Session (the main session when null),
// modally; without a logon only says so.
void ShowSessionInfo(dac::TOraSession* Session);

} // namespace UFrmSessionInfo
