/*
 * Translates colours and fonts between the stored form and Qt's, in both directions. On the way to
 * Qt a colour is split by its top byte: system numbers pass through a table of palette roles,
 * other values are unpacked as bytes with red lowest. A font name is matched against the installed
 * families first, then replaced by a system font chosen from the name. No state is kept between
 * calls, but the palette and font lookups need a running GUI application.
 */
#include "platform/vcl/Graphics.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace vcl {

bool IsSystemColor(TColor color)
{
    // TColor is signed, so the test is made on the unsigned value. The whole top byte must be FF:
    // clNone (0x1FFFFFFF) is not a system colour.
    return (quint32(color) & 0xFF000000u) == 0xFF000000u;
}

namespace {

QPalette::ColorRole SystemRole(int index, bool& known)
{
    known = true;
    switch (index) {
    case 1: return QPalette::Window;             // background (desktop)
    case 4: return QPalette::Window;             // menu
    case 5: return QPalette::Base;               // window
    case 6: return QPalette::Dark;               // window frame
    case 7: return QPalette::WindowText;         // menu text
    case 8: return QPalette::Text;               // window text
    case 9: return QPalette::HighlightedText;    // caption text
    case 12: return QPalette::Window;            // application workspace
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;            // button face
    case 16: return QPalette::Mid;               // button shadow
    case 17: return QPalette::PlaceholderText;   // grey text
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;             // button highlight
    case 21: return QPalette::Shadow;            // 3D dark shadow
    case 22: return QPalette::Midlight;          // 3D light
    case 23: return QPalette::ToolTipText;       // info text
    case 24: return QPalette::ToolTipBase;       // info background
    case 26: return QPalette::Link;              // hot light
    default: known = false; return QPalette::WindowText;
    }
}

bool IsFixedPitchName(const QString& name)
{
    static const char* const fixed[] = {"courier", "consolas", "lucida console", "fixedsys",
                                        "terminal", "mono", "fixed"};
    // Matching a part of the lowered name lets "Courier New" count through "courier".
    const QString n = name.toLower();
    for (const char* f : fixed)
        if (n.contains(QLatin1String(f))) return true;
    return false;
}

} // namespace

QColor ColorToQColor(TColor color)
{
    if (IsSystemColor(color)) {
        bool known = false;
        // Only the low byte selects the role: clBtnFace, 0xFF00000F, gives 15 and so
        // QPalette::Button.
        const QPalette::ColorRole role = SystemRole(int(quint32(color) & 0xFF), known);
        return QGuiApplication::palette().color(QPalette::Active, role);
    }
    const quint32 v = quint32(color);
    // clNavy, 0x800000, comes out as red 0, green 0, blue 128.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return TColor(quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16));
}

QFont FontToQFont(const TFont& font)
{
    QFont f;
    const QStringList families = QFontDatabase::families();
    if (!font.Name.isEmpty() && families.contains(font.Name, Qt::CaseInsensitive)) {
        f.setFamily(font.Name);
    } else if (IsFixedPitchName(font.Name)) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    }
    // Size and styles come after the family is settled, since a system font assigned to f would
    // overwrite them. A size of 0 or less keeps the size f already has.
    if (font.Size > 0) f.setPointSize(font.Size);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    return f;
}

TFont QFontToFont(const QFont& font, TColor color)
{
    TFont r;
    r.Name = font.family();
    r.Size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    r.Color = color;
    r.Bold = font.bold();
    r.Italic = font.italic();
    r.Underline = font.underline();
    r.StrikeOut = font.strikeOut();
    return r;
}

} // namespace vcl
