#pragma once
// Runs a block under another time zone of the process (TZ) and puts the one before back, so
// that a test can show a value never passes through local time.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace testsupport {

class TTimeZoneScope {
public:
    explicit TTimeZoneScope(const char* zone) : FHad(qEnvironmentVariableIsSet("TZ")), FBefore(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TTimeZoneScope()
    {
        if (FHad) qputenv("TZ", FBefore);
        else qunsetenv("TZ");
        tzset();
    }
    TTimeZoneScope(const TTimeZoneScope&) = delete;
    TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

private:
    bool FHad;
    QByteArray FBefore;
};

// Zones whose local time lacks a midnight (Sao Paulo's daylight saving began at 00:00) or a
// whole day (Apia moved across the date line), with such a day each.
struct TZoneWithoutMidnight {
    const char* Zone;
    int Year, Month, Day;
};
inline constexpr TZoneWithoutMidnight ZonesWithoutMidnight[] = {
    {"America/Sao_Paulo", 2018, 11, 4},
    {"Pacific/Apia", 2011, 12, 30},
};

} // namespace testsupport
