#pragma once
// The user filter of the object browser: the default owners of its owner list and the where and
// order-by clauses of the users query DM_SPR.QUsers. One instance lives for the whole run; its
// controls are the settings, kept in "UsersFilter.dat" of the settings folder: three lines
// "DefualtUser:", "WhereClause:", "OrderByClause:", each value made one line by
// UFunc::CompressStringToOneLine. OK tests the clauses on the server before it saves; every close
// reads the file again, so edits that OK did not save are dropped.
//
// A file that cannot be read as its three lines (blank, cut short, NUL characters) is moved
// aside (rtl::KeepDamagedFile) and named in the damaged-files message; the controls keep what
// they hold. A save re-reads the file under its lock (rtl::TFileSaveLock) and writes this copy's
// changed values over what another running copy saved in the meantime, keeping that copy's
// values where this one changed nothing; a file found damaged then is copied aside first.

#include <array>
#include <optional>

#include "core/UBaseForm.h"

class QLineEdit;
class QPushButton;
namespace editor { class TSyntaxMemo; }

class TFrmFilterUsers : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmFilterUsers(QWidget* owner = nullptr);
    ~TFrmFilterUsers() override;

    // Owners the owner list selects at logon, the first one it holds; separated by ";".
    QLineEdit* EDefualtUser;
    // The clauses, highlighted as PL/SQL.
    editor::TSyntaxMemo* SMWhereClause;
    editor::TSyntaxMemo* SMOrderByClause;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    static QString SetupFileName();
    // Fills the controls from the settings file (the defaults of DM.TS when it is missing).
    void LoadSetup();
    // Writes the controls to the settings file (merged with another copy's save, see above).
    void SaveSetup();
    // Gives DM_SPR.QUsers the filter's text (closed; the caller opens it).
    void DoChangeUsersFilterForDataSet();
    void btnOKClick();

    void done(int r) override;

protected:
    // Escape cancels wherever the focus is (the form sees the keys first).
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Centred on the main window.
    void showEvent(QShowEvent* e) override;

private:
    using TValues = std::array<QString, 3>;
    TValues Values() const;
    void SetValues(const TValues& v);
    void SetDefaults();
    // The values as this copy last read or wrote them; none while the file was missing.
    std::optional<TValues> FSaved;
};

extern TFrmFilterUsers* FrmFilterUsers;

namespace UFrmFilterUsers {
// The shared filter, made (and its file read) at its first use and kept; the program frees it
// with the other shared forms.
TFrmFilterUsers* Form();
} // namespace UFrmFilterUsers
