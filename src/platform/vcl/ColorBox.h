#pragma once
// A colour box: a drop-down of the standard colours with a swatch each, a
// "Custom..." item that asks for any colour (through the UI service) and a
// "None" item for no colour. The colour is given in its stored form.

#include <QComboBox>

#include "platform/vcl/Graphics.h"

namespace vcl {

class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);

    // False while "None" is chosen.
    bool HasColor() const;
    // The chosen colour; meaningless without one.
    TColor Selected() const;
    void SetSelected(TColor color);
    void SetNone();

signals:
    // The user or the code chose another colour (or none).
    void ColorChanged();

private:
    int IndexOfColor(TColor color) const;
    void Activated(int index);
    int FCustomIndex = -1;
    int FLastIndex = 0;
};

} // namespace vcl
