// Resource files: an application opens its own resource file once at load and keeps the handle
// for its whole life.  The host checks that the file exists and can be opened in the mode asked
// for (read-write, else the caller retries read-only) and hands out a small positive handle.
#pragma once

#include <string>

// Opens the file; *handle receives a positive handle.  On failure returns HOST_ERROR and
// *errorCode the system's error number (what the caller logs).
int hostRsc_openFile(const std::string& path, bool readWrite, int* handle, int* errorCode);
int hostRsc_closeFile(int handle);
// The path and mode of an open handle ("" / false for an unknown handle).
std::string hostRsc_path(int handle);
bool hostRsc_isReadWrite(int handle);
void hostRsc_closeAll();
