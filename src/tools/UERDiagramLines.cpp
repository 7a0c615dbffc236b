#include "tools/UERDiagramLines.h"

#include <cstdlib>

namespace UERDiagramLines {

namespace {

constexpr int kStub = 22;

int AnchorY(const QRect& box, int row, const TLineInput& in)
{
    const int offset = row * in.RowHeight + in.Band;
    return offset < box.height() - 8 ? box.top() + offset : box.top() + in.CaptionMiddle;
}

} // namespace

TLineGeometry Compute(const TLineInput& in)
{
    const QRect& f = in.From;
    const QRect& t = in.To;
    const int ya = AnchorY(f, in.FromRow, in);
    const int yb = AnchorY(t, in.ToRow, in);
    int xa = f.left();
    int xb = t.left();
    if (std::abs(xb - (xa + f.width())) < std::abs(xb - xa)) xa += f.width();
    if (std::abs(xa - (xb + t.width())) < std::abs(xa - xb)) xb += t.width();

    TLineGeometry g;
    int sa = 0;
    if (xa == f.left()) {
        sa = xa - kStub;
        g.Segments << QLine(sa, ya + 1, sa + kStub, ya + 1) << QLine(sa, ya + 1, sa + kStub, ya - 7)
                   << QLine(sa + 2, ya + 1, sa + kStub, ya + 9);
    } else {
        sa = xa + kStub;
        g.Segments << QLine(sa, ya + 1, sa - kStub, ya + 1) << QLine(sa, ya + 1, sa - kStub, ya - 7)
                   << QLine(sa + 2, ya + 1, sa - kStub, ya + 9);
    }
    int sb = 0;
    if (xb == t.left()) {
        sb = xb - kStub;
        g.Segments << QLine(sb, yb, sb + kStub, yb);
    } else {
        sb = xb + kStub;
        g.Segments << QLine(sb, yb, sb - kStub, yb);
    }
    g.Segments << QLine(sa, ya, sb, yb);
    g.FromEnd = QPoint(sa, ya);
    g.ToEnd = QPoint(sb, yb);
    // C++ integer division truncates toward zero, as the centring needs.
    g.NamePoint = QPoint(sa + (sb - sa) / 2 - in.NameSize.width() / 2, ya + (yb - ya) / 2 - in.NameSize.height() / 2);
    return g;
}

} // namespace UERDiagramLines
