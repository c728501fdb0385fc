// Replacing a file safely: the new content is written under a hidden temporary name in the
// target's folder, flushed to the disk and renamed over the target, so the target is always
// either its old content or the whole new one, never half-written.  Every writer of the system's
// files (dictionaries, settings, configuration, File DSNs, exported lists) goes through here.
//
// Nothing is kept between calls.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to path as described above.  An existing target keeps its permissions; the
// folder must exist.  HOST_ERROR with *error ("cannot write 'PATH': reason") when the file cannot
// be written or replaced; the temporary file is removed and the target left as it was.  A
// symbolic link stays: the file it points to is replaced.
int hostFile_replace(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The temporary name used for path: ".NAME.tmp-PID" in the same folder.
std::string hostFile_temporaryName(const std::string& path);
