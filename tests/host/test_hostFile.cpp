// Replacing files: whole new content or the old one, never a half-written file or a stray
// temporary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using kltest::readFile;
using kltest::TempDir;
using kltest::writeFile;

namespace {

// Counts every entry of a folder, files and subfolders alike, without descending; the tests use it
// to show that nothing was left beside the target.
size_t entries(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(HostFile, WritesNewFilesAndReplacesOldOnesKeepingTheirPermissions) {
    TempDir dir;
    const std::string path = dir.file("table.dict");
    std::string error;
    // The length 13 is passed so the embedded '\0' and the bytes after it are kept; a C-string
    // constructor would stop at the NUL and write only "first\n".
    ASSERT_EQ(hostFile_replace(path, std::string("first\n\0binary", 13), &error), HOST_SUCCESS) << error;
    EXPECT_EQ(readFile(path), std::string("first\n\0binary", 13));

    ::chmod(path.c_str(), 0640);
    // The 0640 set just before must survive, so a replacement carries the old file's permission
    // bits over to the new content.
    ASSERT_EQ(hostFile_replace(path, "second", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(readFile(path), "second");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // An empty content is a valid replacement, not a failure, and leaves a zero-byte file.
    ASSERT_EQ(hostFile_replace(path, "", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(entries(dir.path), 1u);  // no temporary left beside it
}

TEST(HostFile, AFailureNamesTheFileAndLeavesTheOldContent) {
    TempDir dir;
    std::string error;
    // No such folder.
    EXPECT_EQ(hostFile_replace(dir.file("missing/x.cfg"), "data", &error), HOST_ERROR);
    // rfind starting at 0 can only match at position 0, so this checks that the message begins
    // with the quoted file name; the reason after ": " is left free.
    EXPECT_EQ(error.rfind("cannot write '" + dir.file("missing/x.cfg") + "': ", 0), 0u) << error;
    // The target is a folder: it cannot be replaced by a file, and the temporary goes again.
    fs::create_directories(dir.file("folder/inner"));
    EXPECT_EQ(hostFile_replace(dir.file("folder"), "data", &error), HOST_ERROR);
    EXPECT_TRUE(fs::is_directory(dir.file("folder/inner")));
    // Only "folder" remains: the missing-folder attempt created nothing and the refused write
    // removed its temporary.
    EXPECT_EQ(entries(dir.path), 1u);
    // A stale temporary of this process's name is replaced, not appended to.
    writeFile(dir.file("kept.txt"), "old");
    // Writes junk under the exact temporary name that replace uses for this target in this
    // process.
    writeFile(hostFile_temporaryName(dir.file("kept.txt")), "stale stale stale");
    ASSERT_EQ(hostFile_replace(dir.file("kept.txt"), "new", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(readFile(dir.file("kept.txt")), "new");
    // The stale temporary is gone and the target holds only "new", so its old bytes were
    // overwritten, not kept in front.
    EXPECT_FALSE(fs::exists(hostFile_temporaryName(dir.file("kept.txt"))));
    EXPECT_EQ(hostFile_replace("", "x", &error), HOST_ERROR);
}

}  // namespace

namespace {

// A process id that runs no process: a child that has ended and been waited for.
long deadPid() {
    // The child leaves at once through _exit, and waitpid reaps it so its id no longer names a
    // running or zombie process.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int st = 0;
    ::waitpid(child, &st, 0);
    return child;
}

TEST(HostFile, ReadsWholeFilesWhateverTheirBytes) {
    TempDir dir;
    // 3 * 65536 + 17 = 196625 bytes, more than three 64 KiB blocks with a 17-byte tail, so a
    // block-wise read must join several blocks and keep the short last one.
    std::string big(3 * 65536 + 17, 'x');
    // i * 7 % 256 cycles through every byte value, NUL and 0xFF included, so any dropped or
    // translated byte shows.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 256);
    const std::string text = "caf\xC3\xA9 \xE2\x80\x94 line\r\nnext";
    writeFile(dir.file("big.bin"), big);
    writeFile(dir.file("text.cfg"), text);
    writeFile(dir.file("empty.cfg"), "");
    ::symlink(dir.file("text.cfg").c_str(), dir.file("link.cfg").c_str());
    for (const auto& [path, expected] : std::vector<std::pair<std::string, std::string>>{
             {dir.file("big.bin"), big}, {dir.file("text.cfg"), text}, {dir.file("empty.cfg"), ""},
             {dir.file("link.cfg"), text}}) {
        // bytes starts as "stale" so the check also proves the read replaces the output instead of
        // appending to it.
        std::string bytes = "stale", error;
        ASSERT_EQ(hostFile_read(path, &bytes, &error), HOST_SUCCESS) << path << ": " << error;
        EXPECT_EQ(bytes, expected) << path;
    }
}

TEST(HostFile, AReadRefusesWhatIsNotARegularFile) {
    TempDir dir;
    fs::create_directory(dir.file("folder.cfg"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.cfg").c_str(), 0600), 0);
    writeFile(dir.file("locked.cfg"), "secret");
    ::chmod(dir.file("locked.cfg").c_str(), 0);
    struct Case {
        std::string path, reason;
        int number;
    };
    std::vector<Case> cases = {
        {dir.file("missing.cfg"), "No such file or directory", ENOENT},
        {dir.file("folder.cfg"), "is a folder, not a file", EISDIR},
        // A pipe without a writer would hold a blocking reader for ever.
        {dir.file("pipe.cfg"), "is not a regular file", EINVAL},
        {"", "no file name given", ENOENT},
    };
    // Root ignores permission bits, so the unreadable-file case is only expected when not running
    // as root.
    if (::geteuid() != 0) cases.push_back({dir.file("locked.cfg"), "Permission denied", EACCES});
    for (const auto& c : cases) {
        // bytes must still hold "kept" after each failure, so a failed read leaves its output
        // untouched.
        std::string bytes = "kept", error;
        HostFileFailure failure;
        EXPECT_EQ(hostFile_read(c.path, &bytes, &error, &failure), HOST_ERROR) << c.path;
        EXPECT_EQ(error, "cannot read '" + c.path + "': " + c.reason);
        EXPECT_EQ(failure.reason, c.reason);
        EXPECT_EQ(failure.errorNumber, c.number) << c.path;
        EXPECT_EQ(bytes, "kept") << c.path;
    }
}


}  // namespace

TEST(HostFile, TheNextWriteSweepsTemporariesOfDeadWritersOnly) {
    TempDir dir;
    const std::string dead = std::to_string(deadPid());
    // The parent stays alive while the test runs, so its id marks temporaries of a live writer.
    const std::string live = std::to_string(::getppid());
    // Temporaries of the dead process: a leading dot, the file name, ".import-" or ".tmp-", the
    // id, and optionally a "-journal" or "-wal" suffix.
    const std::string debris[] = {".plan.kdgn.import-" + dead, ".plan.kdgn.import-" + dead + "-journal",
                                  ".Roads.dict.tmp-" + dead, ".Roads.dict.tmp-" + dead + "-wal"};
    // Must survive: temporaries of the live writer, ".tmp-" with no file name, a name without the
    // leading dot, an id with a non-digit, ".import-" with no id, and an ordinary file.
    const std::string kept[] = {".plan.kdgn.import-" + live, ".Roads.dict.tmp-" + live, ".tmp-" + dead,
                                "Roads.dict.tmp-" + dead,       ".notes.tmp-x" + dead,   ".keep.import-",
                                "plan.kdgn"};
    for (const auto& n : debris) writeFile(dir.file(n), "half");
    for (const auto& n : kept) writeFile(dir.file(n), "mine");
    // A temporary a day old is stale whoever wrote it.
    writeFile(dir.file(".old.cfg.tmp-" + live), "old");
    // 25 hours back puts the file past one day, so it is swept although its id belongs to a live
    // process.
    fs::last_write_time(dir.file(".old.cfg.tmp-" + live), fs::file_time_type::clock::now() - std::chrono::hours(25));

    std::string error;
    // Writing an unrelated file in the folder is what runs the sweep.
    ASSERT_EQ(hostFile_replace(dir.file("new.cfg"), "A = 1\n", &error), HOST_SUCCESS) << error;
    for (const auto& n : debris) EXPECT_FALSE(fs::exists(dir.file(n))) << n;
    EXPECT_FALSE(fs::exists(dir.file(".old.cfg.tmp-" + live)));
    for (const auto& n : kept) EXPECT_EQ(readFile(dir.file(n)), "mine") << n;
    // The write already removed everything stale, so a second sweep returns 0.
    EXPECT_EQ(hostFile_sweepStale(dir.path.string()), 0);
}

TEST(HostFile, OutputRuleRefusesExistingFilesAndFollowsLinks) {
    TempDir dir;
    writeFile(dir.file("real.kdgn"), "old");
    fs::create_symlink(dir.file("real.kdgn"), dir.file("link.kdgn"));
    fs::create_symlink(dir.file("nowhere.kdgn"), dir.file("dangling.kdgn"));
    fs::create_directories(dir.file("folder.kdgn"));
    struct Case {
        std::string path;
        bool force;
        std::string target;  // "" when refused
        std::string error;
    } cases[] = {
        {dir.file("new.kdgn"), false, dir.file("new.kdgn"), ""},
        {dir.file("real.kdgn"), false, "", "'" + dir.file("real.kdgn") + "' already exists; nothing was written"},
        {dir.file("real.kdgn"), true, dir.file("real.kdgn"), ""},
        {dir.file("link.kdgn"), false, "", "'" + dir.file("link.kdgn") + "' already exists; nothing was written"},
        {dir.file("link.kdgn"), true, fs::weakly_canonical(dir.file("real.kdgn")).string(), ""},
        {dir.file("dangling.kdgn"), false, "", "'" + dir.file("dangling.kdgn") + "' already exists; nothing was written"},
        {dir.file("dangling.kdgn"), true, fs::weakly_canonical(dir.file("nowhere.kdgn")).string(), ""},
        {dir.file("folder.kdgn"), true, "", "'" + dir.file("folder.kdgn") + "' is a folder, not a file"},
    };
    // Forced links resolve to their canonical destination, even a missing one for a dangling link;
    // unforced, any existing name, dangling link included, is refused; a folder is refused even
    // with force.
    for (const auto& c : cases) {
        std::string target, error;
        int rc = hostFile_prepareOutput(c.path, c.force, &target, &error);
        // A case expects success exactly when its error text is empty.
        EXPECT_EQ(rc == HOST_SUCCESS, c.error.empty()) << c.path << ": " << error;
        EXPECT_EQ(error, c.error) << c.path;
        if (c.error.empty()) {
            EXPECT_EQ(target, c.target) << c.path;
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("link.kdgn")));
    // Choosing the target writes nothing: the link is still a link and real.kdgn still holds
    // "old".
    EXPECT_EQ(readFile(dir.file("real.kdgn")), "old");
}
