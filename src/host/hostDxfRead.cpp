#include "host/hostDxfRead.h"

#include "host/hostError.h"

// Placeholder until the reader lands: refuses every file with its path.
int hostDxfRead_into(const std::string& path, HostDgnFile*, HostDxfReadReport*, std::string* err) {
    return hostError_fail(err, path + ": DXF drawings cannot be read by this build");
}
