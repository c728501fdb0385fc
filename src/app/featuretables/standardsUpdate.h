// Updating the disciplines of the active standard from a web address: the server named by
// _KESTRALINE_DISCIPLINES_URL publishes "available.xml", which lists the disciplines it offers,
// each with a version and its files; a discipline whose version differs from the one installed
// here is fetched whole and then put in place of the installed one.
//
// available.xml:
//   <available>
//     <discipline name="Roads" version="2026.2" config="yes">
//       <file name="Road Furniture.dict" size="1234" sha256="<64 hex digits>"/>
//     </discipline>
//   </available>
// A file is fetched from <URL>/<discipline>/<file>, the configuration file (config="yes") from
// <URL>/<discipline>.cfg; names are percent-encoded in the address.  size and sha256 are
// optional; when given the download must match them.  Discipline names must be valid discipline
// names and file names plain "*.dict" names (no folder part): a list naming anything else is
// refused before anything is fetched.
//
// The installed version is kept in the discipline folder as ".kestraline-version".  Only the
// listed tables are replaced; the discipline's other files (its Backup folder, suggested
// features, tables of its own) are kept.  Everything is fetched into a folder beside the
// discipline first; a failed or partial download removes that folder and leaves the discipline
// and its configuration file as they were.
//
// Transfers use libcurl, http and https only, through _KESTRALINE_DISCIPLINES_PROXY when it is
// set (and through no proxy otherwise).  Nothing is kept between calls.
#pragma once

#include <string>
#include <vector>

struct STANDARDSUPDATE_FILE {
    std::string name;
    long long size = -1;  // -1: not given
    std::string sha256;   // lower-case hex; "" not given
};
struct STANDARDSUPDATE_DISCIPLINE {
    std::string name, version;
    bool config = false;
    std::vector<STANDARDSUPDATE_FILE> files;
};

// Reads the text of available.xml.  HOST_ERROR with the reason in *errorText when it is not
// such a list or names a discipline or file that could reach outside its folder.
int standardsUpdate_parseList(const std::string& xml, std::vector<STANDARDSUPDATE_DISCIPLINE>* out,
                              std::string* errorText);

// Fetches one address into *body.  HOST_ERROR with the reason when the transfer fails, ends
// short or the server answers with an error status.
int standardsUpdate_fetch(const std::string& url, std::string* body, std::string* errorText);

// Updates the disciplines of disciplinesDir from the address (only the one named when `only` is
// not empty).  *updatedOut counts the disciplines replaced.  Reports what it did.
int standardsUpdate_run(const std::string& baseUrl, const std::string& disciplinesDir, const std::string& only,
                        int* updatedOut);

// STANDARD UPDATE [DISCIPLINE]: administrators only.
void cmd_kestraline_standard_update(const std::string& unparsed);
