#pragma once
// Date and time patterns read once for many values (DateToStr and DateTimeToStr write
// through them; writers of many cells keep one of their own).

#include <QDate>
#include <QString>
#include <QTime>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace rtl {

// A date or a time pattern (Delphi letters): the numbers and the literal text are written
// here, as QDate/QTime::toString write them from DelphiToQtDateFormat's pattern, and the names
// of months and days as Qt gives them; a pattern with AM/PM, milliseconds or a zone is not
// Plain() and its values go through Qt.
class TDateTimePattern {
public:
    enum TPart : unsigned char { Date, Time };
    static constexpr int kMaxChars = 96;

    TDateTimePattern() = default;
    TDateTimePattern(const QString& delphiPattern, TPart part);
    bool Plain() const { return FPlain; }
    // The text of a date (year, month, day) or a time (hour, minute, second) at out (room for
    // kMaxChars letters); -1 when the pattern is not plain or a date's year is outside 1 to 9999.
    int Write(int a, int b, int c, char16_t* out) const;
    QString Text(const QDate& value) const;
    QString Text(const QTime& value) const;

private:
    struct TOp {
        unsigned char Field;   // 0 to 2: the value's part; 3: literal text
        unsigned char Width;   // digits at least (1, 2 or 4; 2 of a year: its last two); 3, 4: a name
        unsigned short Start, Size;   // of the literal text; of a name: its first in FNames
    };
    struct TName {
        unsigned short Start, Size;   // in FLiterals
    };
    QString FQtPattern;
    QString FLiterals;
    std::vector<TOp> FOps;
    std::vector<TName> FNames;
    TPart FPart = Date;
    bool FPlain = false;
};

// The pattern of the last text asked for of each part (read again when the settings change).
const TDateTimePattern& CachedDateTimePattern(const QString& delphiPattern, TDateTimePattern::TPart part);

// A time under the settings' long time pattern.
QString TimeToStr(const QTime& value, const TFormatSettings& fs = FormatSettings());

} // namespace rtl
