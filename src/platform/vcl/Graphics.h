#pragma once
// Colours and fonts in the form the program stores them: a colour is a 32-bit
// value 0x00BBGGRR, or 0xFF0000nn for system colour nn; a font is a face name,
// a size in points, a colour and four style flags. One converter each turns
// them into Qt's colours and fonts.

#include <QColor>
#include <QFont>
#include <QString>

namespace vcl {

using TColor = qint32;

// The colours the program names.
enum : TColor {
    clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
    clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
    clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
    clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
    clMoneyGreen = 0xC0DCC0,
    // No colour at all (for example no background of its own).
    clNone = 0x1FFFFFFF,
    clWindow = TColor(0xFF000005), clWindowText = TColor(0xFF000008), clBtnFace = TColor(0xFF00000F),
    clHighlightText = TColor(0xFF00000E),
};

// True for a system colour (0xFF0000nn).
bool IsSystemColor(TColor color);

// The colour on screen: an RGB value directly, a system colour through the
// application palette's role for it (the window background for clWindow, and
// so on); unknown system numbers give the window text colour.
QColor ColorToQColor(TColor color);
// The stored value of an on-screen colour (always an RGB value).
TColor QColorToColor(const QColor& color);

// A font as the program stores it.
struct TFont {
    QString Name;
    int Size = 8;            // points
    TColor Color = clWindowText;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const TFont& o) const
    {
        return Name == o.Name && Size == o.Size && Color == o.Color && Bold == o.Bold
               && Italic == o.Italic && Underline == o.Underline && StrikeOut == o.StrikeOut;
    }
    bool operator!=(const TFont& o) const { return !(*this == o); }
};

// The Qt font of a stored font. A face the system lacks becomes the default
// fixed-pitch family when its name says fixed pitch (Courier, Consolas, Lucida
// Console, ... "Mono"), else the default sans-serif family; size and styles stay.
QFont FontToQFont(const TFont& font);
// The stored form of a Qt font with the given colour; the name is the face
// the font asked for.
TFont QFontToFont(const QFont& font, TColor color);

} // namespace vcl
