// The per-user settings file "Kestraline.xml": where it lives, how gSettings is written to it at
// unload and read back at load, and the checksum that makes a hand-edited file be ignored.
//
// The document's root is ECSchema (schemaName "Kestraline Settings", nameSpacePrefix "KL",
// version "1.0"); below it one element per group of settings, each value an attribute, always
// in the same element and attribute order (mainSettingsFile_layout).  The last element,
// CRCchecksum, holds in its attribute CRC the CRC-32 ("%u") of the UTF-16LE bytes of the raw XML
// text of ECSchema without CRCchecksum, at most 25000 UTF-16 units of it.
//
// The settings folder is KESTRALINE_SETTINGS_DIR, the platform's settings folder (by default
// "$(KESTRALINE_CLIENT_DIR)/Settings Files/" followed by KESTRALINE_CURRENT_PLATFORM), followed
// by the active workspace when there is one (_USTN_WORKSPACENAME): one settings file per user,
// platform and workspace.  The folder is created when missing.
//
// This module owns no state; it reads and writes the record it is given (gSettings for the
// main_ functions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ground/mainSettings.h"

struct HostXmlDocument;

constexpr const char* MAINSETTINGS_FILE_NAME = "Kestraline.xml";
constexpr const char* MAINSETTINGS_RSC_NAME = "Kestraline.rsc";
// Most UTF-16 units of the document text that the checksum covers.
constexpr size_t MAINSETTINGS_CRC_MAX_CHARS = 25000;

// How an attribute is written: s and w texts, i, u, d, b and t as in the file's type letters, and
// Colours: size unsigned 32-bit colours (red | green << 8 | blue << 16) written as one s text,
// each colour as "RRGGBB" in hexadecimal, separated by commas.
enum class MainSettingsKind { Text, WideText, Int, Unsigned, Double, Bool, Time, Colours };

// Attributes with a rule of their own.
enum class MainSettingsRule {
    None,
    StoredPassword,  // written only for a logged-in user allowed to keep a password who asked to
    AutoLogin,       // read only when _KESTRALINE_AUTOLOGIN_USERDEFINED is defined and on
};

// One attribute and the field of the record that it saves.
struct MAINSETTINGS_FIELD {
    std::string attribute;
    MainSettingsKind kind = MainSettingsKind::Int;
    void* address = nullptr;  // into the record passed to mainSettingsFile_layout
    size_t size = 0;          // texts: capacity of the field in bytes, terminator included;
                              // Colours: the number of colours
    MainSettingsRule rule = MainSettingsRule::None;
    // The built-in default: the number for every kind but texts, the text for texts.
    double defaultNumber = 0;
    const char* defaultText = "";
};

// One element, by its path below ECSchema ("Tools/ToolsDrawingScale"), with its attributes.
struct MAINSETTINGS_ELEMENT {
    std::string path;
    std::vector<MAINSETTINGS_FIELD> fields;
};

// Every element of the file, in document order, bound to the fields of *settings, each with its
// built-in default.  ECSchema and CRCchecksum are not part of it.  This is the one description
// of the saved settings: the file is written and read from it, the defaults are applied from it
// (mainSettings_applyDefaults) and the dialog type is described from it (mainSettingsDialog).
std::vector<MAINSETTINGS_ELEMENT> mainSettingsFile_layout(DICTIONARY_SETTINGS* settings);

// A list of colours as the settings file writes it ("FFFFFF,0000FF,..."), and read back:
// HOST_ERROR, with *colours untouched, unless the text holds exactly count well-formed colours.
std::string mainSettingsFile_coloursText(const uint32_t* colours, size_t count);
int mainSettingsFile_readColours(const std::string& text, uint32_t* colours, size_t count);

// Sets every field of the layout of *settings to its built-in default.
void mainSettingsFile_applyDefaults(DICTIONARY_SETTINGS* settings);

// The checksum of a settings document: CRC-32 of the UTF-16LE bytes of the raw XML of its root,
// cut to MAINSETTINGS_CRC_MAX_CHARS units.  The document must not hold CRCchecksum.
uint32_t mainSettingsFile_checksum(const HostXmlDocument& doc);

// Writes a record to a settings file: the document is built, saved, loaded again, given its
// checksum and saved a second time (each save replaces the file whole).  Password and the stored
// password hash rules are the caller's (main_saveSettingsFile).  HOST_SUCCESS or HOST_ERROR with
// the reason in *error.
int mainSettingsFile_write(const DICTIONARY_SETTINGS& settings, const std::string& path,
                           std::string* error);

// Reads a settings file into a record, writing numbered lines with *stepCounter when given and
// showing the checksum warnings.  Unparsable file or checksum mismatch: nothing is applied.  No
// checksum: applied after the warning.  Returns HOST_SUCCESS when the file was applied.
int mainSettingsFile_read(DICTIONARY_SETTINGS* settings, const std::string& path,
                          uint32_t* stepCounter);

// The settings folder, ending with '/', created when missing.  HOST_ERROR when it cannot be
// built (no platform, no client folder) or created.
int mainSettingsFile_folder(std::string* folder);
// Whether the last settings file read carried its checksum and it held (an automatic-login value
// of an earlier version is taken only from such a file).
bool mainSettingsFile_lastReadChecked();
// Whether the last read found a settings file at all (a workstation without one has made no
// choices yet).
bool mainSettingsFile_lastReadFound();
// The automatic-login choice the last settings file read held but did not apply, because the
// configuration did not yet say that the user may choose it (the load reads the settings before
// the administrator's configuration); empty when there was none.  Taking it forgets it.
std::optional<int32_t> mainSettingsFile_takeSavedAutoLogin();

// The host's active workspace and workset names ("" when none).
void mainSettingsFile_workspaceNames(std::string* workspace, std::string* workset);

// Locates and reads the settings file into gSettings; HOST_SUCCESS when it was read.
int main_loadSettingsFile(uint32_t* stepCounter);
// Writes gSettings to the settings file (at unload).  A logged-in user whose rights do not allow
// a stored password has the password, its hash and the placeholder cleared first.  When saving
// is blocked for the user nothing is written and the result is HOST_SUCCESS; HOST_ERROR when the
// path cannot be built or the file cannot be written.
int main_saveSettingsFile();
// The path of "Kestraline.rsc" in the settings folder; HOST_SUCCESS when that file exists.
int main_locateSettingsRscFile(std::string* path);
