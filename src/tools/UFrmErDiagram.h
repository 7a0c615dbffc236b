#pragma once
// "ER-Diagram Window": tables, views and materialized views dragged from the object browser
// become boxes of their columns and keys (TFrmERDiagramObj), and every foreign key between two
// boxes is a red line from a fork at the referencing box to the referenced box, labelled with
// the constraint's name. The lines are drawn on the area's viewport under the boxes and follow
// them as they move.
//
// A drop reaches the browser through the DragDropOnERDiagram route, which hands back the
// dragged tables through InitErDiagramTableData (filled here): neither folder includes the
// other. The dictionary is read on a worker over the main session, owners and names bound
// (at most 1,000 pairs a statement), so a busy session never holds the window; the boxes and
// lines are made when the rows come back. Drops arriving meanwhile wait their turn.

#include <QMdiArea>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "framework/UFrmMDIChild.h"

class QCheckBox;
class QMimeData;
class QPushButton;
class TFrmERDiagramObj;
class TFrmErDiagram;

// One relation line; it does not own its boxes.
struct TLineERDiag {
    TFrmERDiagramObj* FromPoint = nullptr;   // the box of the table holding the foreign key
    TFrmERDiagramObj* ToPoint = nullptr;     // the box of the referenced table
    int FromColumnPosition = 0;              // 1-based rows of the keys' first columns; 0 when not found
    int ToColumnPosition = 0;
    QString KeyName;
    QString KeyOwner;                        // with KeyName, tells one foreign key from another
};

// The scroll area holding the boxes; its viewport (PBErDiag) draws the lines and takes drops.
class TERDiagramArea : public QMdiArea {
    Q_OBJECT
public:
    explicit TERDiagramArea(TFrmErDiagram* diagram);

protected:
    void paintEvent(QPaintEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TFrmErDiagram* FDiagram;
};

class TFrmErDiagram : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmErDiagram(QWidget* owner = nullptr);
    ~TFrmErDiagram() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmErDiagram"); }

    QWidget* PanelSwitches;
    QCheckBox* CBRelations;
    QCheckBox* CBFKNames;
    QPushButton* btnClear;
    TERDiagramArea* SBDiagram;
    QWidget* PBErDiag;   // SBDiagram's viewport

    // The boxes in the order they came (owned: a box leaving the list is deleted) and the lines.
    const std::vector<TFrmERDiagramObj*>& Boxes() const { return FERDiagObjectList; }
    const std::vector<std::unique_ptr<TLineERDiag>>& Lines() const { return FLinesERDiag; }
    bool ShowRelations() const { return FShowRelations; }
    bool ShowFKNames() const { return FShowFKNames; }
    // Whether a drop's dictionary read is under way (or waits).
    bool Loading() const { return FLoading; }

    // Adds a box per entry (kinds as upper-case text) and the lines they bring; the read runs on
    // a worker and the boxes appear when it ends.
    void InitTableData(const QStringList& Types, const QStringList& Owners, const QStringList& Names);
    void ClearERDiagram();
    // Takes the box and its lines off the diagram; the box is deleted once its events are done.
    void DeleteObjectFromER(TFrmERDiagramObj* Box);
    void SetShowRelations(bool Value);
    void SetShowFKNames(bool Value);
    void FrmERDiagramObjOnMove(QObject* Sender);
    // Paints the lines (and names) on the viewport.
    void PBErDiagPaint(QPaintDevice* Device);
    // The drag carries nodes of the object browser's tree.
    static bool AcceptsDrag(const QMimeData* Data);
    void PBErDiagDragDrop(const QMimeData* Data);

    struct TReadResult;

private:
    struct TDrop {
        QStringList Types, Owners, Names;
    };
    void StartRead();
    void FinishRead(const std::shared_ptr<TReadResult>& Result);

    std::vector<TFrmERDiagramObj*> FERDiagObjectList;
    std::vector<std::unique_ptr<TLineERDiag>> FLinesERDiag;
    bool FShowRelations = true;
    bool FShowFKNames = true;
    bool FLoading = false;
    std::vector<TDrop> FPending;
};

namespace UFrmErDiagram {
// The main window's Tools › ER-Diagram.
TFrmErDiagram* NewERDiagramWindow();
// Fills the diagram's entry of the object routes.
void RegisterRoutes();
} // namespace UFrmErDiagram
