// A base whose two stations' player message files (FRADx55) the automation's side made and the
// program opened, its daily log written to the day's files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "btrieve/OpenClose.h"
#include "btrieve/Seams.h"
#include "engine/EngineState.h"
#include "foundation/NeighbourServices.h"
#include "foundation/Site.h"
#include "platform/Dialogs.h"
#include "tests/support/TempSite.h"
#include "tests/support/WrittenLog.h"
#include "tests/tools/automation/AutomationSide.h"

namespace fradx55test {

inline const std::string kData = "C:\\AL_Data\\";

class TwoStations : public support::SiteTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(drive.host(kData));
        std::string failureText;
        ASSERT_EQ(automation::createBaseFiles(kData, 2, {55}, failureText), 0) << failureText;
        PbSDossierDataBase[0] = kData;
        PbTBases[0].Dossier_Data = kData;
        PbINbStations = 2;
        Lib_Data_BTrieve::seams::setWait([](int32_t) {});
        Lib_Data_BTrieve::FichierPervasiveOuvrir(0, 1, 2, 55, 0);
        PbBFRADx55Ouvert = true;
        PbBCheckFRADx55EnCours = false;
        // The drain deletes a record once its line is in the day's file.
        support::writeLogToFiles(drive);
        support::clearLogged();
        platform::dialogs::queueAnswers({"ignore", "ignore", "ignore"});
    }
    void TearDown() override {
        Lib_Data_BTrieve::seams::setEngine({});
        Lib_Data_BTrieve::FichierPervasiveFermer(0, 1, 2, 55);
    }
};

}  // namespace fradx55test
