// The JUnit XML file of a check: one test suite for the run, one test case per design file and
// model (and per reference checked under it), so that a continuous-integration server shows the
// drawings as tests.  A case with errors fails with its error count and its first errors; one
// that was not checked is skipped with the reason; a damaged one is an error.  Nothing is kept
// between calls.
#pragma once

#include <string>

#include "app/report/reportOutcome.h"

// The document: suite is the run's name (the report's or the checked file's); seconds its time;
// timestamp its start ("YYYY-MM-DDTHH:MM:SS").
std::string reportJunit_format(const std::string& suite, const REPORT_OUTCOME& outcome, double seconds,
                               const std::string& timestamp);
// Writes the document whole or not at all.  PQLIB_ERROR with *error naming the file and why.
int reportJunit_write(const std::string& path, const std::string& suite, const REPORT_OUTCOME& outcome,
                      double seconds, const std::string& timestamp, std::string* error);
