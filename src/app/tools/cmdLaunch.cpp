/*
 * Implements the keyins that open files or addresses and start programs. Each handler splits its
 * argument with cmdLaunch_splitArguments and stops with a warning on an unclosed quote or an empty
 * argument. It then either opens the first word with the desktop opener (OPENFILE, RUNFROMCACHE, a
 * lone address given to RUNEXTERNAL) or runs all the words as a program and its arguments.
 * RUNFROMCACHE first copies a local file into KESTRALINE_CACHE_DIR, LAUNCH requires an executable
 * regular file, and RUNSCRIPT accepts only a file inside _KESTRALINE_SCRIPTS_DIR.
 */
#include "app/tools/cmdLaunch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/ground/cmdSupport.h"
#include "host/hostCfg.h"
#include "host/hostPath.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"

namespace fs = std::filesystem;

namespace {

bool isUrl(const std::string& text) {
    size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

void warnMissingArgument(const char* what) {
    cmdSupport_message("launch.noArgument", std::string("WARNING: No ") + what + " was given.",
                       CmdSupportBox::Warning);
}

void warnMissingFile(const std::string& path) {
    cmdSupport_message("launch.missingFile",
                       "WARNING: Couldn't find the file:\n'" + path + "'.\n\nCheck that the file exists.",
                       CmdSupportBox::Warning);
}

// The host's reason names the program.
void warnNotStarted(const std::string& why) {
    cmdSupport_message("launch.failed", "WARNING: The program could not be started:\n" + why + ".",
                       CmdSupportBox::Warning);
}

// Opens a file or address and tells the user when that did not work.
void openTarget(const std::string& given) {
    // Addresses are kept as given and only file paths get forward slashes. An empty or missing
    // file is reported here, which also guarantees that target[0] below exists.
    std::string target = isUrl(given) ? given : hostPath_forwardSlashes(given);
    if (!isUrl(target) && !fs::exists(fs::path(target))) {
        warnMissingFile(target);
        return;
    }
    // A file name starting with '-' must reach the opener as a file, not as one of its options.
    if (target[0] == '-') target = "./" + target;
    std::string why;
    if (hostShell_open(target, &why) != HOST_SUCCESS)
        cmdSupport_message("launch.openFailed",
                           "WARNING: Couldn't open '" + target + "':\n" + why + ".",
                           CmdSupportBox::Warning);
}

// The first word of a keyin's argument (the file or program) and the words after it.
bool splitOrWarn(const std::string& unparsed, std::vector<std::string>* words, const char* what) {
    std::string why;
    if (cmdLaunch_splitArguments(unparsed, words, &why) != HOST_SUCCESS) {
        cmdSupport_message("launch.badArgument", "WARNING: " + why + ":\n" + unparsed,
                           CmdSupportBox::Warning);
        return false;
    }
    // On success at least one word is present, so every handler may read words[0].
    if (words->empty()) {
        warnMissingArgument(what);
        return false;
    }
    return true;
}

// A copy of the file in the cache folder, refreshed when the original changed; "" when no cache
// folder is configured or the copy could not be made (the original is then opened).
std::string cachedCopy(const fs::path& original) {
    std::string dir;
    // An unset or empty KESTRALINE_CACHE_DIR disables caching, and the caller opens the original.
    if (hostCfg_getVariable("KESTRALINE_CACHE_DIR", &dir, true) != HOST_SUCCESS || dir.empty()) return "";
    std::error_code ec;
    fs::path folder(hostPath_forwardSlashes(dir));
    fs::create_directories(folder, ec);
    if (ec) return "";
    fs::path copy = folder / original.filename();
    auto sourceTime = fs::last_write_time(original, ec);
    if (ec) return "";
    // The copy counts as current when its size and modification time equal the original's; any
    // error while comparing leads to a fresh copy.
    if (fs::exists(copy, ec) && fs::file_size(copy, ec) == fs::file_size(original, ec) && !ec &&
        fs::last_write_time(copy, ec) == sourceTime && !ec)
        return copy.string();
    // Copied under a temporary name and renamed, so a copy cut short is never opened.
    fs::path partial = copy;
    partial += ".part";
    if (!fs::copy_file(original, partial, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(partial, ec);
        return "";
    }
    // Giving the copy the original's time is what lets the comparison above match on the next
    // call.
    fs::last_write_time(partial, sourceTime, ec);
    fs::rename(partial, copy, ec);
    if (ec) {
        fs::remove(partial, ec);
        return "";
    }
    return copy.string();
}

}  // namespace

int cmdLaunch_splitArguments(const std::string& text, std::vector<std::string>* words,
                             std::string* error) {
    // Blanks and tabs separate words except inside double quotes, which are removed and join
    // adjacent text: a"b c"d yields the one word "ab cd", and "" yields an empty word. Empty input
    // gives no words and succeeds; an unclosed quote clears words and fails.
    words->clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string word;
        bool quoted = false;
        while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
            if (text[i] == '"')
                quoted = !quoted;
            else
                word += text[i];
            ++i;
        }
        if (quoted) {
            *error = "A quote is not closed";
            words->clear();
            return HOST_ERROR;
        }
        words->push_back(word);
    }
    return HOST_SUCCESS;
}

