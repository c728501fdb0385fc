// Replacing files: whole new content or the old one, never a half-written file or a stray
// temporary.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using kltest::readFile;
using kltest::TempDir;
using kltest::writeFile;

namespace {

size_t entries(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(HostFile, WritesNewFilesAndReplacesOldOnesKeepingTheirPermissions) {
    TempDir dir;
    const std::string path = dir.file("table.dict");
    std::string error;
    ASSERT_EQ(hostFile_replace(path, std::string("first\n\0binary", 13), &error), HOST_SUCCESS) << error;
    EXPECT_EQ(readFile(path), std::string("first\n\0binary", 13));

    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(hostFile_replace(path, "second", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(readFile(path), "second");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(hostFile_replace(path, "", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(entries(dir.path), 1u);  // no temporary left beside it
}

TEST(HostFile, AFailureNamesTheFileAndLeavesTheOldContent) {
    TempDir dir;
    std::string error;
    // No such folder.
    EXPECT_EQ(hostFile_replace(dir.file("missing/x.cfg"), "data", &error), HOST_ERROR);
    EXPECT_EQ(error.rfind("cannot write '" + dir.file("missing/x.cfg") + "': ", 0), 0u) << error;
    // The target is a folder: it cannot be replaced by a file, and the temporary goes again.
    fs::create_directories(dir.file("folder/inner"));
    EXPECT_EQ(hostFile_replace(dir.file("folder"), "data", &error), HOST_ERROR);
    EXPECT_TRUE(fs::is_directory(dir.file("folder/inner")));
    EXPECT_EQ(entries(dir.path), 1u);
    // A stale temporary of this process's name is replaced, not appended to.
    writeFile(dir.file("kept.txt"), "old");
    writeFile(hostFile_temporaryName(dir.file("kept.txt")), "stale stale stale");
    ASSERT_EQ(hostFile_replace(dir.file("kept.txt"), "new", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(readFile(dir.file("kept.txt")), "new");
    EXPECT_FALSE(fs::exists(hostFile_temporaryName(dir.file("kept.txt"))));
    EXPECT_EQ(hostFile_replace("", "x", &error), HOST_ERROR);
}

}  // namespace
