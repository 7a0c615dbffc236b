#pragma once
// The bytes of a whole file, read once, for readers that scan a big file where
// its bytes lie (the script splitter). A big regular file is mapped rather than
// read: the system's cached pages of the file are the buffer, where a read
// would first have to clear as much fresh memory, which costs more than the
// reading itself. Another program that cuts such a file short while it is
// mapped makes a read of the part cut off fault (SIGBUS), so only big files
// are mapped, and only as long as their reader holds them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace rtl {

class TFileBytes {
public:
    // Raises EFOpenError when the file cannot be read.
    explicit TFileBytes(const QString& fileName);
    // Bytes already in memory.
    explicit TFileBytes(QByteArray bytes);
    ~TFileBytes();
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    QByteArrayView Bytes() const { return FView; }
    bool Mapped() const { return FMap != nullptr; }

private:
    QByteArray FData;
    void* FMap = nullptr;
    qsizetype FMapSize = 0;
    QByteArrayView FView;
};

} // namespace rtl
