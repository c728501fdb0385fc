/*
 * Keeps a process-wide table that maps handles to open file descriptors. hostRsc_openFile fills
 * it, hostRsc_closeFile and hostRsc_closeAll empty it, and the path and mode lookups read it.
 * Handles count up from 1 and are not reused after closing.
 */
#include "host/hostRsc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "host/hostStatus.h"

namespace {

struct OpenResource {
    int fd;
    std::string path;
    bool readWrite;
};

std::map<int, OpenResource>& openFiles() {
    static std::map<int, OpenResource> files;
    return files;
}

int nextHandle = 1;

}  // namespace

int hostRsc_openFile(const std::string& path, bool readWrite, int* handle, int* errorCode) {
    // O_CLOEXEC keeps the descriptor from passing to programs started through exec.
    int fd = ::open(path.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        if (errorCode) *errorCode = errno;
        return HOST_ERROR;
    }
    // A failed open uses up no handle number.
    int h = nextHandle++;
    openFiles()[h] = OpenResource{fd, path, readWrite};
    if (handle) *handle = h;
    if (errorCode) *errorCode = 0;
    return HOST_SUCCESS;
}

int hostRsc_closeFile(int handle) {
    auto it = openFiles().find(handle);
    if (it == openFiles().end()) return HOST_ERROR;
    ::close(it->second.fd);
    openFiles().erase(it);
    return HOST_SUCCESS;
}

std::string hostRsc_path(int handle) {
    auto it = openFiles().find(handle);
    return it == openFiles().end() ? "" : it->second.path;
}

bool hostRsc_isReadWrite(int handle) {
    auto it = openFiles().find(handle);
    return it != openFiles().end() && it->second.readWrite;
}

void hostRsc_closeAll() {
    for (auto& [h, r] : openFiles()) ::close(r.fd);
    openFiles().clear();
}
