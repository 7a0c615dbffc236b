#pragma once
// Reading and writing text files. The platform has no ANSI code page: files are
// written as UTF-8 and read by their byte-order mark, else as UTF-8 when they
// hold a well-formed sequence of several bytes (a byte that belongs to no
// sequence stands for its Windows-1252 character), else as Windows-1252
// (files of Windows programs).

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;
class QFileDevice;
class QSaveFile;

namespace rtl {

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

// Detects the encoding of raw bytes by the rule above.
TTextEncoding DetectEncoding(const QByteArray& bytes);
// Decodes raw bytes by the rule above (a BOM is not part of the text).
QString DecodeText(const QByteArray& bytes, TTextEncoding* detected = nullptr);
// Encodes a text; Utf8Bom and the UTF-16 forms get their byte-order mark.
QByteArray EncodeText(const QString& text, TTextEncoding encoding);

// Whether the bytes are UTF-8 throughout, as Qt's decoder reads it (no overlong form, no
// surrogate, nothing above U+10FFFF, no sequence cut off); runs of ASCII are checked 16 bytes a
// step.
bool IsValidUtf8(QByteArrayView bytes);
QString DecodeWindows1252(const QByteArray& bytes);
// Characters outside Windows-1252 become "?".
QByteArray EncodeWindows1252(const QString& text);
// Windows-1252 bytes as UTF-8 (the five unassigned bytes as their C1 characters).
QByteArray Windows1252ToUtf8(QByteArrayView bytes);
// UTF-8 bytes as Windows-1252 appended to out; false at the first character that
// Windows-1252 cannot hold (or a byte that is no UTF-8), out then incomplete.
bool Utf8ToWindows1252(QByteArrayView utf8, QByteArray& out);

// Reads a whole file by the rule above; raises EFOpenError when it cannot be read.
QString LoadTextFile(const QString& fileName, TTextEncoding* detected = nullptr);
// A whole file's bytes in one read; raises EFOpenError as LoadTextFile does.
QByteArray LoadFileBytes(const QString& fileName);
// When DecodeText reads the bytes as UTF-8 without a stray byte (with or without its
// byte-order mark), their text in that form, the mark left out, for readers that parse the
// bytes in place: the same letters at the same places; false for any other file. ascii: set
// to whether the text is plain ASCII (one character a byte).
bool Utf8TextOf(QByteArrayView bytes, QByteArrayView& text, bool* ascii = nullptr);
// A value's UTF-8 bytes as text, every character kept: QString::fromUtf8 takes a leading
// U+FEFF for a byte-order mark and drops it, which a value read from a database must not
// lose. The one conversion of fetched and stored texts.
inline QString Utf8Value(const char* p, qsizetype n)
{
    QString s = QString::fromUtf8(p, n);
    if (n >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF') s.prepend(QChar(0xFEFF));
    return s;
}
inline QString Utf8Value(const QByteArray& bytes) { return Utf8Value(bytes.constData(), bytes.size()); }
// The index of the first UTF-16 surrogate without its partner; -1 when none.
qsizetype UnpairedSurrogate(QStringView text);

// Writes a whole file atomically (temporary file beside it, then rename);
// raises EFCreateError when it cannot be written, and EConvertError (nothing
// written) when the text holds an unpaired surrogate and the encoding is not
// UTF-16. ownerOnly: the file is readable and writable by its owner alone,
// from its first byte on.
void SaveTextFile(const QString& fileName, const QString& text, TTextEncoding encoding, bool ownerOnly = false);
// The one atomic write: write fills a temporary file beside the target, which then
// replaces it by rename (an existing file's permissions kept, a symbolic link
// written through to its target). Nothing is replaced when write throws; a failed
// write raises EFCreateError and leaves the old file.
void WriteFileAtomically(const QString& fileName, const std::function<void(QIODevice& to)>& write, bool ownerOnly = false);
// Writes all the bytes, or raises EFCreateError naming the file and the system's reason
// ("No space left on device"), never Qt's "Unknown error" of a short write.
void WriteAll(QIODevice& to, QByteArrayView bytes, const QString& fileName);
// Flushes and commits a save file; EFCreateError with the system's reason when either
// fails, and then the old file stays as it was.
void CommitSaveFile(QSaveFile& f, const QString& fileName);
// Starts putting on disk what was written to an open file from offset from on, without waiting
// for it: a writer of many megabytes that syncs at the end overlaps the disk's work with its
// own, and the sync waits only for the rest. Only advice: nothing where the system has no such
// call.
void StartWriteBack(QFileDevice& file, qint64 from);

} // namespace rtl
