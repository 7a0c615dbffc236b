#pragma once
// Where a foreign-key line of the ER diagram runs, from the two boxes' places alone: a pure
// function, so the painting and its tests share one rule.
//
// Each end sits on the box's left or right edge (whichever lies nearer the other box; ties keep
// the left edges), at the row of its key column: Band pixels below the box's top for row 0, and
// RowHeight more per row. A row that would fall within 8 pixels of the box's bottom (or below
// it) sits on the caption bar instead, CaptionMiddle below the top. The referencing end has a
// 22-pixel stub with a fork, the referenced end a plain 22-pixel stub; a connector joins the
// stubs' outer ends and the constraint name is centred on the connector's midpoint.

#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace UERDiagramLines {

struct TLineInput {
    QRect From;            // the referencing table's box (outer frame, diagram coordinates)
    QRect To;              // the referenced table's box
    int FromRow = 0;       // 1-based row of the key's first column in each box; 0 when not found
    int ToRow = 0;
    int RowHeight = 16;
    int Band = 34;         // caption bar and grid title above row 1
    int CaptionMiddle = 13;
    QSize NameSize;        // the name's text extent (empty: no name)
};

struct TLineGeometry {
    QList<QLine> Segments;   // the fork stub (three), the plain stub, the connector, in that order
    QPoint NamePoint;        // top left of the name's text
    QPoint FromEnd;          // the outer ends of the two stubs, joined by the connector
    QPoint ToEnd;
};

TLineGeometry Compute(const TLineInput& in);

} // namespace UERDiagramLines
