/*
 * Turns a feature table, or one feature and its descendants, into the text of a delimited or
 * fixed-width export and can write that text to a file. fileCSVExport_getAttributeText renders one
 * field of one feature. The Writer collects those texts: it quotes or pads each one, adds the
 * separator and ends lines. fileCSVExport_exportText checks the settings, writes the optional
 * header and walks the features in pre-order. fileCSV_exportFile wraps it, shows settings errors
 * to the user, retries a file that cannot be written for as long as the user agrees, and can then
 * open the result.
 */
#include "app/featuretables/file/fileCSVExport.h"

#include <cstdio>

#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/log/errorMsg.h"
#include "app/symbology/comSymb.h"
#include "host/hostFile.h"
#include "host/hostNumber.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringToken.h"

namespace {

// The value comes back unchanged unless the criterion's range toggle is on. Only then does
// fileCSV_writeValueAndRangeString join the value and its range string.
std::string withRange(const std::string& value, const PQLIB_SYMBOLOGYDIALOG& s, int toggle, const char* range) {
    if (!s.match.rangeToggles[toggle]) return value;
    return fileCSV_writeValueAndRangeString(value, range);
}

// Indexes below 256 and the two by-level and by-cell codes are not extended. Only extended colours
// pass their own red, green and blue to the colour string at the FILECSV_FIELD_COLOUR case.
bool isExtendedColour(uint32_t colour) {
    return colour >= 256 && colour != PQSYMB_COLOUR_BYLEVEL && colour != PQSYMB_COLOUR_BYCELL;
}

// Six hex digits plus the terminator fit in the buffer. For example {255, 128, 0} gives "FF8000".
std::string hexRgb(const uint8_t* rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return buf;
}

// Every carriage return and line feed is dropped and all other bytes are kept, so "a\r\nb" becomes
// "ab".
std::string withoutLineBreaks(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '\r' && *p != '\n') out += *p;
    return out;
}

// Pads or cuts a field to a fixed width, counting characters, never splitting one.
std::string fitWidth(const std::string& text, int width, int* cut) {
    size_t chars = pqString_utf8Length(text);
    // Width 5 turns "ab" into "ab" plus three blanks, and turns "abcdefg" into "abcde" while
    // counting one cut field.
    if (chars <= static_cast<size_t>(width)) return text + std::string(width - chars, ' ');
    if (cut) ++*cut;
    // pqString_utf8Offset gives the byte offset of character number width, so the cut falls on a
    // character boundary even with multi-byte UTF-8.
    return text.substr(0, pqString_utf8Offset(text, width));
}

// Builds the export text in out. settings must outlive the Writer. cut counts the fields truncated
// in fixed-width mode, header names included, and is reported as fieldsCut.
struct Writer {
    const FILECSV_EXPORTSETTINGS& settings;
    std::string separator;
    bool fixed;
    std::string out;
    int cut = 0;

    // In fixed mode the column width alone separates fields, and no separator is added. Otherwise
    // the separator follows every field, the last one too, so each delimited line ends with a
    // separator before "\r\n".
    void field(const std::string& text, int column) {
        if (fixed) {
            out += fitWidth(text, settings.columnWidths[column], &cut);
            return;
        }
        std::string quoted;
        // An empty separator is never searched for, so only quotes and line breaks force quoting
        // then. Example: say "hi" becomes "say ""hi""" with the inner quotes doubled.
        bool needsQuotes = text.find('"') != std::string::npos || text.find('\n') != std::string::npos ||
                           text.find('\r') != std::string::npos ||
                           (!separator.empty() && text.find(separator) != std::string::npos);
        if (needsQuotes) {
            quoted = "\"";
            for (char c : text) {
                if (c == '"') quoted += '"';
                quoted += c;
            }
            quoted += '"';
        } else {
            quoted = text;
        }
        out += quoted;
        out += separator;
    }
    // Lines end with "\r\n" whatever the platform.
    void endLine() { out += "\r\n"; }
};

}  // namespace

