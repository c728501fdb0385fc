// Files that hold secrets for a user to take elsewhere (exported user lists with password hashes):
// a new one is made readable by its owner alone before anything is written into it.  The folder is
// the user's choice and is left as it is; an existing file keeps the permissions its owner gave it.
#pragma once

#include <string>

// Creates `path` empty with mode 0600 when it does not exist, so that hostFile_replace, which keeps
// a file's permissions, writes it private.  HOST_SUCCESS when it exists already.  HOST_ERROR with
// *error naming the path when it cannot be created.
int hostFileSecret_createPrivate(const std::string& path, std::string* error = nullptr);
