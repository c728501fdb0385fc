// Moving all users to a newer version installed on the server.  When an administrator logs in,
// the newest version folder beside the server program folder is compared with the version in
// force (_KESTRALINE_SERVER_VERSION); a newer one is offered (or taken at once when the
// installer asked for it in "MicroStation.INI" beside the administrator configuration: section
// "Installer", key "AutoPatchServer" starting with 1).  Upgrading sets _KESTRALINE_SERVER_VERSION
// in the server's version file, in this workstation's client configuration file and in the
// external configuration file when one is named; when a configuration level that overrides the
// application's has locked the variable, the file of that level is updated too, or opened for
// the administrator to edit.
//
// The module owns the last server upgrade seen by the check (the version in force and the newest
// one, kept for the upgrade command it queues).  Every line goes to the startup log through
// serverNotice.
#pragma once

#include <string>

// The keyin handler: upgrades to the newest version on the server.  With the argument "1" (the
// administrator already accepted the offer of the check) it does not ask first, and moves to the
// version that was offered.
void cmd_kestraline_settings_upgradeserverversion(const std::string& unparsed);

// The last upgrade the check found: the version in force and the newest (each up to 63
// characters); false when the check has found none.
bool serverConfigUpgrade_lastSeen(std::string* current, std::string* newest);
void serverConfigUpgrade_reset();

// The administrator configuration file (_KESTRALINE_CONFIG_FILE, by default
// "$(KESTRALINE_SERVER_DIR)Config/Global Configuration.cfg"), expanded; "" when unknown.
std::string serverConfigUpgrade_adminConfigFile();
// The server's version file "Version.cfg" beside it; "" when unknown.
std::string serverConfigUpgrade_versionFile();
// Whether the installer asked for automatic upgrades ("MicroStation.INI" in the folder of the
// administrator configuration file; a missing or unreadable file means no).
bool serverConfigUpgrade_autoPatchServer(const std::string& adminConfigFile);

// The configuration file that holds the definition of a variable at a level: for the Project
// level the file named by _USTN_PROJECTCFG, for Site "$(_USTN_SITE)standards.cfg" or else the
// first "$(_USTN_SITE)*.cfg" that defines it, for User the file named by _USTN_USERCFG; when that
// file does not define the variable, the file that defined it last (when it came from a file).
// HOST_ERROR for other levels or when no file is known.
int serverConfigUpgrade_levelFile(const std::string& variable, int level, std::string* file);

// The administrator's check at login: true when an upgrade was started (done at once, or queued
// as the upgrade command CMD_KESTRALINE_SETTINGS_UPGRADESERVERVERSION with the argument "1").
bool serverConfig_checkForNewerServerVersions();

// Sets the server version in force to newVersion in the version file, the client configuration
// file and the external configuration file, and in the file of a level that has locked it.
// interactive: failures ask to try again and a locked level asks what to do; otherwise failures
// are only logged and a locked level's file is updated without asking.  notifyRestart: tell the
// user that the program must be restarted.  Nothing is done when a version is missing or both
// are the same.  HOST_SUCCESS when the version file now holds the new version.
int serverConfig_upgradeServerVersion(const std::string& currentVersion,
                                      const std::string& newVersion, bool interactive,
                                      bool notifyRestart);
