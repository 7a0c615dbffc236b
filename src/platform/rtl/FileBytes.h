#pragma once
// The bytes of a whole file, read once, for readers that scan a big file where
// its bytes lie (the script splitter). A big regular file is mapped rather than
// read: the system's cached pages of the file are the buffer, where a read
// would first have to clear as much fresh memory, which costs more than the
// reading itself. Only big files are mapped, and only as long as their reader
// holds them.
//
// Another program may cut a mapped file short (an editor saving it in place).
// Reading the part cut off would end the program (SIGBUS); instead that part
// reads as zeros from then on and CutShort() tells so, for the reader to refuse
// what it read as a file that changed under it.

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
    QString FileName() const { return FFileName; }
    // Whether the mapped file was cut short while mapped (see above).
    bool CutShort() const;
    // Raises EFOpenError naming the file when it was cut short.
    void CheckNotCutShort() const;

private:
    QString FFileName;
    QByteArray FData;
    void* FMap = nullptr;
    qsizetype FMapSize = 0;
    int FGuard = -1;   // its slot among the guarded mappings
    QByteArrayView FView;
};

} // namespace rtl
