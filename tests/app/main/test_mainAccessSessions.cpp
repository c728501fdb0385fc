// Who may do what, through real sessions of the example workstation: for each right, actions that
// need it are tried with nobody logged in, by a user who has every right but that one (and not
// Administrator, which holds them all), and by a user who has every right.  The first two are refused with the privilege message naming the
// right, and the design file keeps every byte; the third is not refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/users/usersFile.h"
#include "app/users/usersWrite.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";
constexpr uint32_t kEveryRight = 0xFFFFFFFFu & ~USERS_RIGHT_GROUP & ~USERS_RIGHT_BIND_STANDARD & ~USERS_RIGHT_BIND_DISCIPLINE;

USERS_PROFILE userWith(const std::string& login, uint32_t rights) {
    USERS_PROFILE p;
    std::memset(&p, 0, sizeof p);
    std::strncpy(p.loginName, login.c_str(), sizeof p.loginName - 1);
    std::strncpy(p.fullName, ("User " + login).c_str(), sizeof p.fullName - 1);
    p.passwordLength = 6;
    p.passwordHash = p.passwordHashCopy = usersFile_hashText("pa55wd");
    p.rights = usersFile_alignRights(rights);
    return p;
}

// The example workstation over a copy of the example server: automatic login off, no scan period,
// and a user file of the users the cases log in as.
struct Workstation {
    kltest::TempDir dir;
    std::string root = dir.file("examples") + "/";
    std::string client = dir.file("client") + "/";
    Workstation(const std::vector<USERS_PROFILE>& users) {
        fs::create_directories(client);
        fs::create_directories(root);
        fs::copy(kExamples + "server", root + "server", fs::copy_options::recursive);
        const std::string cfgPath = root + "server/Config/Global Configuration.cfg";
        std::string cfg = kltest::readFile(cfgPath);
        cfg = std::regex_replace(cfg, std::regex("\n_KESTRALINE_SCANPERIOD_[A-Z]+ *=[^\n]*"), "");
        cfg = std::regex_replace(cfg, std::regex("_KESTRALINE_AUTOLOGIN_DEFAULTVALUE = 1"),
                                 "_KESTRALINE_AUTOLOGIN_DEFAULTVALUE = 0");
        kltest::writeFile(cfgPath, cfg);
        std::string error;
        EXPECT_EQ(usersWrite_writeUserFile(root + "server/Users/Kestraline.pwl", users, &error), HOST_SUCCESS) << error;
    }
    // A session on a fresh copy of the example sketch: logs in as `login` (none: nobody logs in),
    // then types the keyins.  The design file's bytes before and after, and the session log.
    struct Outcome {
        kltest::RunResult run;
        std::string before, after, log;
    };
    Outcome session(const std::string& login, const std::vector<std::string>& keyins) {
        const std::string design = dir.file("sketch-" + login + ".kdgn");
        fs::remove(design);
        kltest::RunResult imported = kltest::runKestraline({"dgn", "import", kExamples + "designs/conform-demo.json", design});
        EXPECT_EQ(imported.status, 0) << imported.err;
        const std::string log = dir.file("session-" + login + ".log");
        fs::remove(log);
        kltest::writeFile(dir.file("answers.txt"), "*logged into discipline* => OK\n"
                                                   "login => user=" + login + "; password=pa55wd; standard=Highways; "
                                                   "discipline=Roads\n");
        std::string typed;
        if (!login.empty()) typed += "kestraline database connect\n";
        for (const std::string& k : keyins) typed += k + "\n";
        typed += "exit\n";
        Outcome o;
        o.before = kltest::readFile(design);
        o.run = kltest::runKestraline({"--cfg", kExamples + "client/Config/Kestraline.cfg", "--level", "Application",
                                       "--answers", dir.file("answers.txt"), "--log", log, design},
                                      typed, {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + client});
        o.after = kltest::readFile(design);
        o.log = kltest::readFile(log);
        return o;
    }
};

std::string refusalOf(const std::string& right) {
    return "You do not currently have the required '" + right + "' privilege";
}

}  // namespace

TEST(AccessSessions, EachRightIsAskedInARealSession) {
    struct Case {
        const char* what;
        std::vector<std::string> keyins;
        uint32_t right;
        const char* name;   // the right the refusal names
        bool changesFile;   // the action, when allowed, changes the design file
    };
    const Case cases[] = {
        {"conform start and delete", {"kestraline conform start", "kestraline conform delete"}, USERS_RIGHT_CONFORM,
         "Conform", true},
        {"conform add", {"kestraline conform start", "kestraline conform add"}, USERS_RIGHT_CONFORM, "Conform", false},
        {"the drafting menu", {"kestraline draftmenu"}, USERS_RIGHT_DRAFT, "Draft", false},
        {"branding a file", {"kestraline batch process brand Roads"}, USERS_RIGHT_BRAND_NEW_FILE, "Brand New File", false},
        {"deleting a report", {"kestraline report delete Weekly"}, USERS_RIGHT_REPORTS, "Delete Reports", false},
        {"signing", {"kestraline watermark sign"}, USERS_RIGHT_SIGN, "Sign", false},
        {"certifying", {"kestraline watermark certify silent"}, USERS_RIGHT_CERTIFY, "Certify", false},
    };
    std::vector<USERS_PROFILE> users = {userWith("everything", kEveryRight)};
    for (size_t i = 0; i < std::size(cases); ++i)
        users.push_back(userWith("without" + std::to_string(i), kEveryRight & ~USERS_RIGHT_ADMINISTRATOR & ~cases[i].right));
    Workstation w(users);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Nobody logged in: refused, nothing changed.  (Branding is asked inside the batch
        // processor, which nobody may open before a login: the general form.)
        Workstation::Outcome nobody = w.session("", c.keyins);
        EXPECT_NE(nobody.log.find("You do not currently have the required"), std::string::npos) << nobody.log;
        EXPECT_TRUE(nobody.after == nobody.before);
        // Without the right: refused by name, nothing changed.
        Workstation::Outcome without = w.session("without" + std::to_string(i), c.keyins);
        EXPECT_NE(without.log.find("logged into discipline: 'Roads'"), std::string::npos) << without.log;
        EXPECT_NE(without.log.find(refusalOf(c.name)), std::string::npos) << without.log;
        EXPECT_TRUE(without.after == without.before);
        // With every right: not refused.
        Workstation::Outcome with = w.session("everything", c.keyins);
        EXPECT_EQ(with.log.find("You do not currently have the required"), std::string::npos) << with.log;
        if (c.changesFile) {
            EXPECT_FALSE(with.after == with.before);
        }
    }
}
