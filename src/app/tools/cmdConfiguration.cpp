/*
 * Implements the configuration keyins. EXPORT strips one pair of quotes from its filter and leaves
 * the rest to supportOptions. SHOW formats one variable's definition into an information box.
 * DEBUG proposes the host's configuration-listing command line, lets the user edit it and splits
 * it with cmdLaunch_splitArguments. It then runs the line with its output captured in a temporary
 * file and offers to queue an OPENFILE keyin for that file.
 */
#include "app/tools/cmdConfiguration.h"

#include <vector>

#include "app/ground/cmdSupport.h"
#include "app/ground/mainCommandTable.h"
#include "app/tools/cmdLaunch.h"
#include "app/tools/supportOptions.h"
#include "host/hostCfg.h"
#include "host/hostKeyinQueue.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"

namespace {


// An expansion failure yields "", so the command line and the temporary folder then get an empty
// prefix.
std::string expand(const std::string& text) {
    std::string out, error;
    if (hostCfg_expandExt(text, &out, &error, false) != HOST_SUCCESS) return "";
    return out;
}

}  // namespace

void cmd_kestraline_configuration_export(const std::string& unparsed) {
    // Trimmed first, so a quoted filter among blanks is still recognised, e.g. ' "_K*" ' becomes
    // _K*; a lone quote is left as it is.
    std::string filter = hostText_trimBlanks(unparsed);
    // A filter handed over by another command may come quoted.
    if (filter.size() >= 2 && filter.front() == '"' && filter.back() == '"') filter = filter.substr(1, filter.size() - 2);
    // The support tool asks for the file, writes it and opens it with its program.
    supportOptions_exportConfiguration(filter);
}

void cmd_kestraline_configuration_show(const std::string& unparsed) {
    const std::string name = hostText_trimBlanks(unparsed);
    HostCfgVariable v;
    // An empty name is reported like an undefined one, without a lookup.
    if (name.empty() || hostCfg_find(name, &v) != HOST_SUCCESS) {
        cmdSupport_message("configuration.undefined",
                           "WARNING: The configuration variable '" + name + "' is not defined.",
                           CmdSupportBox::Warning);
        return;
    }
    // E.g. "NAME [level] = $(X)a". The expansion is added only when it differs from the value, and
    // an expansion error replaces it.
    std::string text = v.name + " [" + hostCfg_levelName(v.level) + "] = " + v.value;
    if (!v.expandError.empty())
        text += "\n\nIt cannot be expanded: " + v.expandError;
    else if (v.expanded != v.value)
        text += "\n\nExpanded: " + v.expanded;
    if (!v.file.empty()) text += "\n\nDefined in '" + v.file + "', line " + std::to_string(v.line);
    cmdSupport_message("configuration.show", text, CmdSupportBox::Information);
}

std::string cmdConfiguration_debugCommandLine() {
    // Named first: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a temporary string.
    const std::string folder = expand("$(MSDIR)");
    // With MSDIR "/opt/ms/" this yields "/opt/ms/kestraline" in quotes followed by "cfg list"; the
    // quotes keep a folder with spaces as one word.
    return "\"" + folder + "kestraline\" cfg list";
}

void cmd_kestraline_configuration_debug(const std::string& unparsed) {
    (void)unparsed;
    std::string target;
    if (hostUi_textPromptExt("configuration.debugTarget", "MicroStation Launch Parameters",
                             "Please ensure that the path to MicroStation is correct below, and that the command "
                             "line arguments match the same ones you use to launch MicroStation from your desktop "
                             "or Start Menu shortcut.",
                             "Target:", cmdConfiguration_debugCommandLine(), &target) != HOST_SUCCESS)
        return;
    std::vector<std::string> argv;
    std::string why;
    // An edited line left blank gives no words and is rejected like an unclosed quote.
    if (cmdLaunch_splitArguments(target, &argv, &why) != HOST_SUCCESS || argv.empty()) {
        cmdSupport_message("configuration.debugBadTarget",
                           "WARNING: The launch parameters cannot be used:\n" + target +
                               (why.empty() ? std::string() : "\n\n" + why + "."),
                           CmdSupportBox::Warning);
        return;
    }
    std::string temp = expand("$(MS_TEMP)");
    // A separator is added only when missing; an undefined MS_TEMP leaves "msdebug.txt" relative
    // to the current directory.
    if (!temp.empty() && temp.back() != '/' && temp.back() != '\\') temp += '/';
    const std::string output = temp + "msdebug.txt";
    int exitStatus = 0;
    // A non-zero exit status still counts as a run; only a program that could not be started ends
    // the command here.
    if (hostShell_runToFile(argv, output, &exitStatus, &why) !=
        HOST_SUCCESS) {
        cmdSupport_message("configuration.debugFailed",
                           "WARNING: Couldn't start '" + argv[0] + "':\n" + why + ".", CmdSupportBox::Warning);
        return;
    }
    std::string question = "The configuration debug log has been written to:\n'" + output + "'";
    if (exitStatus != 0) question += "\n\nThe program reported errors (exit status " + std::to_string(exitStatus) + ")";
    question += ".\n\nDo you wish to open it now?";
    // The file is queued for opening only when the box returns true.
    if (cmdSupport_message("configuration.debugOpen", question, CmdSupportBox::OKCancel))
        hostKeyin_queueCommand(CMD_KESTRALINE_OPENFILE, "\"" + output + "\"", false);
}
