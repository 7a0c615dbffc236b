#pragma once
// Secrets in memory: buffers that held a password or a key are overwritten
// before they are let go, and the process writes no core file that could hold
// them.
//
// Qt's implicitly shared strings copy themselves freely (a widget's text, its
// undo steps, every temporary made on the way), so a password in a QString can
// never be wiped for certain: Wipe overwrites only a buffer that no one else
// shares, and lets go of a shared one without touching it.

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace rtl {

// Overwrites size bytes with zeros in a way the compiler does not drop.
void SecureZero(void* data, std::size_t size);

// Overwrites the text's buffer when this string is its only owner, then empties it.
void Wipe(QByteArray& bytes);
void Wipe(QString& text);

// A byte buffer that is wiped when it goes out of scope.
class TWipedBytes {
public:
    TWipedBytes() = default;
    explicit TWipedBytes(QByteArray bytes) : Bytes(std::move(bytes)) {}
    ~TWipedBytes() { Wipe(Bytes); }
    TWipedBytes(const TWipedBytes&) = delete;
    TWipedBytes& operator=(const TWipedBytes&) = delete;
    QByteArray Bytes;
};

// Sets the process's core-file limit (soft and hard) to zero; false when refused.
bool DisableCoreDumps();

} // namespace rtl
