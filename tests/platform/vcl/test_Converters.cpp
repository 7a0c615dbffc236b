// The stored forms of shortcuts and colours and their one converter each.

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"

using namespace vcl;

// Checks the converters in both directions against literal tables, so a fault shared by a pair of
// opposite functions cannot cancel itself out. Shortcuts go from stored code to key sequence, back
// again, and to display text. Colours go to QColor and back, with system colours resolved through
// the application palette. Fonts go to QFont and back, with the colour handed over separately. The
// tests share no state.
TEST(ShortCutConverter, StoredCodesAndKeySequencesMatch)
{
    // A stored code is a key code plus modifier bits: 0x2000 for Shift, 0x4000 for Ctrl, 0x8000
    // for Alt. Ctrl+O is 0x4000 + 0x4F = 16384 + 79 = 16463, and Shift+Esc is 0x2000 + 0x1B =
    // 8219.
    struct { TShortCut Code; QKeySequence Keys; const char* Text; } cases[] = {
        {119, QKeySequence(Qt::Key_F8), "F8"},
        {8219, QKeySequence(Qt::SHIFT | Qt::Key_Escape), "Shift+Esc"},
        {16463, QKeySequence(Qt::CTRL | Qt::Key_O), "Ctrl+O"},
        {16467, QKeySequence(Qt::CTRL | Qt::Key_S), "Ctrl+S"},
        {8313, QKeySequence(Qt::SHIFT | Qt::Key_F10), "Shift+F10"},
        {8315, QKeySequence(Qt::SHIFT | Qt::Key_F12), "Shift+F12"},
        {0x8000 | 'G', QKeySequence(Qt::ALT | Qt::Key_G), "Alt+G"},
        {0x2000 | 0x4000 | 0x8000 | 0x2E, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_Delete), "Shift+Ctrl+Alt+Del"},
        {0x4000 | 0xDB, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), "Ctrl+["},
        {0x4000 | 0x20, QKeySequence(Qt::CTRL | Qt::Key_Space), "Ctrl+Space"},
        {0x22, QKeySequence(Qt::Key_PageDown), "PgDn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ShortCutToKeySequence(c.Code), c.Keys);
        EXPECT_EQ(KeySequenceToShortCut(c.Keys), c.Code);
        EXPECT_EQ(ShortCutToText(c.Code), QString::fromLatin1(c.Text));
    }
}

TEST(ShortCutConverter, EmptyUnknownAndTwoStrokeSequences)
{
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
    EXPECT_TRUE(ShortCutToText(0).isEmpty());
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence()), 0);
    // A key without a virtual-key code cannot be stored.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::Key_VolumeUp)), 0);
    // Only the first stroke of a two-stroke key fits the stored form.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key_O), QKeyCombination(Qt::Key_K))), 16463);
    // Keypad digits read back as the digit keys.
    EXPECT_EQ(ShortCutToKeySequence(0x61), QKeySequence(Qt::Key_1));
    // The keypad flag has no bit in the stored form and is dropped, leaving 0x4000 + 0x4F = 16463.
    EXPECT_EQ(ShortCut(0x4F, Qt::ControlModifier | Qt::KeypadModifier), 16463);
}

TEST(ColorConverter, RgbValuesKeepTheirByteOrder)
{
    // Red sits in the lowest byte: 0x004080FF splits into blue 0x40, green 0x80 and red 0xFF,
    // which is QColor(255, 128, 64).
    struct { TColor Stored; QColor Screen; } cases[] = {
        {clRed, QColor(255, 0, 0)},   {clBlue, QColor(0, 0, 255)},   {clNavy, QColor(0, 0, 128)},
        {clTeal, QColor(0, 128, 128)}, {0x00D7FFFF, QColor(255, 255, 215)}, {0x004080FF, QColor(255, 128, 64)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToQColor(c.Stored), c.Screen) << c.Stored;
        EXPECT_EQ(QColorToColor(c.Screen), c.Stored);
    }
}

TEST(ColorConverter, SystemColoursFollowThePalette)
{
    // This is 0xFF000005 read as a signed 32-bit number: -16777216 + 5.
    EXPECT_EQ(clWindow, -16777211);
    EXPECT_TRUE(IsSystemColor(clWindow));
    EXPECT_FALSE(IsSystemColor(clWhite));
    const QPalette pal = QGuiApplication::palette();
    EXPECT_EQ(ColorToQColor(clWindow), pal.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(ColorToQColor(clWindowText), pal.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(ColorToQColor(clBtnFace), pal.color(QPalette::Active, QPalette::Button));
}

TEST(FontConverter, MissingFacesFallBackAndKeepSizeAndStyle)
{
    TFont f;
    f.Name = QStringLiteral("No Such Face 1234");
    f.Size = 13;
    f.Bold = true;
    f.StrikeOut = true;
    const QFont q = FontToQFont(f);
    EXPECT_EQ(q.pointSize(), 13);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.strikeOut());
    EXPECT_FALSE(q.italic());
    // A QFont carries no colour, so the caller supplies it for the way back.
    const TFont back = QFontToFont(q, clRed);
    EXPECT_EQ(back.Size, 13);
    EXPECT_TRUE(back.Bold && back.StrikeOut && !back.Underline);
    EXPECT_EQ(back.Color, clRed);
}
