// The SETTINGS keyins: showing this workstation's client and server folders and changing them
// through the terminal form of the client configuration.  A changed folder is checked before
// anything is stored: the client folder must exist, and the server folder must exist and be a
// Kestraline server installation (its version file or a version folder of its program files).  A
// refused change says why and leaves the client configuration file as it was; an accepted one
// rewrites that file whole (serverConfigFiles: the old file or the whole new one, never half) and
// has the host read it.  The keyins also show the client configuration file, open it in the
// editor, and bring the client's program files up to the server's version.
//
// Every keyin here needs the Configure right (held by everyone before login, so that a client can
// be configured first).  The module owns no state.
#pragma once

#include <string>
#include <vector>

// The client settings in force.
struct SERVERCLIENTSETTINGS {
    std::string platform;    // KESTRALINE_CURRENT_PLATFORM; "" when not defined
    std::string clientDir;   // expanded, ending with '/'; "" when not defined
    std::string serverDir;   // expanded, ending with '/'; "" when not defined
    bool checkServerUpdates = true;
    bool checkClientUpdates = true;
    std::string serverVersion;  // _KESTRALINE_SERVER_VERSION; "" when not defined
    std::string clientVersion;  // _KESTRALINE_CLIENT_VERSION; "" when not defined
    std::string configFile;     // the client configuration file; "" when unknown
};

// Which folders a settings form offers.
enum class ServerClientSettingsForm {
    Both,    // both folders and the two update options
    Client,  // the client folder alone
    Server   // the server folder alone
};

// Reads the settings in force from the configuration variables.
SERVERCLIENTSETTINGS serverClientSettings_read();

// The settings as "Name: value" lines, for showing (what is not defined shows "(not defined)").
// serverOnly: only the server folder and version.
std::vector<std::string> serverClientSettings_lines(const SERVERCLIENTSETTINGS& settings, bool serverOnly);

// Checks a folder typed for the client or for the server.  HOST_SUCCESS, with *version set to the
// server folder's own version for a server; HOST_ERROR with the message for the user in *problem.
int serverClientSettings_checkClientFolder(const std::string& folder, std::string* problem);
int serverClientSettings_checkServerFolder(const std::string& folder, const std::string& platform,
                                           std::string* version, std::string* problem);

// Shows the form (id formId) prefilled with the settings in force, checks the answer and, when
// something changed, writes the client configuration file.  HOST_SUCCESS when it was written or
// nothing changed (or the form was cancelled); HOST_ERROR when the change was refused or could
// not be written (the user is told why, and nothing stored changed).
int serverClientSettings_change(ServerClientSettingsForm which, const std::string& formId);

// The keyin handlers.
void cmd_kestraline_settings_client(const std::string& unparsed);
void cmd_kestraline_settings_server(const std::string& unparsed);
void cmd_kestraline_settings_browseclient(const std::string& unparsed);
void cmd_kestraline_settings_browseserver(const std::string& unparsed);
void cmd_kestraline_settings_clientcfg(const std::string& unparsed);
void cmd_kestraline_settings_edit_client(const std::string& unparsed);
void cmd_kestraline_settings_upgradeclientversion(const std::string& unparsed);
