/*
 * Creates a file empty at mode 0600 only when none exists. An existing file, reported as EEXIST,
 * is left untouched and counts as success.
 */
#include "host/hostFileSecret.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/hostError.h"
#include "host/hostStatus.h"

int hostFileSecret_createPrivate(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return HOST_SUCCESS;
    }
    if (errno == EEXIST) return HOST_SUCCESS;
    return hostError_fail(error, "cannot create '" + path + "': " + std::strerror(errno));
}