// The field code is checked through fileCSV_getFieldName before the switch, so a code it rejects
// fails early. A code it knows but the switch lacks reaches default. out is assigned only at the
// end, so a failure leaves it as it was. FILECSV_FIELD_NONE and FILECSV_FIELD_GDMCASCADE yield an
// empty text.
int fileCSVExport_getAttributeText(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature, int32_t field,
                             const FILECSV_EXPORTSETTINGS& settings, const FILECSV_COLOURTABLE* colours) {
    if (!feature) return PQLIB_ERROR;
    std::string name;
    if (fileCSV_getFieldName(name, field) != PQLIB_SUCCESS) return PQLIB_ERROR;
    const PQLIB_SYMBOLOGYDIALOG& s = feature->symbology;
    const PQLIB_SYMBOLOGY& r = s.sample;
    std::string t;
    switch (field) {
    case FILECSV_FIELD_NONE: break;
    case FILECSV_FIELD_NAME: t = s.name.str(); break;
    case FILECSV_FIELD_DESCRIPTION: t = s.description.str(); break;
    case FILECSV_FIELD_LEVEL: t = withRange(r.levelName, s, FEATURE_RANGE_LEVEL, s.levelRange); break;
    case FILECSV_FIELD_COLOUR:
        // The record's red, green and blue go to the colour string only for extended colours.
        // Indexed and by-level or by-cell colours pass null.
        pqSymb_getColourAsString(t, r.colour, isExtendedColour(r.colour) ? r.colourRGB : nullptr, nullptr);
        t = withRange(t, s, FEATURE_RANGE_COLOUR, s.colourRange);
        break;
    case FILECSV_FIELD_WEIGHT:
        pqSymbology_getWeightAsString(t, r.weight, nullptr);
        t = withRange(t, s, FEATURE_RANGE_WEIGHT, s.weightRange);
        break;
    case FILECSV_FIELD_LINESTYLE: t = withRange(r.lineStyleName, s, FEATURE_RANGE_STYLE, s.styleRange); break;
    case FILECSV_FIELD_TEXTSTYLE:
        t = withRange(r.textStyleName, s, FEATURE_RANGE_TEXTSTYLE, s.textStyleRange);
        break;
    case FILECSV_FIELD_TEXTSCALE:
        // settings.labelledAxes picks the "w = … h = …" form over "… x …". The import reads both
        // forms.
        if (settings.labelledAxes)
            t = "w = " + hostNumber_shortest(r.textWidth) + " h = " + hostNumber_shortest(r.textHeight);
        else
            t = hostNumber_shortest(r.textWidth) + " x " + hostNumber_shortest(r.textHeight);
        break;
    case FILECSV_FIELD_TEXTWIDTH:
        t = withRange(hostNumber_shortest(r.textWidth), s, FEATURE_RANGE_TEXTWIDTH, s.textWidthRange);
        break;
    case FILECSV_FIELD_TEXTHEIGHT:
        t = withRange(hostNumber_shortest(r.textHeight), s, FEATURE_RANGE_TEXTHEIGHT, s.textHeightRange);
        break;
    case FILECSV_FIELD_TEXTFONT: t = withRange(r.fontName, s, FEATURE_RANGE_FONT, s.fontRange); break;
    case FILECSV_FIELD_JUSTIFICATION: t = std::to_string(r.justification); break;
    case FILECSV_FIELD_LINESPACING:
        t = hostNumber_shortest(r.lineSpacing);
        break;
    case FILECSV_FIELD_CELLNAME: t = r.cellName.str(); break;
    case FILECSV_FIELD_CELLSCALE:
        // The labelled form ends with a blank after the Z value. The import reads each labelled
        // value only up to the next blank, comma or semicolon.
        if (settings.labelledAxes)
            t = "X=" + hostNumber_shortest(r.scaleX) + " Y=" + hostNumber_shortest(r.scaleY) +
                " Z=" + hostNumber_shortest(r.scaleZ) + " ";
        else
            t = hostNumber_shortest(r.scaleX) + " x " + hostNumber_shortest(r.scaleY) + " x " +
                hostNumber_shortest(r.scaleZ);
        break;
    case FILECSV_FIELD_CELLLIBRARY: t = r.cellLibrary.str(); break;
    case FILECSV_FIELD_FEATURETYPE: {
        // The separator and unknown codes have no display name: their number keeps them.
        const char* typeName = feature_getFeatureTypeName(s.featureType);
        // When the type has no display name, meaning null or an empty string, its number is
        // written instead. The import accepts that number.
        t = (typeName && *typeName) ? typeName : std::to_string(s.featureType);
        break;
    }
    case FILECSV_FIELD_GRAPHICGROUP: t = std::to_string(r.graphicGroup); break;
    case FILECSV_FIELD_DIMSTYLE: t = withRange(r.dim.styleName, s, FEATURE_RANGE_DIMSTYLE, s.dimStyleRange); break;
    case FILECSV_FIELD_FILLCOLOUR: pqSymb_getColourAsString(t, r.fillColour, nullptr, nullptr); break;
    case FILECSV_FIELD_ELEMENTTYPE:
        // A zero or negative element type leaves the field empty. isOpen is passed as a bool so
        // the name can tell open and closed forms apart.
        if (r.elementType > 0) t = comSymb_readElmTypeName(r.elementType, r.isOpen != 0);
        break;
    case FILECSV_FIELD_FLAGS: t = std::to_string(feature->flags); break;
    case FILECSV_FIELD_FEATUREID: t = std::to_string(feature->id); break;
    case FILECSV_FIELD_PARENTID: t = std::to_string(feature->parentId); break;
    // Id 12 with parent 3 gives "12-3". The import splits this text at its first dash.
    case FILECSV_FIELD_HIERARCHY: t = std::to_string(feature->id) + "-" + std::to_string(feature->parentId); break;
    case FILECSV_FIELD_KEYIN: t = withoutLineBreaks(s.keyin); break;
    case FILECSV_FIELD_TAGSETS: t = r.tagSetNames.str(); break;
    case FILECSV_FIELD_TAGDEFINITIONS: t = r.tagNames.str(); break;
    case FILECSV_FIELD_TAGVALUES: t = r.tagValues.str(); break;
    case FILECSV_FIELD_TAGCOUNT:
        t = hostNumber_shortest(r.tagCount);
        break;
    case FILECSV_FIELD_TAGFEATURE: t = r.tagSymbology.str(); break;
    case FILECSV_FIELD_COLOURRGB:
        // By-level and by-cell colours have no RGB and give an empty field. An index below 256 is
        // looked up in the colour table when one is given. Every other case uses the red, green
        // and blue stored in the record.
        if (r.colour == PQSYMB_COLOUR_BYLEVEL || r.colour == PQSYMB_COLOUR_BYCELL)
            t.clear();
        else if (r.colour < 256 && colours)
            t = hexRgb(colours->rgb[r.colour]);
        else
            t = hexRgb(r.colourRGB);
        break;
    case FILECSV_FIELD_GDMCASCADE: break;
    case FILECSV_FIELD_LEVELRANGE: t = s.levelRange.str(); break;
    case FILECSV_FIELD_COLOURRANGE: t = s.colourRange.str(); break;
    case FILECSV_FIELD_WEIGHTRANGE: t = s.weightRange.str(); break;
    case FILECSV_FIELD_STYLERANGE: t = s.styleRange.str(); break;
    case FILECSV_FIELD_TEXTSTYLERANGE: t = s.textStyleRange.str(); break;
    case FILECSV_FIELD_DIMSTYLERANGE: t = s.dimStyleRange.str(); break;
    case FILECSV_FIELD_FONTRANGE: t = s.fontRange.str(); break;
    case FILECSV_FIELD_LINESTYLESCALE:
        t = hostNumber_shortest(r.lineStyleScale);
        break;
    default: return PQLIB_ERROR;
    }
    out = t;
    return PQLIB_SUCCESS;
}

