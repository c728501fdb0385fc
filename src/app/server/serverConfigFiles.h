// The configuration files the application writes for the host:
//   - the client configuration file "$(KESTRALINE_CLIENT_DIR)Config/$(KESTRALINE_CURRENT_PLATFORM).cfg",
//     which tells the host where the client and server folders are, whether to look for updates
//     and which program version to run.  It is written whole, line by line with CR LF line ends,
//     always in the same layout, and replaces the old file only once it is complete;
//   - the host include file "$(_USTN_APPL)Kestraline.cfg", which makes the host read the
//     networked client settings of the server when the client is not configured yet.
// The module owns no state.
#pragma once

#include <cstdint>
#include <string>

// The client folder written when the default one is used.
constexpr const char* SERVERCONFIG_DEFAULT_CLIENT_DIR_TEXT = "$(APPDATA)/Norvane/Kestraline Client/";

// What the client configuration file records.
struct SERVERCONFIG_CLIENTFILE {
    std::string clientDir;         // the client folder, ending with a separator
    bool defaultClientDir = false; // write the default client folder instead of clientDir
    std::string serverDir;         // the server folder, ending with a separator
    bool checkServerUpdates = true;
    bool checkClientUpdates = true;
    std::string serverVersion;     // _KESTRALINE_SERVER_VERSION
    std::string clientVersion;     // _KESTRALINE_CLIENT_VERSION
    std::string versionBanner;     // the application's version banner, shown in the header
    std::string dateTime;          // when the file was written, as local date and time text
};

// The local date and time as text, for the header of the file.
std::string serverConfigFiles_localDateTime();

// The exact bytes of a client configuration file.  HOST_ERROR, with *error naming the value, when
// a value holds a line break (it would add lines of its own to the file).
int serverConfigFiles_clientConfigText(const SERVERCONFIG_CLIENTFILE& file, std::string* text,
                                       std::string* error);

// Writes the client configuration file: its folder is created when missing, and the old file is
// replaced only by a complete new one.  HOST_SUCCESS or HOST_ERROR with the reason in *error.
int serverConfigFiles_writeClientConfig(const std::string& path, const SERVERCONFIG_CLIENTFILE& file,
                                        std::string* error);

// Writes the client configuration file, then defines _KESTRALINE_CLIENT_VERSION at the host's
// User level and has the host process the new file at User level.
int serverConfigFiles_installClientConfig(const std::string& path,
                                          const SERVERCONFIG_CLIENTFILE& file, std::string* error);

// The client configuration file's path, expanded; HOST_ERROR when KESTRALINE_CLIENT_DIR or
// KESTRALINE_CURRENT_PLATFORM is not defined.
int serverConfigFiles_clientConfigPath(std::string* path);

// The networked client settings file of the server for a platform:
// SERVER_DIR + "Config/Networked_Workspace_Settings_for_" + platform + ".cfg".
std::string serverConfigFiles_networkedConfigPath(const std::string& serverDir,
                                                  const std::string& platform);

// Writes the host include file at appConfigFile so that the host reads networkedFile while
// KESTRALINE_SERVER_DIR is not defined.  Written only when networkedFile exists; otherwise a
// numbered warning is logged and the file is left as it was.  HOST_SUCCESS when written.
int serverConfigFiles_writeHostInclude(const std::string& appConfigFile,
                                       const std::string& networkedFile, uint32_t* stepCounter);
