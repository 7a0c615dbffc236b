#pragma once
// Small helpers shared by the units of the dataset layer (not for other layers).

#include "platform/data/DB.h"

namespace db::internal {

[[noreturn]] inline void DatabaseError(const QString& msg) { throw EDatabaseError(msg); }

// Restores a value when the scope ends, also on exceptions.
template <typename T>
class TRestore {
public:
    TRestore(T& ref, T value) : FRef(ref), FOld(ref) { FRef = value; }
    ~TRestore() { FRef = FOld; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& FRef;
    T FOld;
};

inline bool IsDeferred(const QVariant& v) { return v.metaType() == QMetaType::fromType<TDeferredValue>(); }

} // namespace db::internal
