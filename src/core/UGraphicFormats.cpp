#include "core/UGraphicFormats.h"

#include <QIODevice>
#include <QPainter>
#include <QPixmap>
#include <QtEndian>

#include <iterator>

namespace UGraphicFormats {

namespace {

qint64 BytesLeft(QIODevice& s)
{
    return s.size() - s.pos();
}

// The next n bytes, the position restored; empty when fewer are left.
QByteArray PeekBytes(QIODevice& s, qint64 n)
{
    if (BytesLeft(s) < n) return {};
    const qint64 pos = s.pos();
    QByteArray b = s.read(n);
    s.seek(pos);
    return b.size() == n ? b : QByteArray();
}

bool StartsWithMagic(QIODevice& s, const QByteArray& magic)
{
    const QByteArray b = PeekBytes(s, magic.size());
    return !b.isEmpty() && b == magic;
}

} // namespace

bool IsJPEG(QIODevice& Stream) { return StartsWithMagic(Stream, JPEGMagic); }
bool IsPNG(QIODevice& Stream) { return StartsWithMagic(Stream, PNGMagic); }
bool IsBMP(QIODevice& Stream) { return StartsWithMagic(Stream, BMPMagic); }

bool IsTIFF(QIODevice& Stream)
{
    const qint64 left = BytesLeft(Stream);
    if (left <= 8) return false;
    const QByteArray b = PeekBytes(Stream, 8);
    if (b.isEmpty()) return false;
    const uchar* d = reinterpret_cast<const uchar*>(b.constData());
    quint16 version;
    quint32 offset;
    if (b.startsWith("MM")) {
        version = qFromBigEndian<quint16>(d + 2);
        offset = qFromBigEndian<quint32>(d + 4);
    } else if (b.startsWith("II")) {
        version = qFromLittleEndian<quint16>(d + 2);
        offset = qFromLittleEndian<quint32>(d + 4);
    } else {
        return false;
    }
    return version == 42 && qint64(offset) < left;
}

bool IsGif(QIODevice& Stream)
{
    if (BytesLeft(Stream) <= 22) return false;
    const QByteArray b = PeekBytes(Stream, 6);
    return !b.isEmpty() && b.left(3).toUpper() == "GIF";
}

int GetImgFormatFromStream(QIODevice& Stream)
{
    if (IsJPEG(Stream)) return 1;
    if (IsPNG(Stream)) return 2;
    if (IsBMP(Stream)) return 3;
    if (IsTIFF(Stream)) return 4;
    if (IsGif(Stream)) return 5;
    return 0;
}

QPixmap ProductPicture()
{
    QPixmap pix(64, 64);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2a, 0x6f, 0xb8));
    p.setPen(Qt::NoPen);
    p.drawEllipse(4, 4, 56, 56);
    // A bold "K" drawn as an outline: a letter would load a font of its own, the splash's first,
    // before the window can show.
    static constexpr QPointF kLetter[] = {{21.0, 20.0}, {27.5, 20.0}, {27.5, 31.0}, {36.5, 20.0}, {44.5, 20.0},
                                          {33.5, 31.5}, {45.0, 45.0}, {37.0, 45.0}, {29.5, 35.5}, {27.5, 37.5},
                                          {27.5, 45.0}, {21.0, 45.0}};
    p.setBrush(Qt::white);
    p.drawPolygon(kLetter, int(std::size(kLetter)));
    return pix;
}

} // namespace UGraphicFormats
