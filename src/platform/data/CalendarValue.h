#pragma once
// TCalendarValue: a date and time as the database keeps it, a calendar reading that never goes
// through the machine's local time zone: DATE (seconds), TIMESTAMP(0..9) (nanoseconds),
// TIMESTAMP WITH TIME ZONE (plus an offset or a region name) and TIMESTAMP WITH LOCAL TIME ZONE
// (a reading in the session's zone). One type serves the driver, fields, parameters and files;
// it travels in QVariant.
//
// Text form (the one conversion, both ways):
//   "2024-03-31 02:30:00"                       DATE, or a timestamp without fraction
//   "2024-03-31 02:30:00.123456789"             fraction, written only when not zero, with
//                                               Precision digits (at least as many as it needs)
//   "2024-03-31 02:30:00.5 +02:00"              with an offset
//   "2024-03-31 02:30:00 Europe/Berlin"         with a region
// Reading also takes a "T" between date and time, a date alone, and "Z" for +00:00.
//
// Where a caller wants a QDateTime, ToDateTime gives one with the Qt::UTC time spec used as a
// floating calendar carrier: its date() and time() are the reading (milliseconds), with no
// zone conversion, whatever TZ the process runs under. rtl::TryStrToDateTime reads regional texts
// the same way, and a QDate or QTime handed to FromVariant is read as a reading too (never
// through QDateTime's local time), so no value passes through the machine's time zone, its
// daylight-saving gaps or a day a zone skips. ctest runs the calendar and TIMESTAMP(9) tables
// again under TZ=America/Sao_Paulo and TZ=Pacific/Apia.

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QTime>
#include <QVariant>

namespace db {

class TCalendarValue {
public:
    enum TKind : quint8 { ckDate, ckTimestamp, ckTimestampTz, ckTimestampLtz };

    TCalendarValue() = default;
    // A DATE reading (seconds; a fraction is dropped).
    static TCalendarValue FromDate(const QDate& date, int hour = 0, int minute = 0, int second = 0);
    // A timestamp reading with nanoseconds and a fractional precision (0..9).
    static TCalendarValue FromTimestamp(const QDate& date, int hour, int minute, int second,
                                        int nanosecond, int precision = 9, TKind kind = ckTimestamp);
    // The date() and time() of a QDateTime, whatever its time spec (milliseconds).
    static TCalendarValue FromDateTime(const QDateTime& value, TKind kind = ckDate, int precision = -1);
    // The text form above; an invalid value when the text is not one.
    static TCalendarValue FromText(const QString& text, TKind kind = ckTimestamp);
    // Any value a caller may hand in: TCalendarValue, QDateTime, QDate, QTime (on 1899-12-30), or a
    // text; none of them is read as local time.
    static TCalendarValue FromVariant(const QVariant& value, TKind kind = ckTimestamp);

    bool IsValid() const { return FDate.isValid(); }
    TKind Kind() const { return FKind; }
    QDate Date() const { return FDate; }
    int Hour() const { return FSecondOfDay / 3600; }
    int Minute() const { return FSecondOfDay / 60 % 60; }
    int Second() const { return FSecondOfDay % 60; }
    int Nanosecond() const { return FNano; }
    // Fractional digits of the type (0 for DATE; 0..9 for timestamps).
    int Precision() const { return FPrecision; }
    // WITH TIME ZONE: the offset in minutes east of UTC, or the region ("Europe/Berlin").
    bool HasZone() const { return FHasZone; }
    int OffsetMinutes() const { return FOffset; }
    QString Region() const;

    TCalendarValue WithKind(TKind kind, int precision = -1) const;
    TCalendarValue WithOffset(int minutes) const;
    TCalendarValue WithRegion(const QString& region) const;

    // The reading as a QDateTime with the Qt::UTC spec (see above); milliseconds.
    QDateTime ToDateTime() const;
    // Such a carrier for a date and a time.
    static QDateTime Carrier(const QDate& date, const QTime& time) { return QDateTime(date, time, Qt::UTC); }
    QString ToText() const;

    // Same reading, kind, precision and zone.
    bool operator==(const TCalendarValue& o) const;
    bool operator!=(const TCalendarValue& o) const { return !(*this == o); }
    // Orders by reading (zones ignored); for sorting and comparing values of one column.
    int Compare(const TCalendarValue& o) const;

    // Registers the type and its conversions to QString, QDateTime and QDate with Qt's meta types
    // (so QVariant::toString / toDateTime / toDate work); done by itself on first use, safe to call again.
    static void RegisterMetaType();

private:
    // Small and trivially copyable, so that QVariant holds it without an allocation: a region
    // name is kept as its number in a process-wide table.
    QDate FDate;
    qint32 FSecondOfDay = 0;
    qint32 FNano = 0;
    qint16 FOffset = 0;
    quint16 FRegion = 0;        // 0: none
    quint8 FPrecision = 0;
    TKind FKind = ckDate;
    bool FHasZone = false;
};

// Whether a QVariant holds a TCalendarValue.
bool IsCalendarValue(const QVariant& value);

} // namespace db

Q_DECLARE_TYPEINFO(db::TCalendarValue, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(db::TCalendarValue)
