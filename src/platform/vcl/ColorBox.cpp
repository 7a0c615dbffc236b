/*
 * A drop-down list of colours, each entry holding its colour as item data. The first entry means
 * no colour and the last opens a colour dialog, whose result goes through the same path as a
 * colour set by code: find its entry, or insert one, then make it current. The index last settled
 * on is remembered as the dialog's starting colour and as the place to return to on cancel.
 */
#include "platform/vcl/ColorBox.h"

#include <QPainter>
#include <QPixmap>

#include "platform/vcl/Dialogs.h"

namespace vcl {

namespace {

QIcon Swatch(TColor color)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(ColorToQColor(color));
    // The one-pixel outline adds a pixel, so 13 fills the 14-pixel square.
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

const struct {
    TColor Color;
    const char* Name;
} kStandard[] = {
    {clBlack, "Black"}, {clMaroon, "Maroon"}, {clGreen, "Green"},   {clOlive, "Olive"},
    {clNavy, "Navy"},   {clPurple, "Purple"}, {clTeal, "Teal"},     {clGray, "Gray"},
    {clSilver, "Silver"}, {clRed, "Red"},     {clLime, "Lime"},     {clYellow, "Yellow"},
    {clBlue, "Blue"},   {clFuchsia, "Fuchsia"}, {clAqua, "Aqua"},   {clWhite, "White"},
};

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    addItem(QStringLiteral("None"));
    for (const auto& c : kStandard) addItem(Swatch(c.Color), QString::fromLatin1(c.Name), int(c.Color));
    addItem(QStringLiteral("Custom..."));
    FCustomIndex = count() - 1;
    // activated comes only from the user's choice, so setting an index by code opens no dialog.
    connect(this, &QComboBox::activated, this, &TColorBox::Activated);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index != FCustomIndex) {
            FLastIndex = index;
            emit ColorChanged();
        }
    });
}

bool TColorBox::HasColor() const
{
    return currentData().isValid();
}

TColor TColorBox::Selected() const
{
    // An entry without data gives 0, so HasColor must be asked first.
    return TColor(currentData().toInt());
}

int TColorBox::IndexOfColor(TColor color) const
{
    for (int i = 1; i < count(); ++i)
        if (itemData(i).isValid() && TColor(itemData(i).toInt()) == color) return i;
    return -1;
}

void TColorBox::SetSelected(TColor color)
{
    int i = IndexOfColor(color);
    if (i < 0) {
        // A colour of its own goes before "Custom..." with its number as its name.
        insertItem(FCustomIndex, Swatch(color), QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper(),
                   int(color));
        // The new entry takes the old index of "Custom...", which moves down: first 17, then 18.
        i = FCustomIndex++;
    }
    setCurrentIndex(i);
}

void TColorBox::SetNone()
{
    setCurrentIndex(0);
}

void TColorBox::Activated(int index)
{
    if (index != FCustomIndex) return;
    TColor color = itemData(FLastIndex).isValid() ? TColor(itemData(FLastIndex).toInt()) : clWhite;
    if (UI().SelectColor(color)) SetSelected(color);
    else setCurrentIndex(FLastIndex);
}

} // namespace vcl
