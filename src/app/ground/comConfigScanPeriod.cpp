/*
 * Turns the administrator's scan-period variables into settings->conform.period, and converts a
 * period date into the time value the scans compare. comConfigScanPeriod_read sets the user
 * permission first. It then hands the old four-value form to readValue and the fourteen-integer
 * form to readSettings. Each of those starts by clearing both date flags, so when both variables
 * hold text the new form decides which dates end up active. A rejected value leaves its dates off
 * and shows a warning through mainNotice_message.
 */
#include "app/ground/comConfigScanPeriod.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/ground/comConfig.h"
#include "app/ground/mainNotice.h"
#include "host/hostText.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// comConfigScanPeriod_read reads these in this order. VAR_SETTINGS is also quoted in the warnings
// that readSettings and checkRanges show.
constexpr const char* VAR_ALLOWUSER = "_KESTRALINE_SCANPERIOD_ALLOWUSER";
constexpr const char* VAR_VALUE = "_KESTRALINE_SCANPERIOD_VALUE";
constexpr const char* VAR_SETTINGS = "_KESTRALINE_SCANPERIOD_SETTINGS";

// Only the two active flags are cleared. Dates, modes, segments, operator and selector keep
// whatever they held, so a disabled date can still carry values from an earlier reading.
void disableBoth(DICTIONARY_SETTINGS& s) {
    s.conform.period.bActiveDate1 = 0;
    s.conform.period.bActiveDate2 = 0;
}

// The old form: "mode, day, month, year".
void readValue(DICTIONARY_SETTINGS& s, const std::string& value) {
    auto& p = s.conform.period;
    disableBoth(s);
    unsigned mode = 0, day = 0, month = 0, year = 0;
    // Each blank in the format matches any run of blanks, including none, so "1,15,6,2020" and "1,
    // 15, 6, 2020" both read. Fewer than four numbers leaves both dates off and shows no warning.
    if (std::sscanf(value.c_str(), "%u, %u, %u, %u", &mode, &day, &month, &year) != 4) return;
    // The values are unsigned, so only upper bounds are tested. "0, 31, 12, 2038" passes, zero day
    // and month included, while year 2039 or month 13 shows the warning and leaves both dates off.
    if (!(year < 2039 && month < 13 && day < 32)) {
        mainNotice_message(
            pqStringDynamic_format("WARNING: The current scan period specified by the administrator is not valid. "
                                   "The current date is set to:\n%d/%d/%d (DD/MM/YYYY)\n\nThe scan date will be "
                                   "disabled until a correct date is entered.",
                                   static_cast<int>(day), static_cast<int>(month), static_cast<int>(year)),
            MAINNOTICE_WARNING);
        return;
    }
    // Only date 1 is switched on. Date 2 stays off even for mode 1, which still writes the second
    // mode and segment.
    p.bActiveDate1 = 1;
    p.date1.iDay = static_cast<int32_t>(day);
    p.date1.iMonth = static_cast<int32_t>(month);
    p.date1.iYear = static_cast<int32_t>(year);
    // Old modes 0, 1 and 2 map to mode 0, and modes 5 to 8 map to mode 1. Segment 1 is set for
    // modes 1, 2, 6 and 8. For example, mode 6 gives iMode1 1 and iSegment1 1.
    switch (mode) {
        case 0: p.iMode1 = 0; p.iSegment1 = 0; break;
        case 1:
            p.iMode1 = 0;
            p.iSegment1 = 1;
            p.iMode2 = 0;
            p.iSegment2 = 0;
            break;
        case 2: p.iMode1 = 0; p.iSegment1 = 1; break;
        case 5:
        case 7: p.iMode1 = 1; p.iSegment1 = 0; break;
        case 6:
        case 8: p.iMode1 = 1; p.iSegment1 = 1; break;
        default: break;  // 3, 4 and other modes keep the current mode and segment
    }
}

// Integers separated by commas, blanks and tabs around them ignored.  False when an entry is not
// an integer.
bool parseIntegers(const std::string& text, std::vector<int32_t>* values) {
    // Splits at each comma and trims each part, so " 1, 0 ,2" gives 1, 0, 2. The call fails on an
    // empty part (as in "1,,2", a trailing comma or an empty text) or on a part with anything
    // after its digits, such as "3x". Values are appended to *values.
    size_t pos = 0;
    while (true) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        item = hostText_trimBlanks(item);
        if (item.empty()) return false;
        // Reset so that an ERANGE left by an earlier call is not taken as overflow of this one.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(item.c_str(), &end, 10);
        if (end == item.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
            return false;
        values->push_back(static_cast<int32_t>(v));
        if (comma == std::string::npos) return true;
        pos = comma + 1;
    }
}

// One value with the range it must lie in. The what and argument fields only shape the warning.
struct RangeCheck {
    const char* what;
    int argument;  // counted from 1
    int32_t value;
    int32_t low;
    int32_t high;
};

// The first value outside its range is reported; true when all are in range.
bool checkRanges(const std::vector<RangeCheck>& checks) {
    // Stops at the first value outside [low, high], so one call shows at most one warning.
    for (const RangeCheck& c : checks) {
        if (c.value >= c.low && c.value <= c.high) continue;
        mainNotice_message(
            pqStringDynamic_format("WARNING: The current %s specified by the administrator in the configuration "
                                   "variable '%s' (argument %d) is set to %d, which is not valid. The valid range "
                                   "for this variable is from %d to %d.\n\nThe scan period will be disabled until "
                                   "this setting is corrected.",
                                   c.what, VAR_SETTINGS, c.argument, c.value, c.low, c.high),
            MAINNOTICE_WARNING);
        return false;
    }
    return true;
}

