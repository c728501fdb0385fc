// A workstation and a server folder for the client installation and update tests: a fresh
// configuration session whose host folder, user data folder, client folder and server folder all
// live in a scratch folder, the server folder copied from tests/data/update/server, and boxes
// answered from an answers file written by the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/server/serverNotice.h"
#include "app/server/serverSetup.h"
#include "host/hostCfg.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testHost.h"
#include "support/testSupport.h"

class ServerFixture : public ::testing::Test {
protected:
    kltest::TempDir dir;
    std::string root;       // the scratch folder, ending with '/'
    std::string serverDir;  // ROOT/server/
    std::string clientDir;  // ROOT/client/

    void SetUp() override {
        root = dir.path.string() + "/";
        serverDir = root + "server/";
        clientDir = root + "client/";
        std::filesystem::copy(kltest::dataPath("update/server"), root + "server",
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(clientDir);
        hostUi_reset();
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_clearQueue();
        hostShell_reset();
        // Nothing is really opened: the opener is a program that does nothing.
        hostShell_setOpener({"true"});
        comLog_reset();
        errorMsg_closeLog();
        ASSERT_EQ(hostCfg_initSession(root + "host/"), HOST_SUCCESS);
        // The user's data folder and the logs stay inside the scratch folder.
        hostCfg_define("APPDATA", root + "appdata", HOSTCFG_LEVEL_PREDEFINED);
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", root + "logs/", HOSTCFG_LEVEL_USER);
        hostCfg_define("KESTRALINE_LOG_FILE", root + "logs/General.log", HOSTCFG_LEVEL_USER);
        hostCfg_define("KESTRALINE_CURRENT_PLATFORM", "x64", HOSTCFG_LEVEL_APPLICATION);
        serverNotice_reset();
        serverSetup_setClientUpdatePermission(true);
        answer("");
    }

    void TearDown() override {
        comLog_reset();
        errorMsg_closeLog();
        kltest::resetHost();
        hostKeyin_clearQueue();
    }

    // Loads the answers to the boxes of the test (one "PATTERN => ANSWER" a line).
    void answer(const std::string& lines) {
        kltest::writeFile(root + "answers.txt", lines);
        std::string error;
        ASSERT_EQ(hostUi_loadAnswers(root + "answers.txt", &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }

    // The support log's level (0 unless a test sets it), also when the log is opened again.
    static void logLevel(int level) {
        define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", std::to_string(level));
        comLog_setLevel(level);
    }

    static void define(const std::string& name, const std::string& value) {
        ASSERT_EQ(hostCfg_define(name, value, HOSTCFG_LEVEL_USER), HOST_SUCCESS) << name;
    }

    // A workstation configured for the server: folders, program folders and versions.
    void configure(const std::string& serverVersion, const std::string& clientVersion) {
        define("KESTRALINE_SERVER_DIR", serverDir);
        define("KESTRALINE_CLIENT_DIR", clientDir);
        define("_KESTRALINE_SERVER_VERSION", serverVersion);
        define("_KESTRALINE_CLIENT_VERSION", clientVersion);
        define("KESTRALINE_SERVER_BIN_PATH", "$(KESTRALINE_SERVER_DIR)bin/x64/$(_KESTRALINE_SERVER_VERSION)/");
        define("KESTRALINE_CLIENT_BIN_PATH", "$(KESTRALINE_CLIENT_DIR)bin/x64/$(_KESTRALINE_CLIENT_VERSION)/");
    }

    std::string clientConfigFile() const { return clientDir + "Config/x64.cfg"; }

    void writeClientConfig(const std::string& clientVersion) {
        std::filesystem::create_directories(clientDir + "Config");
        kltest::writeFile(clientConfigFile(),
                          "# client\r\nKESTRALINE_SERVER_DIR = " + serverDir +
                              "\r\n_KESTRALINE_CLIENT_VERSION = " + clientVersion +
                              "  # the program folder\r\nKESTRALINE_CHECK_SERVER_UPDATES = 1\r\n");
    }

    static bool exists(const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(path, ec);
    }

    static std::vector<std::string> lines() { return serverNotice_history(); }

    static bool logged(const std::string& line) {
        const auto& h = serverNotice_history();
        return std::find(h.begin(), h.end(), line) != h.end();
    }

    // The entries of a folder, sorted (hidden staging folders included).
    static std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The boxes shown, by id.
    static std::vector<std::string> boxesShown() {
        std::vector<std::string> ids;
        for (const auto& r : hostUi_history()) ids.push_back(r.id);
        return ids;
    }
};
