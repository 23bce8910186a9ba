// The game started where odd things lie at the names it writes in place: a
// hard link to a file elsewhere at the log's name and at the lock's, a
// folder or a socket at the log's name, and a screenshots folder crowded with
// links to nowhere at the shots' names. The game starts, plays on to the map
// and into the room, takes a screenshot at the first free number, and writes
// nothing outside its own folders: every file elsewhere keeps its bytes and
// its mode.

#include "hostile_game.h"

#include "mirel/gfx/a_graphserver.h"
#include "mirel/platform/system/a_system.h"
#include "support/odd_files.h"
#include "support/read_file.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace hostile;
namespace fs = std::filesystem;

namespace {

class HostileNames : public HostileGame {
protected:
    std::string Elsewhere() const { return root + "elsewhere/"; }
    std::string LockPath() const {
        return root + "user/run/" + a_systemSafeName(gametest::kProduct) + "." + std::to_string(getuid()) +
               ".lock";
    }
    // A file elsewhere, readable by its owner alone, with a hard link to it at the name.
    void HardLinkAt(const std::string& name, const std::string& file, size_t size) {
        fs::create_directories(Elsewhere());
        std::ofstream(Elsewhere() + file) << std::string(size, 'e');
        fs::permissions(Elsewhere() + file, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(fs::path(name).parent_path());
        fs::create_hard_link(Elsewhere() + file, name);
    }
    // The files elsewhere are as they were planted.
    void ExpectElsewhereUntouched(const std::vector<std::pair<std::string, size_t>>& files) {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(Elsewhere())) {
            (void)entry;
            ++count;
        }
        EXPECT_EQ(count, files.size());
        for (const auto& [file, size] : files) {
            EXPECT_EQ(ReadWholeFile(Elsewhere() + file), std::string(size, 'e')) << file;
            EXPECT_EQ(fs::status(Elsewhere() + file).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << file;
        }
    }
};

} // namespace

TEST_F(HostileNames, HardLinksAndACrowdedScreenshotsFolderWriteNothingElsewhere) {
    const std::string log = UserDir() + "mirel.log";
    HardLinkAt(log, "notes.txt", 70000);
    HardLinkAt(LockPath(), "diary.txt", 10);
    const std::string shots = UserDir() + "ScreenShots/";
    fs::create_directories(shots);
    for (uint32_t n = 0; n < 10000; ++n) {
        fs::create_symlink(Elsewhere() + "made.bmp", a_screenshotName(shots, "ScreenShot", n));
    }
    Start();
    const Reached r = PlayOn();
    EXPECT_TRUE(r.title);
    EXPECT_TRUE(r.map);
    EXPECT_TRUE(r.room);
    harness->TapKey(A_KEY_SYSRQ);
    harness->Step();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shots + "ScreenShot10000.bmp")));
    harness->Stop();
    ExpectElsewhereUntouched({{"notes.txt", 70000}, {"diary.txt", 10}});
    EXPECT_EQ(fs::hard_link_count(log), 1u);
    EXPECT_NE(
        ReadWholeFile(log).find("aApplication. The log's name held a file with more than one link, kept as " +
                                log + ".refused\n"),
        std::string::npos);
}

TEST_F(HostileNames, AFolderOrASocketAtTheLogsNameDoesNotStopTheGame) {
    const struct Case {
        const char* what;
        std::function<bool(const std::string&)> plant;
    } cases[] = {
        {"a folder", [](const std::string& log) { return fs::create_directories(log + "/inside"); }},
        {"a socket", [](const std::string& log) { return testsupport::MakeSocketFile(log); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const std::string log = UserDir() + "mirel.log";
        fs::create_directories(UserDir());
        ASSERT_TRUE(c.plant(log));
        Start();
        const Reached r = PlayOn();
        EXPECT_TRUE(r.title);
        EXPECT_TRUE(r.map);
        harness->Stop();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
        EXPECT_NE(ReadWholeFile(log).find("\tmirel Engine stopped\n"), std::string::npos);
        EXPECT_NE(fs::symlink_status(log + ".refused").type(), fs::file_type::regular);
    }
}
