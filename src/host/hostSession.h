// A host session: what the kestraline process does between parsing its options and exiting.
// It starts the host's state afresh (configuration, keyins, user interface, applications),
// processes the configuration files it is given, picks the responder that answers questions,
// loads the application with its argument vector, runs the command queue, queues the keyins it
// was given, and then either reads keyins at a prompt (interactive) or ends when the queue is
// empty (batch).  At the end every loaded application is unloaded.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

struct HostSessionOptions {
    bool interactive = true;               // false: non-graphical batch session
    std::string taskName = "KESTRALINE";   // the application to load
    std::vector<std::string> appArgs;      // passed through to the application unchanged
    std::string designFile;                // opened before the application loads ("" none)
    std::vector<std::string> keyins;       // queued after the load, in order
    std::string keyinsFile;                // one keyin a line, queued after `keyins`
    std::string answersFile;               // scripted answers ("" none)
    std::vector<std::pair<std::string, int>> cfgFiles;  // (file, level), processed in order
    std::string hostInstallDir;            // MSDIR; the folder of the executable
    std::string sessionLog;                // session log file ("" none)
    std::istream* input = nullptr;         // keyins at the prompt; std::cin when null
    std::ostream* output = nullptr;        // the prompt; std::cout when null
};

// Runs a session.  Returns the process exit status: 0 when the session ended normally, the
// application's own status when it ended the process, 2 when the host could not start (and
// *reason says why in one line).  Configuration warnings (refused locked definitions) go to the
// session log and the message centre.
int hostSession_run(const HostSessionOptions& options, std::string* reason);

// The interactive prompt text.
constexpr const char* HOST_SESSION_PROMPT = "kestraline> ";
