// Facts about the platform the host runs on, as calls: the operating-system login name of the
// process's user, the computer's name, the host's version and the name of the design-file
// format.  Nothing is kept between calls; each call asks the system again.
#pragma once

#include <string>

// The login name of the user the process runs as (the password database first, then $USER and
// $LOGNAME).  HOST_ERROR when none can be had.
int hostPlatform_loginName(std::string* name);
// The computer's host name.  HOST_ERROR when the system does not give one.
int hostPlatform_computerName(std::string* name);
// The host's version as text ("8.1.76"), from the project version it was built with.
std::string hostPlatform_versionText();
// The version as four numbers (major, minor, patch, build; missing ones are 0).
void hostPlatform_versionNumbers(int numbers[4]);
// The product name shown beside the version ("Kestraline").
std::string hostPlatform_productName();
// The name of the design-file format this host reads and writes ("Kestraline design file,
// format version 1").
std::string hostPlatform_designFormatName();