void cmd_kestraline_openfile(const std::string& unparsed) {
    std::vector<std::string> words;
    if (!splitOrWarn(unparsed, &words, "file to open")) return;
    // Only the first word is used; any further words are ignored.
    openTarget(words[0]);
}

void cmd_kestraline_runfromcache(const std::string& unparsed) {
    std::vector<std::string> words;
    if (!splitOrWarn(unparsed, &words, "file to open")) return;
    const std::string path = isUrl(words[0]) ? words[0] : hostPath_forwardSlashes(words[0]);
    // Addresses, folders and missing files skip the cache; openTarget then opens them or reports
    // the missing file.
    if (isUrl(path) || !fs::is_regular_file(fs::path(path))) {
        openTarget(path);
        return;
    }
    std::string copy = cachedCopy(fs::path(path));
    // A failed copy falls back to opening the original file.
    openTarget(copy.empty() ? path : copy);
}

void cmd_kestraline_runexternal(const std::string& unparsed) {
    std::vector<std::string> words;
    if (!splitOrWarn(unparsed, &words, "program to start")) return;
    // An address is not a program: the desktop opens it in its browser.
    if (words.size() == 1 && isUrl(words[0])) {
        openTarget(words[0]);
        return;
    }
    std::string why;
    // The first word is the program and the rest are its arguments, each passed as a separate
    // word.
    if (hostShell_run(words, false, nullptr, &why) != HOST_SUCCESS)
        warnNotStarted(why);
}

void cmd_kestraline_launch(const std::string& unparsed) {
    std::vector<std::string> words;
    if (!splitOrWarn(unparsed, &words, "program to launch")) return;
    words[0] = hostPath_forwardSlashes(words[0]);
    // The path checked is the program run: a bare name must not be looked up in PATH instead.
    if (words[0].find('/') == std::string::npos) words[0] = "./" + words[0];
    const std::string program = words[0];
    // stat checks the same path that will be run, so a folder or a missing name is reported as a
    // missing file.
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        warnMissingFile(program);
        return;
    }
    // A regular file this process may not execute is refused before the shell is asked.
    if (::access(program.c_str(), X_OK) != 0) {
        cmdSupport_message("launch.notProgram",
                           "WARNING: Couldn't launch '" + program + "':\nthe file is not a program that can be run.",
                           CmdSupportBox::Warning);
        return;
    }
    std::string why;
    if (hostShell_run(words, false, nullptr, &why) != HOST_SUCCESS) warnNotStarted(why);
}

void cmd_kestraline_runscript(const std::string& unparsed) {
    std::vector<std::string> words;
    if (!splitOrWarn(unparsed, &words, "script to run")) return;
    std::string dir;
    if (hostCfg_getVariable("_KESTRALINE_SCRIPTS_DIR", &dir, true) != HOST_SUCCESS || dir.empty()) {
        cmdSupport_message("launch.noScriptsDir",
                           "WARNING: Couldn't find workspace configuration variable: '_KESTRALINE_SCRIPTS_DIR'.\n\n"
                           "Please set this variable to the folder that holds the Kestraline scripts.",
                           CmdSupportBox::Warning);
        return;
    }
    // The name comes from the keyin: it may only name a file inside the scripts folder.
    std::error_code ec;
    // Both paths go through weakly_canonical, so ".." and links in existing parts are resolved
    // before the containment test. Any error leaves script empty and the test false.
    fs::path folder = fs::weakly_canonical(fs::path(hostPath_forwardSlashes(dir)), ec);
    fs::path name(hostPath_forwardSlashes(words[0]));
    fs::path script = ec ? fs::path() : fs::weakly_canonical(folder / name, ec);
    std::string base = folder.string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    base += '/';
    const std::string scriptText = script.string();
    // The resolved script must start with that prefix and be longer, which refuses the folder
    // itself. E.g. with folder "/s", "../x.sh" resolves to "/x.sh" and is rejected, while
    // "sub/x.sh" gives "/s/sub/x.sh".
    bool inside = !ec && !name.is_absolute() && scriptText.size() > base.size() &&
                  scriptText.compare(0, base.size(), base) == 0;
    if (!inside) {
        cmdSupport_message("launch.scriptOutside",
                           "WARNING: The script '" + words[0] + "' is not inside the scripts folder:\n'" + dir + "'.",
                           CmdSupportBox::Warning);
        return;
    }
    if (!fs::is_regular_file(script, ec)) {
        warnMissingFile(script.string());
        return;
    }
    // The resolved path replaces the given name, so the program run is the file that passed the
    // checks.
    words[0] = script.string();
    std::string why;
    if (hostShell_run(words, false, nullptr, &why) != HOST_SUCCESS) warnNotStarted(why);
}
