#pragma once
// Recognises a picture by the signature at a stream's position; draws the product picture.

#include <QByteArray>

class QIODevice;
class QPixmap;

namespace UGraphicFormats {

inline const QByteArray PNGMagic = QByteArray::fromHex("89504E470D0A1A0A");
inline const QByteArray JPEGMagic = QByteArray::fromHex("FFD8");
inline const QByteArray BMPMagic = QByteArray::fromHex("424D");

// 1 JPEG, 2 PNG, 3 BMP, 4 TIFF, 5 GIF, 0 none of them; the position is kept.
int GetImgFormatFromStream(QIODevice& Stream);

bool IsJPEG(QIODevice& Stream);
bool IsPNG(QIODevice& Stream);
bool IsBMP(QIODevice& Stream);
bool IsTIFF(QIODevice& Stream);
bool IsGif(QIODevice& Stream);

// The product picture of the splash window and the logon dialogs: drawn, so no image file has
// to ship.
QPixmap ProductPicture();

} // namespace UGraphicFormats
