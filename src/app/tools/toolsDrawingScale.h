// The drawing scale: which scale the design file is drawn at, and which scales a drawing may
// legitimately hold elements at.  The state lives in gSettings.tools.toolsDrawingScale (saved
// with the settings); this module determines it from four sources in a fixed priority (the
// scale saved in the model, the border-sheet reference, a border cell, the model's annotation
// scale), normalises lists of allowed scales, chooses a default, saves and deletes the records
// kept in the model (dgnData), publishes the active scale as KESTRALINE_DRAWING_SCALE, reacts to
// border-sheet references coming and going, and serves the drawing-scale dialog.  The matcher
// asks only for the effective scale and the scale tolerance.
//
// Variables read here besides gSettings.cfg: _KESTRALINE_PROMPT_DRAWINGSCALES (also accepted
// without its leading underscore, the spelling older configurations use) and the raw
// _KESTRALINE_DRAWINGSCALE_VALUES (to tell a bracketed list, which does not restrict the scale).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct HostModelRef;

// Where the active scale came from (DrawingScaleSource) and where the multi-scales came from
// (MultiScaleSource).
constexpr int TOOLSDS_SOURCE_DGN = 0;   // saved in the design file (or no source)
constexpr int TOOLSDS_SOURCE_ANNOTATION = 1;
constexpr int TOOLSDS_SOURCE_BORDERREF = 2;
constexpr int TOOLSDS_SOURCE_BORDERCELL = 3;

// The working-unit decimal places of the model (the active model when null) that scale texts are
// written with (plus two); the host's default without a model.
int toolsDrawingScale_hostDecimals(HostModelRef* model = nullptr);

// The most values a multi-scale text keeps.
constexpr int TOOLSDS_MAX_MULTISCALES = 32;

// Determines the scale of the model (the active model when null).  *scale: the caller's current
// scale on entry (used when positive and no source gives one), the result on return;
// multiText (may be null): the caller's multi-scale text on entry, the allowed scales on return;
// borderSheets: the border-sheet list (null or empty: no border sheets); prompt: warn when no
// source gives a scale.  Returns PQLIB_SUCCESS, or PQLIB_ERROR when no source gave a scale (a
// default is chosen then).
int toolsDrawingScale_get(double* scale, std::string* multiText, const char* borderSheets, bool prompt,
                          HostModelRef* model);
// The scale the elements of a model are matched at, and the allowed scales ("" when one scale
// applies): with use drawing scale off 1.0; for the session's active model the active scale and,
// when multi-scales are in use, the current multi-scale text (what the dialog and the status line
// show, saved or not); for any other model its own scale (saved, border-sheet reference,
// annotation scale, else the default) and its saved or border-sheet multi-scales.  Changes
// nothing.  PQLIB_ERROR when a model of its own had no source (the default is given then).
int toolsDrawingScale_forMatching(HostModelRef* model, double* scale, std::string* multiText);
// Determines the scale and multi-scales of the active model again and makes them active.
void toolsDrawingScale_reread();
// The scale the matcher applies: the active scale with use drawing scale on, else 1.0.
double toolsDrawingScale_getEffective();
// Chooses a default scale when no source gives one.
int toolsDrawingScale_init();
// The longest text of a scale (the active scale is kept as text as well).
constexpr size_t TOOLSDS_SCALE_TEXT_MAX = 31;
// A positive, finite scale whose text with the decimals in force fits TOOLSDS_SCALE_TEXT_MAX.
bool toolsDrawingScale_isValidScale(double scale);
// Makes a scale active (rounded to the decimals in force), publishes it and, with notify, sends
// _KESTRALINE_DRAWINGSCALE_COMMAND.  PQLIB_ERROR, nothing changed, for a scale that is not
// valid (toolsDrawingScale_isValidScale).
int toolsDrawingScale_setScale(double scale, bool notify);
// Saves a valid scale in the active model (record 10) and makes it the active scale; nothing is
// stored for an invalid one.
int toolsDrawingScale_save(double scale);
int toolsDrawingScale_deleteScale();
// Saves a multi-scale text in the active model (record 12); an empty text is refused.
int toolsDrawingScale_saveMultiScale(const std::string& text);
int toolsDrawingscale_deleteMultiscale();
// Normalises a multi-scale text.  Without restriction: the scale alone.  With it: the text's
// positive values that are allowed (every value when the scale is free or no allowed values are
// given), at most 32, with the scale itself added (useScale) unless present, sorted, values
// equal within the tolerance merged, each written with the decimals in force, at most 255
// characters.  allowed: the allowed values as texts.
int toolsDrawingScale_formatMultiscales(std::string& out, const std::string& text, double scale, bool useScale,
                                        bool restrict, const std::vector<std::string>& allowed);
// Prompts for a scale when the design file has none (see the module comment for the variable).
// PQLIB_SUCCESS when it prompted, else PQLIB_ERROR.
int toolsDrawingScale_checkForScalePrompt();
// Defines KESTRALINE_DRAWING_SCALE as "%.5lf" of the scale at the user level.
int toolsDrawingScale_publishDrawingScale(double scale);
// Reads the border-sheet references of the model: *scale the scale of the last one found (left
// alone when none), multiText the scales of all of them when two or more (else cleared).
// Returns how many were found.
int toolsDrawingScale_readBorderRef(double* scale, std::string* multiText, const char* borderSheets,
                                    HostModelRef* model);

// One row of the scale list: the name shown ("1 : %s" of it) and the value.
struct ToolsScaleRow {
    std::string name;
    std::string value;
};
// The list of standard scales: the host's scale definitions (when use-default is non-zero and
// they can be read), else _KESTRALINE_DRAWINGSCALE_VALUES, else "1.0".
std::vector<ToolsScaleRow> toolsDrawingScale_readFromUnitsFile();
// The allowed scale values as texts (host scale definitions, the configured list, or none).
std::vector<std::string> toolsDrawingScale_allowedValues();
// Whether the scale may be any value rather than one of the allowed ones.
bool toolsDrawingScale_isFree();
// Whether the model's file-and-model display name is one of the border sheets.
bool toolsDrawingScale_isBorderSheet(const std::string& fileModelName, const char* borderSheets);

// Reference events of the active model: an attachment, named by the display name of the model
// it shows, was attached, detached or changed.
void toolsDrawingScale_refAttached(const std::string& fileModelName);
void toolsDrawingScale_refDetached(const std::string& fileModelName);
void toolsDrawingScale_refModified(const std::string& fileModelName);
// Closing the dialog: offers to save a scale or multi-scales changed away from the border sheet.
void toolsDrawingScale_closeDialog();
// Shows the state where the dialog would show it (the host's status line) and keeps the dialog's
// texts in step with the active scale.
void toolsDrawingScale_refreshDialog();
