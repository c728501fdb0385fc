/*
 * Finds elements of a model through the report scan and keeps those whose feature name matches a
 * wildcard pattern. The found list is then used in three ways: it is rewritten in place (a
 * feature's symbology and text or cell substitutions), exported as rows of the batch output file,
 * or searched again when bilingual texts are imported from such a file. Each routine that writes
 * to the model wraps its element rewrites in one batch of the design file. That batch is begun
 * before the first rewrite, rolled back when an element cannot be rebuilt or rewritten, and
 * committed at the end. batchSearch_readOutput parses the quoted-text format that the export rows
 * are written in.
 */
#include "app/report/batchSearch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbWrite.h"
#include "app/featuretables/featureName.h"
#include "app/report/reportRows.h"
#include "app/report/reportScan.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Text nodes count as texts here, so their joined lines are kept as the found text and are
// exported.
bool isText(int type) { return type == HOST_ELM_TEXT || type == HOST_ELM_TEXTNODE; }

// Applies the substitutions to an element and everything nested in it; true when it changed.
// hit[i] is set for each substitution row that changed something here.
bool substitute(HostElmNode& node, const std::vector<BATCH_SUBSTITUTION>& rows, std::vector<bool>* hit) {
    bool changed = false;
    if (node.info.type == HOST_ELM_TEXT) {
        std::vector<long> count;
        // count holds one entry per substitution row, giving how many replacements that row made
        // in this text; a nonzero entry marks the row as hit.
        std::string text = batchSubst_applyText(rows, node.info.text, &count);
        for (size_t i = 0; i < count.size(); ++i)
            if (count[i]) (*hit)[i] = true;
        if (text != node.info.text) {
            // Enter-data fields point into the old text; they cannot be carried over a change of
            // its length.
            if (text.size() != node.info.text.size()) node.info.edfs.clear();
            node.info.text = text;
            changed = true;
        }
    }
    if (node.info.type == HOST_ELM_CELL || node.info.type == HOST_ELM_SHAREDCELL) {
        // When a cell row's replacement already equals the cell's name, nothing changes and the
        // row is not marked as hit.
        int row = batchSubst_findCell(rows, node.info.name);
        if (row >= 0 && node.info.name != rows[row].replace) {
            node.info.name = rows[row].replace;
            (*hit)[row] = true;
            changed = true;
        }
    }
    // The recursive call is placed before the || so that every component is visited even after an
    // earlier one has already changed.
    for (HostElmNode& c : node.components) changed = substitute(c, rows, hit) || changed;
    return changed;
}

// The text lines of a text or text node.
std::vector<HostElmNode*> textsOf(HostElmNode& node) {
    // A text node gives only its direct text components, in order; a plain text gives itself, and
    // any other element gives nothing.
    std::vector<HostElmNode*> out;
    if (node.info.type == HOST_ELM_TEXT) out.push_back(&node);
    if (node.info.type == HOST_ELM_TEXTNODE)
        for (HostElmNode& c : node.components)
            if (c.info.type == HOST_ELM_TEXT) out.push_back(&c);
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    // The result always has at least one entry: "a\nb" gives {"a","b"}, "" gives {""}, and "a\n"
    // gives {"a",""}.
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

bool parseNumber(const std::string& text, double* value) {
    std::string t = hostText_trimBlanks(text);
    if (t.empty()) return false;
    // The whole trimmed text must be read as a finite number: " 2.5 " gives 2.5, while "2.5x"
    // fails because only 3 of its 4 characters are read.
    return hostNumber_readPrefix(t, value) == t.size() && std::isfinite(*value);
}

// The symbology of the element at a file position as the report tables show it ("" when it
// cannot be read).
std::string symbologyAt(HostModelRef* model, uint32_t filePos) {
    // Reads back the element after its symbology has been written, so the "new" side of the count
    // is formatted exactly like the search's own Symbology value.
    HostElmDescr descr;
    std::string err;
    if (hostElmdscr_read(model, filePos, descr, &err) != HOST_SUCCESS) return "";
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    PQSYMB_CAPTURECONTEXT context;
    if (pqSymbCapture_readFromElementExt(&descr, nullptr, filePos, model, record.get(), &context) != PQLIB_SUCCESS) return "";
    REPORT_SCAN_ELEMENT e;
    e.record = record.get();
    e.filePos = filePos;
    return reportRows_elementValues(e)["Symbology"].value_or("");
}

}  // namespace

