#pragma once
// The dockable list of connections: the saved connections as lines of user
// name, "@" and server, the current one marked, filtered by a search text; a
// double-click logs on.

#include <QDockWidget>

#include "platform/vcl/ImgList.h"

class QLineEdit;
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace grid {
class TDBGridEh;
}

class TFrmConnList : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmConnList(QWidget* owner = nullptr);
    ~TFrmConnList() override;
    void setVisible(bool visible) override;

    // A copy of the saved connections with the line shown (DBAndDirect) and the
    // current-connection mark (ImgInd 0, else -1).
    db::TMemTableEh* MT_Connections;
    db::TDataSource* DSConnList;
    // The search box and the grid are made when the panel first shows (CreateList).
    grid::TDBGridEh* DBGridConnList = nullptr;
    QLineEdit* ESearch = nullptr;
    void CreateList();

    // Copies the saved connections again (and which one is logged on); nothing
    // while the panel is hidden.
    void UpdateConnListFromDS();
    void DBGridConnListDblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    vcl::TImageList FMarkImages;
};

extern TFrmConnList* FrmConnList;
