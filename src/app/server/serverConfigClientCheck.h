// Whether this workstation's client is configured, and configuring it.  A configured client has
// both folder variables (KESTRALINE_CLIENT_DIR, KESTRALINE_SERVER_DIR) and its program folder
// (KESTRALINE_CLIENT_BIN_PATH) defined, normally by the client configuration file
// "CLIENT/Config/PLATFORM.cfg".  When they are not, the user is asked to configure the client
// now; the configuration writes that file (serverConfigFiles) and the host must be restarted for
// it to take effect.
//
// The module owns no state (the client-update permission chosen here is kept by serverSetup).
#pragma once

#include <cstdint>
#include <string>

#include "app/server/serverConfig.h"

// Result of serverConfig_checkForClientInstall when the client configuration was written.
constexpr int SERVERCONFIG_CLIENT_WRITTEN = 1;

// Configures the client: with quiet, from the known server folder and the variables in force,
// without a form; otherwise a form asks for the folders and the update options.  Writes the
// client configuration file and has the host read it.  1 when written, HOST_ERROR when cancelled
// or when the configuration cannot be written (the user is told why).
int serverConfigClientCheck_configureClient(const std::string& knownServerDir, bool quiet,
                                 uint32_t* stepCounter);

// The server's current version for a new client: _KESTRALINE_SERVER_VERSION when defined, else
// the version the server's version file ("SERVER/Config/Version.cfg") sets, else the highest
// version folder of "SERVER/bin/PLATFORM/".  HOST_ERROR when none is found.
int serverConfigClientCheck_findServerVersion(const std::string& serverDir, const std::string& platform,
                                   std::string* version);

// The version a server folder itself holds, whatever the variables in force say: the one its
// version file sets, else its highest version folder of "SERVER/bin/PLATFORM/".  HOST_ERROR when
// neither is there (the folder is no Kestraline server).
int serverConfigClientCheck_versionInFolder(const std::string& serverDir, const std::string& platform,
                                            std::string* version);

// The check of the load: 0 when the client is configured, 1 when the client configuration was
// written now (the host must be restarted), HOST_ERROR when the user declined to configure it or
// it could not be written.  Numbered lines use *stepCounter when given.
int serverConfig_checkForClientInstall(uint32_t* stepCounter);
