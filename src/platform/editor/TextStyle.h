#pragma once
// A named look of text that editor pop-ups (such as the parameter hints) name
// the parts of their lines by.

#include <QString>

#include "platform/vcl/Graphics.h"

namespace editor {

struct TTextStyle {
    QString Name;
    vcl::TFont Font;
};

} // namespace editor
