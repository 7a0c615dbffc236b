#pragma once
// UTF-8 read leniently: a byte that belongs to no well-formed sequence stands
// for its Windows-1252 character. The one decoder behind DecodeText's fallback
// and behind the reading of big files on several threads (LoadTextFileInChunks),
// and the checks of UTF-8 bytes that writers make before writing them as they are.

#include <optional>

#include <QByteArrayView>
#include <QChar>
#include <QString>

#include "platform/rtl/TextEncoding.h"

namespace rtl {

// The Windows-1252 character of a byte (the five unassigned bytes stay C1 controls).
QChar Windows1252Char(unsigned char b);

struct TUtf8Scan {
    qsizetype Units = 0;      // UTF-16 units the bytes decode to
    bool MultiByte = false;   // a well-formed sequence of several bytes was met
    bool Stray = false;       // a byte that belongs to no sequence was met
    bool Overflow = false;    // the text did not fit the room given (decoding stopped)
};

// Counts what the bytes [p, p + n) decode to (to == nullptr), or decodes them
// to `to`, which has room for `room` UTF-16 units. A sequence cut off at p + n
// counts as stray bytes.
TUtf8Scan ScanUtf8(const char* p, qsizetype n, QChar* to = nullptr, qsizetype room = 0);

// The offset of the first line break that is not part of a CR LF pair (a CR without LF after
// it, an LF without CR before it); -1 when every break is such a pair. 16 bytes a step.
qsizetype FindLoneLineBreak(QByteArrayView bytes);

// How many bytes at the end of [p, p + n) begin a UTF-8 sequence that they do
// not complete (read in blocks, they are decoded with the next block).
qsizetype IncompleteUtf8Tail(const char* p, qsizetype n);

// A file read as LoadTextFile reads it, in chunks of about chunkBytes bytes
// (0: one per thread) decoded on several threads, each chunk read in blocks of
// blockBytes. Nothing when the file has a UTF-16 byte-order mark or changed
// while read (the caller reads it whole then).
std::optional<QString> LoadTextFileInChunks(const QString& fileName, TTextEncoding* detected, qsizetype chunkBytes,
                                            qsizetype blockBytes);

} // namespace rtl
