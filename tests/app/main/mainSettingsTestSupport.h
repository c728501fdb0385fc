// Shared set-up of the settings and configuration tests: a fresh host configuration, user
// interface and report history, gSettings at its built-in defaults, and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/comConfig.h"
#include "app/main/mainNotice.h"
#include "app/main/mainSettings.h"
#include "host/hostCfg.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

struct SettingsTest : ::testing::Test {
    kltest::TempDir dir;

    void SetUp() override {
        hostMsg_setTerminal(false);
        hostCfg_reset();
        hostUi_reset();
        mainNotice_reset();
        comConfig_freeVariables(&gSettings);
        mainSettings_applyDefaults(&gSettings, "/opt/kestraline/Kestraline.ma");
    }
    void TearDown() override {
        comConfig_freeVariables(&gSettings);
        hostCfg_reset();
        hostUi_reset();
        mainNotice_reset();
    }

    static void define(const std::string& name, const std::string& value,
                       int level = HOSTCFG_LEVEL_APPLICATION) {
        std::string error;
        ASSERT_EQ(hostCfg_defineExt(name, value, level, &error), HOST_SUCCESS) << name << ": " << error;
    }

    // The messages shown to the user, in order.
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const std::string& line : mainNotice_history())
            if (line.rfind("MESSAGE: ", 0) == 0) out.push_back(line.substr(9));
        return out;
    }
    // The log lines written, in order.
    static std::vector<std::string> logLines() {
        std::vector<std::string> out;
        for (const std::string& line : mainNotice_history())
            if (line.rfind("MESSAGE: ", 0) != 0) out.push_back(line);
        return out;
    }
};
