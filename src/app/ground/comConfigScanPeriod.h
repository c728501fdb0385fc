// The scan period that the administrator may impose through configuration variables:
//   _KESTRALINE_SCANPERIOD_ALLOWUSER  whether the user may change the period (off when not defined);
//   _KESTRALINE_SCANPERIOD_VALUE      the old form "mode, day, month, year" for the first date;
//   _KESTRALINE_SCANPERIOD_SETTINGS   the new form, 14 comma-separated integers for both dates.
// The result goes to gSettings.conform.period (the same fields that the conform dialog saves);
// a value that is not valid disables the period with a warning that names what is wrong.  Also
// the time a date of the period stands for, as the scans and the histogram compare it.
#pragma once

#include "app/ground/mainSettings.h"

// Number of integers of the new form.
constexpr int COMCONFIG_SCANPERIOD_VALUES = 14;

// Reads the three variables, in that order, into settings->conform.period.
void comConfigScanPeriod_read(DICTIONARY_SETTINGS* settings);

// Milliseconds since 1970 UTC of a period date given in local time, as the user gave it (a day
// past the month's end runs on into the next); -1 when it is no time.
double comConfigScanPeriod_time(int year, int month, int day, int hour, int minute, int second);