bool batchSearch_featureWanted(const std::string& pattern, const std::string& featureName) {
    // An empty pattern matches everything; a matcher that fails counts as no match, so that
    // element is left out.
    if (pattern.empty()) return true;
    bool matched = false;
    if (pqStringMatch_withWildcards(matched, pattern, featureName, PQSTRING_WILDCARD_Simple, false) != PQLIB_SUCCESS)
        return false;
    return matched;
}

int batchSearch_model(HostModelRef* model, PQLIB_SYMBOLOGYFEATURE* tables, const std::string& levels,
                      const std::string& pattern, std::vector<BATCH_FOUND_ELEMENT>* found, std::string* error) {
    found->clear();
    // Each file position is kept once, so a cell is reported a single time and its components are
    // not reported separately.
    std::set<uint32_t> seen;
    REPORT_SCAN_SUMMARY summary;
    std::string problem;
    int rc = reportScan_model(
        model, tables, levels,
        [&](const REPORT_SCAN_ELEMENT& e) {
            // A cell's components are visited under the cell's position; the cell stands for them.
            if (!seen.insert(e.filePos).second) return;
            REPORT_VALUES v = reportRows_elementValues(e);
            std::string feature = REPORT_VALUE_UNKNOWN_FEATURE;
            // The name is first tried with its table and then without it, so a pattern may name a
            // feature either way. Elements with no feature are matched under the unknown-feature
            // name.
            if (e.feature) feature_buildFullPathNameAExt(feature, e.feature, true, false);
            bool wanted = batchSearch_featureWanted(pattern, feature);
            if (!wanted && e.feature) {
                std::string withoutTable;
                feature_buildFullPathNameAExt(withoutTable, e.feature, false, false);
                wanted = batchSearch_featureWanted(pattern, withoutTable);
            }
            if (!wanted) return;
            BATCH_FOUND_ELEMENT f;
            f.filePos = e.filePos;
            f.type = e.record->elementType;
            f.feature = feature;
            f.symbology = v["Symbology"].value_or("");
            if (isText(f.type)) f.text = e.record->textString.str();
            // The node number is read only for text nodes, by decoding the element; when that read
            // fails it stays 0.
            if (f.type == HOST_ELM_TEXTNODE) {
                HostElmDescr descr;
                HostElmNode node;
                std::string err;
                if (hostElmdscr_read(model, e.filePos, descr, &err) == HOST_SUCCESS &&
                    hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), node, &err) == HOST_SUCCESS)
                    f.nodeNumber = node.info.nodeNumber;
            }
            f.graphicGroup = e.record->graphicGroup;
            f.x = e.record->origin[0];
            f.y = e.record->origin[1];
            f.z = e.record->origin[2];
            found->push_back(std::move(f));
        },
        [&](const std::string& p) { problem = p; }, &summary);
    if (rc != PQLIB_SUCCESS) {
        *error = problem.empty() ? "the model could not be scanned" : problem;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int batchSearch_replace(HostModelRef* model, const std::vector<BATCH_FOUND_ELEMENT>& found,
                        const PQLIB_SYMBOLOGYFEATURE* feature, const std::vector<BATCH_SUBSTITUTION>& rows,
                        BATCH_REPLACE_COUNTS* counts, std::string* error) {
    *counts = BATCH_REPLACE_COUNTS{};
    // The counts are reset and sized to the rows even when nothing was found, and in that case no
    // batch of the file is begun.
    counts->substitutions.assign(rows.size(), 0);
    if (found.empty()) return PQLIB_SUCCESS;
    HostDgnFile* file = hostModel_file(model);
    if (hostDgn_batchBegin(file, error) != HOST_SUCCESS) return PQLIB_ERROR;
    PQSYMB_WRITEOPTIONS options;
    options.changeAll = true;
    for (const BATCH_FOUND_ELEMENT& f : found) {
        std::string err;
        if (feature) {
            // done is set again before each write, so a refusal for one element does not carry
            // over to the next.
            options.done = true;
            HostElmDescr before, after;
            // The bytes are compared before and after the write, so an element that already had
            // the feature's symbology is not counted as changed.
            hostElmdscr_read(model, f.filePos, before, &err);
            if (pqSymbWrite_writeToElementAt(model, f.filePos, &options, &feature->symbology) == HOST_SUCCESS && options.done) {
                // An element that already shows the feature's symbology is left as it was.
                if (hostElmdscr_read(model, f.filePos, after, &err) == HOST_SUCCESS && after.bytes != before.bytes)
                    ++counts->symbology[{f.symbology, symbologyAt(model, f.filePos)}];
            } else {
                // A refused symbology write counts as failed but neither stops the loop nor rolls
                // back the batch.
                ++counts->failed;
            }
            // An abort stops the remaining elements, and the changes made so far are still
            // committed below.
            if (options.aborted) break;
        }
        if (rows.empty()) continue;
        HostElmDescr descr;
        HostElmNode node;
        if (hostElmdscr_read(model, f.filePos, descr, &err) != HOST_SUCCESS ||
            hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), node, &err) != HOST_SUCCESS) {
            // An element that cannot be read or decoded for substitution counts as failed and is
            // skipped, so the batch is kept.
            ++counts->failed;
            continue;
        }
        std::vector<bool> hit(rows.size(), false);
        // An element that no row changed is not rewritten.
        if (!substitute(node, rows, &hit)) continue;
        HostElmDescr out;
        out.model = model;
        if (hostElmdscr_build(node, out.bytes, &err) != HOST_SUCCESS ||
            hostElmdscr_rewrite(model, f.filePos, out, &err) != HOST_SUCCESS) {
            // A failed rebuild or rewrite rolls back the whole batch, so the symbology and
            // substitutions already written to this model are dropped as well.
            hostDgn_batchRollback(file);
            *error = "the element at file position " + std::to_string(f.filePos) + " could not be rewritten: " + err;
            return PQLIB_ERROR;
        }
        // Each row is counted once per element that changed, however many replacements it made
        // there.
        for (size_t i = 0; i < hit.size(); ++i)
            if (hit[i]) ++counts->substitutions[i];
    }
    if (hostDgn_batchCommit(file, error) != HOST_SUCCESS) {
        hostDgn_batchRollback(file);
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

void batchSearch_exportRows(const std::string& designFile, const std::vector<BATCH_FOUND_ELEMENT>& found,
                            bool bilingual, std::vector<BATCH_OUTPUT_ROW>* rows) {
    for (const BATCH_FOUND_ELEMENT& f : found) {
        // Only texts and text nodes are exported; cells and other elements found by the search are
        // left out.
        if (!isText(f.type)) continue;
        BATCH_OUTPUT_ROW r;
        r.designFile = designFile;
        r.value1 = f.text;
        // A bilingual export leaves the second value empty for the translation; otherwise it holds
        // the node number, which is 0 for a plain text.
        r.value2 = bilingual ? "" : std::to_string(f.nodeNumber);
        r.feature = f.feature;
        r.symbology = f.symbology;
        r.graphicGroup = f.graphicGroup;
        r.x = f.x;
        r.y = f.y;
        r.z = f.z;
        rows->push_back(std::move(r));
    }
}

std::string batchSearch_unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Only a backslash followed by n becomes a line break: "a\nb" becomes two lines, and a
        // backslash before any other character, or at the end, is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

int batchSearch_readOutput(const std::string& text, std::vector<BATCH_OUTPUT_ROW>* rows,
                           std::vector<std::string>* problems) {
    rows->clear();
    // Blank lines and lines that begin with '#' are skipped, and the line numbers given in
    // problems count from 1.
    problems->clear();
    std::vector<std::string> lines = hostText_splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (hostText_trimBlanks(line).empty() || line[0] == '#') continue;
        std::string where = "Line " + std::to_string(i + 1) + ": ";
        // The five texts are written in quotes without escaping any quote inside, so they are
        // told apart by the quote-comma-quote between them; the four numbers follow the last.
        size_t close = line.rfind("\",");
        if (line[0] != '"' || close == std::string::npos || close == 0) {
            problems->push_back(where + "it is not a line of a batch output file.");
            continue;
        }
        std::vector<std::string> texts;
        // For "a","b","c","d","e",1,2.5,3,4 the last quote-comma ends e, inner is
        // a","b","c","d","e, and tail is 1,2.5,3,4.
        std::string inner = line.substr(1, close - 1);
        size_t from = 0;
        for (size_t at; (at = inner.find("\",\"", from)) != std::string::npos; from = at + 3)
            texts.push_back(inner.substr(from, at - from));
        texts.push_back(inner.substr(from));
        std::vector<std::string> numbers;
        std::string tail = line.substr(close + 2);
        from = 0;
        for (size_t at; (at = tail.find(',', from)) != std::string::npos; from = at + 1)
            numbers.push_back(tail.substr(from, at - from));
        numbers.push_back(tail.substr(from));
        double group = 0;
        BATCH_OUTPUT_ROW r;
        // Exactly five texts and four numbers are needed; the graphic group is read as a number
        // and then truncated, so 3.9 gives 3.
        if (texts.size() != 5 || numbers.size() != 4 || !parseNumber(numbers[0], &group) || !parseNumber(numbers[1], &r.x) ||
            !parseNumber(numbers[2], &r.y) || !parseNumber(numbers[3], &r.z)) {
            problems->push_back(where + "a line holds five texts in quotes and four numbers.");
            continue;
        }
        r.designFile = batchSearch_unescape(texts[0]);
        r.value1 = batchSearch_unescape(texts[1]);
        r.value2 = batchSearch_unescape(texts[2]);
        r.feature = batchSearch_unescape(texts[3]);
        r.symbology = batchSearch_unescape(texts[4]);
        r.graphicGroup = static_cast<int>(group);
        rows->push_back(std::move(r));
    }
    // Rows read correctly are kept even when other lines had problems; any problem makes the
    // result an error.
    return problems->empty() ? PQLIB_SUCCESS : PQLIB_ERROR;
}

