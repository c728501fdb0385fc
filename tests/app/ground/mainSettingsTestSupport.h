// Shared set-up of the settings and configuration tests: a fresh host configuration and user
// interface, a general log in a scratch folder, and gSettings at its built-in defaults.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "host/hostCfg.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

struct SettingsTest : ::testing::Test {
    kltest::TempDir dir;

    std::string logPath;
    size_t logMark = 0;

    void SetUp() override {
        hostMsg_setTerminal(false);
        hostCfg_reset();
        hostUi_reset();
        comLog_reset();
        logPath = dir.file("General.log");
        define("KESTRALINE_LOG_FILE", logPath);
        ASSERT_EQ(comLog_begin("Settings test", COMLOG_LEVEL_ALWAYS), HOST_SUCCESS);
        hostCfg_reset();
        clearReports();
        comConfig_freeVariables(&gSettings);
        mainSettings_applyDefaults(&gSettings, "/opt/kestraline/Kestraline.ma");
    }
    void TearDown() override {
        comConfig_freeVariables(&gSettings);
        comLog_reset();
        errorMsg_closeLog();
        hostCfg_reset();
        hostUi_reset();
    }

    static void define(const std::string& name, const std::string& value,
                       int level = HOSTCFG_LEVEL_APPLICATION) {
        std::string error;
        ASSERT_EQ(hostCfg_defineExt(name, value, level, &error), HOST_SUCCESS) << name << ": " << error;
    }

    // Forgets the messages shown and the log lines written so far.
    void clearReports() {
        hostUi_reset();
        logMark = kltest::readFile(logPath).size();
    }

    // The messages shown to the user, in order.
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const HostUiRecord& r : hostUi_history())
            if (r.type == HostUiRequestType::MessageBox) out.push_back(r.text);
        return out;
    }
    // The log lines written at level 0 since the last clearReports, without their time stamps.
    std::vector<std::string> logLines() const {
        std::string log = kltest::readFile(logPath).substr(logMark);
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < log.size()) {
            size_t end = log.find('\n', pos);
            if (end == std::string::npos) end = log.size();
            std::string line = log.substr(pos, end - pos);
            pos = end + 1;
            size_t mark = line.find("> ");
            if (mark != std::string::npos) out.push_back(line.substr(mark + 2));
        }
        return out;
    }
};
