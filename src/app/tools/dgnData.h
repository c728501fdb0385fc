// The application's own records in a design file: the saved drawing scale (data id 10), the
// saved list of allowed drawing scales (data id 12) and the branding of a model (data id 18: the
// standard, the discipline or database, and the feature tables the model is checked against).
// This module owns the entries of these records; pqData stores and finds them in the model.
//
// A record is a sequence of entries: a tag byte, a 16-bit length, then the value.  A double
// entry has length 8 and the 8-byte double; a string entry has the string's length in bytes and
// the string with its terminating zero (length + 1 bytes).
//   drawing scale: tag 1, the scale.            multi-scales: tag 2, the scales as one text.
//   branding, in this order and only when not empty: tag 3 discipline, 4 database, 5 to 8 the
//   four table lists, 9 standard.
//
// Stores and deletes work on the active model; reads on the model given (the active model when
// null).  All return PQLIB_SUCCESS or PQLIB_ERROR.  Outputs are plain values owned by the caller.
#pragma once

#include <cstdint>
#include <string>

struct HostModelRef;

constexpr uint8_t DGNDATA_TAG_SCALE = 1;
constexpr uint8_t DGNDATA_TAG_MULTISCALE = 2;
constexpr uint8_t DGNDATA_TAG_DISCIPLINE = 3;
constexpr uint8_t DGNDATA_TAG_DATABASE = 4;
constexpr uint8_t DGNDATA_TAG_TABLES1 = 5;  // the table names; 6 to 8 further attributes per table
constexpr uint8_t DGNDATA_TAG_STANDARD = 9;

// The most text a multi-scale read hands back, in bytes (never cutting a UTF-8 sequence).
constexpr size_t DGNDATA_MULTISCALE_MAX = 256;

// Stores the scale as the model's drawing-scale record.  A scale that is not a finite number is
// refused.
int dgnData_storeDrawingScaleInDGN(double scale);
// PQLIB_SUCCESS with *scale set when the model holds a drawing scale; otherwise PQLIB_ERROR and
// *scale is left as it was.
int dgnData_readDrawingScaleFromDGN(double* scale, HostModelRef* model = nullptr);
int dgnData_deleteDrawingScaleInDGN();

// Stores the text as the model's multi-scale record.  Refused when it is longer than an entry
// can hold (65535 bytes) or contains a zero byte.
int dgnData_storeMultiScaleInDGN(const std::string& text);
// PQLIB_SUCCESS with *text set (at most DGNDATA_MULTISCALE_MAX bytes) when the model holds the
// record; otherwise PQLIB_ERROR and *text is left as it was.
int dgnData_readMultiScaleFromDGN(std::string* text, HostModelRef* model = nullptr);
int dgnData_deleteMultiScaleInDGN();

// Replaces the branding of the active model by the values given (empty values are left out; all
// empty leaves the model unbranded).  The old record is deleted first; the whole change is one
// undoable step, and a failure part-way restores the old record.  Refused, changing nothing,
// when a value is longer than 65535 bytes or contains a zero byte.
int dgnData_storeDisciplineInDGN(const std::string& standard, const std::string& discipline, const std::string& database,
                                 const std::string& tables1, const std::string& tables2, const std::string& tables3,
                                 const std::string& tables4);
// Reads the branding of a model.  Every output is optional; those given receive the value read,
// or are cleared when the record does not carry it.  *isDiscipline becomes 1 when the record
// names a discipline, else 0 when it names a database, and is left alone when it names neither.
// PQLIB_SUCCESS when the record exists and is whole; PQLIB_ERROR, with every output untouched,
// when it is missing or damaged.  With no output given the result only tells whether the model
// is branded.
int dgnData_readDisciplineFromDGN(HostModelRef* model, std::string* standard, std::string* discipline, std::string* database,
                                  std::string* tables1, std::string* tables2, std::string* tables3, std::string* tables4,
                                  int* isDiscipline);
int dgnData_deleteAllDisciplineDataInDGN();
