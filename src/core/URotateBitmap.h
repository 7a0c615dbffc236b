#pragma once
// Rotation of a picture in place.

#include <QColor>
#include <QImage>

namespace URotateBitmap {

// Rotates by Angle radians (positive turns clockwise on the screen) about the
// centre. With AdjustSize the picture grows to the rotated bounding box, else the
// corners are cut off. Uncovered parts get BkColor; an invalid colour leaves them
// transparent.
void RotateBitmap(QImage& Bitmap, float Angle, bool AdjustSize, const QColor& BkColor);

} // namespace URotateBitmap