namespace {

// Writes one line with one field per column, in settings order. text is cleared first, so a field
// that gives no text writes an empty column. fileCSVExport_exportText has already checked every
// field type.
void writeFeature(Writer& w, const PQLIB_SYMBOLOGYFEATURE* f, const FILECSV_COLOURTABLE* colours, int& count) {
    std::string text;
    for (int c = 0; c < w.settings.numColumns; ++c) {
        text.clear();
        fileCSVExport_getAttributeText(text, f, w.settings.fieldTypes[c], w.settings, colours);
        w.field(text, c);
    }
    w.endLine();
    ++count;
}

// Pre-order: the feature first, then each child in next order, each with its own subtree. The
// recursion goes as deep as the tree.
void writeSubtree(Writer& w, const PQLIB_SYMBOLOGYFEATURE* f, const FILECSV_COLOURTABLE* colours, int& count) {
    writeFeature(w, f, colours, count);
    for (const PQLIB_SYMBOLOGYFEATURE* c = f->firstChild; c; c = c->next) writeSubtree(w, c, colours, count);
}

}  // namespace

// Everything is checked before anything is written. On an error, out and *result are untouched and
// *error says why, when error is given.
int fileCSVExport_exportText(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature, bool wholeTable,
                       const FILECSV_EXPORTSETTINGS& settings, const FILECSV_COLOURTABLE* colours,
                       FILECSV_EXPORTRESULT* result, std::string* error) {
    if (!feature) {
        if (error) *error = "There is no feature to export.";
        return PQLIB_ERROR;
    }
    // fieldTypes and columnWidths are indexed from 0 to numColumns - 1, so the count must lie
    // between 1 and FILECSV_MAX_COLUMNS.
    if (settings.numColumns <= 0 || settings.numColumns > FILECSV_MAX_COLUMNS) {
        if (error) *error = "The export needs from 1 to " + std::to_string(FILECSV_MAX_COLUMNS) + " columns.";
        return PQLIB_ERROR;
    }
    // cut starts at 0 from its default member initializer. The separator and the fixed-width mode
    // both come from settings.separator.
    Writer w{settings, fileCSV_getSeparator(settings.separator), fileCSV_isFixedWidth(settings.separator), {}};
    for (int c = 0; c < settings.numColumns; ++c) {
        std::string name;
        if (fileCSV_getFieldName(name, settings.fieldTypes[c]) != PQLIB_SUCCESS) {
            if (error) *error = "Column " + std::to_string(c + 1) + " has the field type " +
                                std::to_string(settings.fieldTypes[c]) + ", which is not a field type.";
            return PQLIB_ERROR;
        }
        // Column widths are required only in fixed-width mode. The delimited form ignores them.
        if (w.fixed && settings.columnWidths[c] <= 0) {
            if (error) *error = "Column " + std::to_string(c + 1) + " (" + name + ") has no width for a fixed-width export.";
            return PQLIB_ERROR;
        }
    }
    // The header uses the field names. In fixed mode they are padded or cut to the column widths
    // like data, and a cut name counts in fieldsCut.
    if (settings.header) {
        for (int c = 0; c < settings.numColumns; ++c) {
            std::string name;
            fileCSV_getFieldName(name, settings.fieldTypes[c]);
            w.field(name, c);
        }
        w.endLine();
    }
    int count = 0;
    if (wholeTable) {
        // The climb by parent links finds the table root. Only the root's children and their
        // subtrees are written, so the root itself never gets a line.
        const PQLIB_SYMBOLOGYFEATURE* root = feature;
        while (root->parent) root = root->parent;
        for (const PQLIB_SYMBOLOGYFEATURE* c = root->firstChild; c; c = c->next) writeSubtree(w, c, colours, count);
    } else {
        writeSubtree(w, feature, colours, count);
    }
    // The text is moved out, and result is filled only on success. featuresWritten counts data
    // lines, not the header.
    out = std::move(w.out);
    if (result) {
        result->featuresWritten = count;
        result->fieldsCut = w.cut;
    }
    return PQLIB_SUCCESS;
}

