// Searching the design files of a batch for elements, and what the batch does with them: the
// elements of a model that match a feature (by full name, with wildcards; all elements when no
// feature is given), their symbology changed to another feature's and the text and cell
// substitutions applied to them, their texts exported to the batch output file, bilingual texts
// imported back from such a file, and the rows of the search-and-replace, match-list and
// match-summary tables that tell what was found and changed.
//
// This module owns no state: found elements are values owned by the caller and kept for one
// model at a time.  The changes to one model are written as one batch of its design file, so a
// process stopped half-way leaves the file as it was; an element that cannot be rewritten undoes
// the model's changes, while one the feature's symbology is refused for (counted as failed) does
// not.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "app/report/batchOutput.h"
#include "app/report/batchSubst.h"

struct HostModelRef;

// One element the search found.
struct BATCH_FOUND_ELEMENT {
    uint32_t filePos = 0;
    int type = 0;
    std::string feature;    // the full name of the feature it matches, or "***UNKNOWN***"
    std::string symbology;  // its symbology as the report tables show it
    std::string text;       // texts and text nodes: the text (a node's lines joined by "\n")
    uint32_t nodeNumber = 0;  // text nodes: the node number
    int graphicGroup = 0;
    double x = 0, y = 0, z = 0;  // its origin
};

// Whether a feature's full name is one the pattern asks for ("" asks for every element;
// wildcards * and ?; case ignored).
bool batchSearch_featureWanted(const std::string& pattern, const std::string& featureName);

// The elements of the model on the levels given ("<ALL>" or a list) that match the pattern, in
// file order.  PQLIB_ERROR with *error when the model cannot be scanned.
int batchSearch_model(HostModelRef* model, PQLIB_SYMBOLOGYFEATURE* tables, const std::string& levels,
                      const std::string& pattern, std::vector<BATCH_FOUND_ELEMENT>* found, std::string* error);

// What a replacement changed in one model.
struct BATCH_REPLACE_COUNTS {
    // (original symbology, new symbology) -> elements changed to the new feature.
    std::map<std::pair<std::string, std::string>, long> symbology;
    std::vector<long> substitutions;  // elements changed, one entry a substitution row
    long failed = 0;                  // elements that could not be rewritten
};

// Changes the found elements: the feature's symbology (when feature is given) and the
// substitutions (text rows on texts and the texts of text nodes and cells, cell rows on the names
// of cells).  PQLIB_ERROR with *error when the model's changes could not be written (none were
// then kept).
int batchSearch_replace(HostModelRef* model, const std::vector<BATCH_FOUND_ELEMENT>& found,
                        const PQLIB_SYMBOLOGYFEATURE* feature, const std::vector<BATCH_SUBSTITUTION>& rows,
                        BATCH_REPLACE_COUNTS* counts, std::string* error);

// The export rows of the found texts and text nodes: the text and its node number (0 for a
// text that is no node); bilingual: the text, and an empty second language for the translator.
void batchSearch_exportRows(const std::string& designFile, const std::vector<BATCH_FOUND_ELEMENT>& found,
                            bool bilingual, std::vector<BATCH_OUTPUT_ROW>* rows);

// The lines of a batch output file read back (the header's comment lines skipped).  Every line
// that cannot be read is named in *problems ("Line %d: ...").
int batchSearch_readOutput(const std::string& text, std::vector<BATCH_OUTPUT_ROW>* rows,
                           std::vector<std::string>* problems);
// A value of the batch output file with its "\n" pairs made line breaks again.
std::string batchSearch_unescape(const std::string& value);

// Imports bilingual texts into a model: each row of this design file whose second language is
// given and differs from the first replaces the text that still reads the first language at the
// row's origin.  *placed counts the texts changed; rows without their text are listed in
// *missing.  PQLIB_ERROR with *error when the changes could not be written (none were kept).
int batchSearch_importBilingual(HostModelRef* model, const std::vector<const BATCH_OUTPUT_ROW*>& rows, long* placed,
                                std::vector<std::string>* missing, std::string* error);
