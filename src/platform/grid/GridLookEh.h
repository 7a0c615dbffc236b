#pragma once
// The frame look the data grids share: flat (no frame), 3D (sunken panel) or a
// plain line.

#include <QFrame>

namespace grid {

inline void ApplyGridFrame(QFrame* grid, bool flat, bool ctl3D)
{
    if (flat) grid->setFrameStyle(QFrame::NoFrame);
    else if (ctl3D) grid->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else grid->setFrameStyle(QFrame::Box | QFrame::Plain);
}

} // namespace grid
