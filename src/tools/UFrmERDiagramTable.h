#pragma once
// One table of the ER diagram: a small tool window inside the diagram listing the table's key
// marks, columns, types, nullability and comments. Moving or resizing it tells the diagram,
// which redraws the relation lines; closing it ("Hide" or its close button) takes it and its
// lines off the diagram. Its menu queries, edits, shows the links of or drops the table through
// the object routes; a command whose route nobody fills is disabled.

#include <QMdiSubWindow>
#include <QString>

#include <functional>

#include "core/UObjectTypes.h"

class QAction;
class QMenu;
class TFrmErDiagram;
namespace db { class TDataSource; class TMemTableEh; }
namespace grid { class TDBGridEh; }

class TFrmERDiagramObj : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TFrmERDiagramObj(QWidget* parent = nullptr);
    ~TFrmERDiagramObj() override;

    grid::TDBGridEh* DBGridTable;
    db::TMemTableEh* MT_Table;
    db::TDataSource* DS_Table;
    QMenu* PopupMenuObj;
    QAction* erdQuery1;
    QAction* erdEdit1;
    QAction* erdLinks1;
    QAction* erdDrop1;
    QAction* erdDropWithPurge1;
    QAction* erdCHide1;

    TFrmErDiagram* FFrmOwner = nullptr;
    QString FOwner;
    QString FName;
    TObjectTypeIg FObjTypeIg = igTable;
    // Called when the box moves or changes size while it is shown on a diagram.
    std::function<void(QObject* Sender)> FrmERDiagramObjOnMove;

    // The 1-based row whose Column is the name; 0 when none.
    int RowOfColumn(const QString& column) const;
    // Sets or hides the menu's commands for the kind (what the routes can do).
    void PopupMenuObjPopup();
    void erdQuery1Click();
    void erdEdit1Click();
    void erdLinks1Click();
    void erdDropClick(bool Purge);
    // Height of the band above the grid's first row (caption bar and title row), and of one row.
    int BandHeight() const;
    int RowHeight() const;
    int CaptionMiddle() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Notify();
};
