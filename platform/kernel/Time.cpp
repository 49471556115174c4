// Wall-clock time: SYSTEMTIME and FILETIME, local and universal.
#include <ctime>

#include "jxplat/clock.h"
#include "winbase.h"

namespace {

// Converts between Unix milliseconds, calendar fields and FILETIME counts of 100 ns, in universal
// and local time. Calendar work goes through a day number counted from 1970-01-01, and FILETIME
// work shifts by the constant below. The current time comes from WallClockNowUnixMs() and the zone
// offset from localtime_r. Times before 1970 are negative on the Unix scale, so the steps towards
// calendar fields round down and not towards zero.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL; // 100 ns units from 1601 to 1970
constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kMsPerDay = 86400000LL;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, which puts the leap day last in
    // the year.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    // Day of the year counted from 1 March. For 1970-01-01 the year is now 1969 and the month
    // index 10, so this is (1530 + 2) / 5 + 1 - 1 = 306.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the days from 0000-03-01 to
    // 1970-01-01, which therefore gives 0.
    return era * 146097 + (int64_t)doe - 719468;
}

// The inverse of DaysFromCivil. Day 0 leads to day 306 of a year that starts in March, month index
// 10, and so to 1 January; the year goes up by one for January and February, to 1970.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = (int64_t)yoe + era * 400 + (*m <= 2);
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

void UnixMsToSystemTime(int64_t ms, SYSTEMTIME* st)
{
    // Rounds down, so that rest is never negative: -1 ms gives day -1 and rest 86399999, which is
    // 23:59:59.999 on 1969-12-31.
    int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    int64_t rest = ms - days * kMsPerDay;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    st->wYear = (WORD)y;
    st->wMonth = (WORD)m;
    st->wDay = (WORD)d;
    // The added 7 keeps the remainder positive before 1970: day -1 gives (-1 + 7 + 4) % 7 = 3, a
    // Wednesday.
    st->wDayOfWeek = (WORD)(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    st->wHour = (WORD)(rest / 3600000);
    st->wMinute = (WORD)(rest / 60000 % 60);
    st->wSecond = (WORD)(rest / 1000 % 60);
    st->wMilliseconds = (WORD)(rest % 1000);
}

int64_t FileTimeValue(const FILETIME* ft)
{
    return (int64_t)(((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime);
}

void SetFileTime(FILETIME* ft, int64_t v)
{
    ft->dwLowDateTime = (DWORD)((uint64_t)v & 0xFFFFFFFFu);
    ft->dwHighDateTime = (DWORD)((uint64_t)v >> 32);
}

// Seconds east of UTC of the local zone at the given universal time.
long LocalOffsetSeconds(int64_t unixSeconds)
{
    time_t t = (time_t)unixSeconds;
    tm local{};
    // A time that localtime_r cannot convert is treated as universal time.
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

} // namespace

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    UnixMsToSystemTime(jxplat::WallClockNowUnixMs(), lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    int64_t ms = jxplat::WallClockNowUnixMs();
    int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    // The offset is added to the time itself, so the universal conversion yields local fields.
    UnixMsToSystemTime(ms + (int64_t)LocalOffsetSeconds(seconds) * 1000, lpSystemTime);
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays, and a leap year adds one day to February:
    // 2000-02-29 passes, 1900-02-29 does not. wDayOfWeek is ignored.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > kDays[st->wMonth - 1] + (st->wMonth == 2 && IsLeap(st->wYear)) ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    int64_t ms = days * kMsPerDay + st->wHour * 3600000LL + st->wMinute * 60000LL + st->wSecond * 1000LL +
                 st->wMilliseconds;
    SetFileTime(ft, ms * kTicksPerMs + kUnixEpochAsFileTime);
    return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st)
{
    // A count with its top bit set reads as negative and is refused.
    if (!ft || !st || FileTimeValue(ft) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t v = FileTimeValue(ft) - kUnixEpochAsFileTime;
    // Rounds down to whole milliseconds: one tick before 1970 becomes -1 ms, not 0.
    int64_t ms = v >= 0 ? v / kTicksPerMs : -((-v + kTicksPerMs - 1) / kTicksPerMs);
    UnixMsToSystemTime(ms, st);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local)
{
    if (!ft || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t v = FileTimeValue(ft);
    // The offset is looked up at the time being converted, not at the present, so a summer date
    // gets the summer offset.
    int64_t seconds = (v - kUnixEpochAsFileTime) / (kTicksPerMs * 1000);
    SetFileTime(local, v + (int64_t)LocalOffsetSeconds(seconds) * 10000000LL);
    return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft)
{
    if (!ft || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t v = FileTimeValue(local);
    int64_t seconds = (v - kUnixEpochAsFileTime) / (kTicksPerMs * 1000);
    // The offset is looked up at the universal time that the local time would have without it.
    long offset = LocalOffsetSeconds(seconds - LocalOffsetSeconds(seconds));
    SetFileTime(ft, v - (int64_t)offset * 10000000LL);
    return TRUE;
}

// Compares as unsigned, so counts with the top bit set sort after all others.
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    uint64_t va = ((uint64_t)a->dwHighDateTime << 32) | a->dwLowDateTime;
    uint64_t vb = ((uint64_t)b->dwHighDateTime << 32) | b->dwLowDateTime;
    return va < vb ? -1 : va > vb ? 1 : 0;
}

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    if (!tzi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    *tzi = TIME_ZONE_INFORMATION{};
    time_t now = (time_t)(jxplat::WallClockNowUnixMs() / 1000);
    tm local{};
    localtime_r(&now, &local);
    // Bias is what must be added to local time to get universal time, in minutes, hence the sign:
    // an offset of 7200 seconds gives -120.
    tzi->Bias = -(LONG)(local.tm_gmtoff / 60);
    // The bias is the zone's offset now, summer time included, so no separate daylight rule is reported.
    const char* name = local.tm_zone ? local.tm_zone : "";
    // Stops at 31 characters, so the zero from the cleared structure remains as the terminator.
    for (int i = 0; i < 31 && name[i]; ++i)
        tzi->StandardName[i] = (WCHAR)(unsigned char)name[i];
    return TIME_ZONE_ID_UNKNOWN;
}