int batchSearch_importBilingual(HostModelRef* model, const std::vector<const BATCH_OUTPUT_ROW*>& rows, long* placed,
                                std::vector<std::string>* missing, std::string* error) {
    *placed = 0;
    missing->clear();
    std::vector<BATCH_FOUND_ELEMENT> found;
    // The search covers every level with no tables and no pattern, so all texts are candidates
    // whatever their feature.
    if (batchSearch_model(model, nullptr, "<ALL>", "", &found, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    HostDgnFile* file = hostModel_file(model);
    if (hostDgn_batchBegin(file, error) != HOST_SUCCESS) return PQLIB_ERROR;
    // Each text takes at most one row, so two rows with the same text and origin go to two
    // different elements.
    std::set<uint32_t> used;
    // Texts are looked up by their exact first-language string; a node's lines are joined by "\n",
    // just as the unescaped value1 is.
    std::multimap<std::string, const BATCH_FOUND_ELEMENT*> byText;
    for (const BATCH_FOUND_ELEMENT& f : found)
        if (isText(f.type)) byText.emplace(f.text, &f);
    for (const BATCH_OUTPUT_ROW* r : rows) {
        // The origin is written with five decimals: a text is the row's when it reads the first
        // language and its origin rounds to the row's.
        const BATCH_FOUND_ELEMENT* target = nullptr;
        auto [first, last] = byText.equal_range(r->value1);
        for (auto it = first; it != last; ++it) {
            const BATCH_FOUND_ELEMENT& f = *it->second;
            if (used.count(f.filePos)) continue;
            // Each coordinate may differ by at most 1e-5, which allows for the five-decimal
            // rounding of the written origin.
            if (std::fabs(f.x - r->x) > 1e-5 || std::fabs(f.y - r->y) > 1e-5 || std::fabs(f.z - r->z) > 1e-5) continue;
            target = &f;
            break;
        }
        if (!target) {
            missing->push_back(r->value1);
            continue;
        }
        std::string err;
        HostElmDescr descr;
        HostElmNode node;
        if (hostElmdscr_read(model, target->filePos, descr, &err) != HOST_SUCCESS ||
            hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), node, &err) != HOST_SUCCESS) {
            missing->push_back(r->value1);
            continue;
        }
        std::vector<HostElmNode*> texts = textsOf(node);
        std::vector<std::string> lines = splitLines(r->value2);
        // A line-count mismatch is reported with both counts, for example "Hello (2 lines for a
        // text of 1)", and that text is left unchanged.
        if (texts.size() != lines.size()) {
            missing->push_back(r->value1 + " (" + std::to_string(lines.size()) + " lines for a text of " +
                               std::to_string(texts.size()) + ")");
            continue;
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            texts[i]->info.text = lines[i];
            // The enter-data fields of every line are dropped, since they pointed into the old
            // text.
            texts[i]->info.edfs.clear();
        }
        HostElmDescr out;
        out.model = model;
        if (hostElmdscr_build(node, out.bytes, &err) != HOST_SUCCESS ||
            hostElmdscr_rewrite(model, target->filePos, out, &err) != HOST_SUCCESS) {
            hostDgn_batchRollback(file);
            *error = "the text at file position " + std::to_string(target->filePos) + " could not be rewritten: " + err;
            return PQLIB_ERROR;
        }
        // The text is marked as used only after its rewrite succeeded.
        used.insert(target->filePos);
        ++*placed;
    }
    // A failed commit also rolls back the batch, so none of the imported texts are kept.
    if (hostDgn_batchCommit(file, error) != HOST_SUCCESS) {
        hostDgn_batchRollback(file);
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}