// The new form: 14 integers for both dates.
void readSettings(DICTIONARY_SETTINGS& s, const std::string& value) {
    auto& p = s.conform.period;
    disableBoth(s);
    std::vector<int32_t> v;
    if (!parseIntegers(value, &v)) {
        mainNotice_message(pqStringDynamic_format("WARNING: The current scan period variable '%s' has not been "
                                                  "defined correctly. It is currently set to: '%s'.",
                                                  VAR_SETTINGS, value.c_str()),
                           MAINNOTICE_WARNING);
        return;
    }
    // Checked before any field is written, so a count other than 14 leaves both dates off.
    if (v.size() != COMCONFIG_SCANPERIOD_VALUES) {
        mainNotice_message(
            pqStringDynamic_format("WARNING: The value of configuration variable '%s' is meant to consist of %d "
                                   "integer values, but %d were supplied.\n\nThe scan period will be disabled "
                                   "until this setting is corrected.",
                                   VAR_SETTINGS, COMCONFIG_SCANPERIOD_VALUES, static_cast<int>(v.size())),
            MAINNOTICE_WARNING);
        return;
    }
    // Positions 1 to 6 are date 1 (active, segment, mode, day, month, year). Positions 7 to 13 are
    // date 2, with the operator at 8, and position 14 is the 'or' selector. For example,
    // "1,0,3,15,6,2020,0,0,0,0,1,1,1970,0" gives date 1 as 15/6/2020 with segment 0 and mode 3,
    // and leaves date 2 off. Any non-zero activity flag counts as on.
    p.bActiveDate1 = v[0] != 0;
    p.iSegment1 = v[1];
    p.iMode1 = v[2];
    p.date1.iDay = v[3];
    p.date1.iMonth = v[4];
    p.date1.iYear = v[5];
    p.bActiveDate2 = v[6] != 0;
    p.iOperator = v[7];
    p.iSegment2 = v[8];
    p.iMode2 = v[9];
    p.date2.iDay = v[10];
    p.date2.iMonth = v[11];
    p.date2.iYear = v[12];
    p.iOrSelector = v[13];

    // A bad date 1 value turns off both dates. Date 2 is checked only when date 1 is on too, and a
    // bad date 2 value turns off date 2 alone. With date 1 off, date 2's flag keeps v[6] and its
    // values go unchecked.
    if (p.bActiveDate1 &&
        !checkRanges({{"Scan Period Segment", 2, p.iSegment1, 0, 1},
                      {"Scan Period Mode", 3, p.iMode1, 0, 10},
                      {"Scan Period Day", 4, p.date1.iDay, 1, 31},
                      {"Scan Period Month", 5, p.date1.iMonth, 1, 12},
                      {"Scan Period Year", 6, p.date1.iYear, 1970, 2038}})) {
        disableBoth(s);
        return;
    }
    if (p.bActiveDate1 && p.bActiveDate2 &&
        !checkRanges({{"Scan Period Operator", 8, p.iOperator, 0, 2},
                      {"Scan Period Segment", 9, p.iSegment2, 0, 1},
                      {"Scan Period Mode", 10, p.iMode2, 0, 10},
                      {"Scan Period Day", 11, p.date2.iDay, 1, 31},
                      {"Scan Period Month", 12, p.date2.iMonth, 1, 12},
                      {"Scan Period Year", 13, p.date2.iYear, 1970, 2038},
                      {"Scan Period 'Or' Selector", 14, p.iOrSelector, 0, 1}}))
        p.bActiveDate2 = 0;
}

}  // namespace

// A null settings pointer does nothing. An undefined or off toggle clears bAllowUser and both
// dates, yet the two variables read next can still switch dates on.
void comConfigScanPeriod_read(DICTIONARY_SETTINGS* settings) {
    if (!settings) return;
    DICTIONARY_SETTINGS& s = *settings;
    uint8_t allow = 0;
    if (!comConfig_getToggle(VAR_ALLOWUSER, &allow) || !allow) {
        s.conform.period.bAllowUser = 0;
        disableBoth(s);
    } else {
        s.conform.period.bAllowUser = 1;
    }
    std::string value;
    // Both are texts of limited width: 255 and 511 characters.
    if (comConfig_getText(VAR_VALUE, &value) && !value.empty())
        readValue(s, pqString_copyN(value, 255));
    // Read after the old form. Because readSettings clears both flags first, a non-empty new form
    // overrides whether the old form's date stays active.
    if (comConfig_getText(VAR_SETTINGS, &value) && !value.empty())
        readSettings(s, pqString_copyN(value, 511));
}

// mktime reads the fields as local time, lets tm_isdst -1 choose daylight saving, and normalises
// overflow, so 31 April becomes 1 May. The seconds are then multiplied by 1000. With a UTC local
// zone, 2020-06-15 12:00:00 gives 1592222400 s, so 1592222400000. A failing mktime yields -1.
double comConfigScanPeriod_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<double>(t) * 1000.0;
}
