#pragma once
// Reading and writing text files. The platform has no ANSI code page: files are
// written as UTF-8 and read by their byte-order mark, else as UTF-8 when they
// hold a well-formed sequence of several bytes (a byte that belongs to no
// sequence stands for its Windows-1252 character), else as Windows-1252
// (files of Windows programs).

#include <QByteArray>
#include <QString>

namespace rtl {

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

// Detects the encoding of raw bytes by the rule above.
TTextEncoding DetectEncoding(const QByteArray& bytes);
// Decodes raw bytes by the rule above (a BOM is not part of the text).
QString DecodeText(const QByteArray& bytes, TTextEncoding* detected = nullptr);
// Encodes a text; Utf8Bom and the UTF-16 forms get their byte-order mark.
QByteArray EncodeText(const QString& text, TTextEncoding encoding);

bool IsValidUtf8(const QByteArray& bytes);
QString DecodeWindows1252(const QByteArray& bytes);
// Characters outside Windows-1252 become "?".
QByteArray EncodeWindows1252(const QString& text);

// Reads a whole file by the rule above; raises EFOpenError when it cannot be read.
QString LoadTextFile(const QString& fileName, TTextEncoding* detected = nullptr);
// A whole file's bytes in one read; raises EFOpenError as LoadTextFile does.
QByteArray LoadFileBytes(const QString& fileName);
// When DecodeText reads the bytes as UTF-8 without a stray byte (with or without its
// byte-order mark), their text in that form, the mark left out, for readers that parse the
// bytes in place: the same letters at the same places; false for any other file. ascii: set
// to whether the text is plain ASCII (one character a byte).
bool Utf8TextOf(QByteArrayView bytes, QByteArrayView& text, bool* ascii = nullptr);
// The index of the first UTF-16 surrogate without its partner; -1 when none.
qsizetype UnpairedSurrogate(QStringView text);

// Writes a whole file atomically (temporary file beside it, then rename);
// raises EFCreateError when it cannot be written, and EConvertError (nothing
// written) when the text holds an unpaired surrogate and the encoding is not
// UTF-16. ownerOnly: the file is readable and writable by its owner alone,
// from its first byte on.
void SaveTextFile(const QString& fileName, const QString& text, TTextEncoding encoding, bool ownerOnly = false);

} // namespace rtl
