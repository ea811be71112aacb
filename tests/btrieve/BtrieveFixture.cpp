// Shared set-up of the record-manager layer tests.
#include "tests/btrieve/BtrieveFixture.h"

#include <QProcess>
#include <QStringList>

#include <cstdlib>

#include "foundation/LogBuffers.h"
#include "platform/WinPath.h"

namespace btrieve_test {

// The wait seam only records each requested delay in sleeps and the end-process seam only counts
// in processEnds, so retries finish at once and a path that would end the program leaves the test
// running; tests read both afterwards.
void BtrieveTest::SetUp() {
    std::filesystem::create_directories(drive.root() / "AL_Data");
    PbSDossierDataBase[0] = dataFolder;
    Lib_Data_BTrieve_2::InitGeneralData();
    neighbours::registerFrm_Main(&main);
    Lib_Data_BTrieve::seams::setWait([this](int32_t ms) { sleeps.push_back(ms); });
    Lib_Data_BTrieve::seams::setEndProcess([this] { ++processEnds; });
}

// Both seam lambdas capture this fixture, so clearing them and the registered main form keeps them
// from outliving the test that set them.
void BtrieveTest::TearDown() {
    neighbours::registerFrm_Main(nullptr);
    Lib_Data_BTrieve::seams::setEngine({});
    Lib_Data_BTrieve::seams::setWait({});
    Lib_Data_BTrieve::seams::setEndProcess({});
}

// Lines from the early buffer come first, then those of the file buffer, so positions in the
// result follow that order and not the time of writing.
std::vector<std::string> BtrieveTest::logLines() const {
    std::vector<std::string> lines;
    for (const auto& line : logbuffers::earlyBuffer()) lines.push_back(line);
    for (const auto& line : logbuffers::fileBuffer()) lines.push_back(line);
    return lines;
}

// A plain substring match on every line of both buffers; an empty text would match them all.
std::vector<std::string> BtrieveTest::linesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& line : logLines())
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

std::filesystem::path BtrieveTest::hostOf(const std::string& windowsPath) const {
    return platform::winpath::toHost(windowsPath);
}

// AL3_BIN_DIR when set, else the program folder beside this test's folder (build/bin).
std::string automationTool() {
    // An empty variable counts as unset, because the first character is checked as well as the
    // pointer.
    const char* bin = std::getenv("AL3_BIN_DIR");
    if (bin && *bin) return std::string(bin) + "/al3-automation";
    return (platform::winpath::programFolderHost().parent_path() / "bin" / "al3-automation").string();
}

int runTool(const std::vector<std::string>& arguments) {
    QStringList args;
    for (const auto& a : arguments) args << QString::fromStdString(a);
    QProcess tool;
    tool.start(QString::fromStdString(automationTool()), args);
    // A tool that does not finish within 30 s, that could not be started or that crashed gives -1;
    // otherwise its own exit code is returned.
    if (!tool.waitForFinished(30000)) return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

}  // namespace btrieve_test