int fileCSV_exportFile(const std::string& path, const PQLIB_SYMBOLOGYFEATURE* feature, bool wholeTable,
                       const FILECSV_EXPORTSETTINGS& settings, const FILECSV_COLOURTABLE* colours,
                       FILECSV_EXPORTRESULT* result) {
    if (path.empty() || !feature) return PQLIB_ERROR;
    std::string text, error;
    // exportText writes the reason into error, and here it is shown to the user with an "ERROR: "
    // prefix instead of being returned.
    if (fileCSVExport_exportText(text, feature, wholeTable, settings, colours, result, &error) != PQLIB_SUCCESS) {
        errorMsg_logMessageExt("csv.exportSettings", "ERROR: " + error, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return PQLIB_ERROR;
    }
    // An existing file is replaced only by the whole export.
    while (hostFile_replace(path, text) != HOST_SUCCESS) {
        // Any answer other than yes stops the loop and returns PQLIB_ERROR, leaving the file as
        // hostFile_replace left it.
        int answer = errorMsg_logMessageExtV(
            "csv.exportRetry", ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false,
            "ERROR: Couldn't open file for output:\n\n '%s'\n\nThe file may currently be in use by another "
            "application or user.\n\nRetry?",
            path.c_str());
        if (answer != ERRORMSG_RESULT_YES) return PQLIB_ERROR;
    }
    // A failure to open the file with its program is kept in openError and not reported, and the
    // export still counts as successful.
    if (settings.openAfterExport) {
        std::string openError;
        hostShell_open(path, &openError);
    }
    return PQLIB_SUCCESS;
}
