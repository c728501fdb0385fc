/*
 * Converts between colour-table files and HostColourTable. Read insists on exactly
 * HOST_COLOURFILE_BYTES and unpacks three bytes an entry. Write packs the table the same way and
 * hands the bytes to hostFile_replace, and attach chains read with hostSymb_setColourTable on the
 * model's design file.
 */
#include "host/hostColorFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/hostFile.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"

int hostColorFile_read(const std::string& path, HostColourTable& out, std::string* err) {
    std::ifstream f(path, std::ios::binary);
    std::error_code ec;
    // A directory can open as a stream, so it is refused here; whether the path exists picks the
    // message.
    if (!f || std::filesystem::is_directory(path, ec)) {
        if (err)
            *err = "cannot read colour table '" + path + "': " +
                   (std::filesystem::exists(path, ec) ? "it cannot be read" : "no such file");
        return HOST_ERROR;
    }
    // One byte more than a table, so that a longer file is told from a whole one.
    std::string bytes(HOST_COLOURFILE_BYTES + 1, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size_t got = static_cast<size_t>(f.gcount());
    if (f.bad()) {
        if (err) *err = "cannot read colour table '" + path + "': it cannot be read";
        return HOST_ERROR;
    }
    if (got != HOST_COLOURFILE_BYTES) {
        // A 700-byte file is reported as having 700 bytes; anything from 769 up, which the extra
        // byte detects, as "more than 768".
        std::string size = got > HOST_COLOURFILE_BYTES ? "more than 768" : std::to_string(got);
        if (err) *err = "'" + path + "' is not a colour table: it has " + size + " bytes, a colour table has 768";
        return HOST_ERROR;
    }
    // Entry i takes bytes 3i to 3i+2, so entry 1 is bytes 3-5; out is written only after the size
    // check, so a rejected file leaves it untouched.
    for (size_t i = 0; i < 256; ++i)
        out[i] = {static_cast<uint8_t>(bytes[3 * i]), static_cast<uint8_t>(bytes[3 * i + 1]), static_cast<uint8_t>(bytes[3 * i + 2])};
    return HOST_SUCCESS;
}

int hostColorFile_write(const std::string& path, const HostColourTable& table, std::string* err) {
    std::string bytes(HOST_COLOURFILE_BYTES, '\0');
    for (size_t i = 0; i < 256; ++i) {
        bytes[3 * i] = static_cast<char>(table[i].red);
        bytes[3 * i + 1] = static_cast<char>(table[i].green);
        bytes[3 * i + 2] = static_cast<char>(table[i].blue);
    }
    return hostFile_replace(path, bytes, err);
}

int hostColorFile_attach(HostModelRef* model, const std::string& path, std::string* err) {
    if (!model) {
        if (err) *err = "No design file is open";
        return HOST_ERROR;
    }
    HostColourTable table;
    if (hostColorFile_read(path, table, err) != HOST_SUCCESS) return HOST_ERROR;
    return hostSymb_setColourTable(hostModel_file(model), table, err);
}
