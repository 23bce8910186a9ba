// The game started over damaged files: saves, the profiles file, level files,
// a room's "objects.ini" and "items.ini", GUI scripts and image lists, each
// cut short, replaced by random bytes or holding absurd counts and sizes. The
// game starts, names the fault in the log, plays on to the map and into the
// room, and its log goes quiet once it plays. A profiles file it refuses is
// kept beside the new one, and so is the saved game of a player who types
// their name again. A save cut short while it is written leaves the save
// before it loadable.

#include "hostile_game.h"

#include "game/profiles/profile_record.h"
#include "game/profiles/profiles_manager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

using namespace hostile;

namespace {

// One damaged file and the log text that names it.
struct Fault {
    // Passed to SCOPED_TRACE, so any expectation that fails inside a case is reported with this
    // name.
    const char* what;
    // Called after Fresh() (and after prepare, in Run) but before Start(), so it overwrites files
    // the fresh folder already holds and the game meets the damage on its first start.
    std::function<void()> damage;
    // Fault is filled in by position, so a case written as {what, damage, line, false} sets listed
    // to false and leaves kept at its default.
    std::string line;   // empty: the game takes the file as it is, no line is owed
    // Run compares it with whether PlayOn reached the room, and only when expectTitle is true; the
    // level-file "random bytes" case sets it false because the level then no longer lists the
    // room.
    bool listed = true; // the room is still part of the level (so it can be entered)
    // Read only by DamagedProfilesFiles. When true, the ".refused" file must match the damaged
    // bytes and the log must hold exactly one "kept as" line; when false, no ".refused" file may
    // exist.
    bool kept = false;  // refused, the file is kept beside the one the game writes
};

// A BMP header that claims a picture of the given size, with no pixels after it.
Bytes HugeBmp(uint32_t width, uint32_t height) {
    // 54 bytes are the 14-byte BMP file header followed by the 40-byte info header. The file size
    // at offset 2 and the pixel offset at 10 are both 54, so nothing follows the headers.
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    // The sizes here are little-endian 32-bit fields.
    PutU32(b, 2, 54);
    PutU32(b, 10, 54);
    PutU32(b, 14, 40);
    // Width at 18 and height at 22 are the absurd part; one plane at 26 and 24 bits a pixel at 28
    // keep the header otherwise plausible. 60000 x 60000 at 3 bytes a pixel would need 10.8e9
    // bytes.
    PutU32(b, 18, width);
    PutU32(b, 22, height);
    b[26] = 1;
    b[28] = 24;
    return b;
}

// Builds the long item lists and deeply nested GUI blocks below. Zero times gives an empty string.
std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    // One allocation up front, since callers ask for up to 100000 copies.
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Adds a runner for lists of faults, and an optional setup hook, to the game harness.
class HostileFiles : public HostileGame {
protected:
    // Each fault in a fresh folder: damaged, started, played on.
    void Run(const std::vector<Fault>& faults, bool expectTitle = true) {
        // Each fault runs in its own fresh folder, so no damage and no save carries over into the
        // next case.
        for (const Fault& fault : faults) {
            SCOPED_TRACE(fault.what);
            Fresh();
            // An optional hook that runs before the damage, so whatever it writes can still be
            // damaged.
            if (prepare)
                prepare();
            fault.damage();
            Start();
            // PlayOn drives the game as far as it can and reports which screens it reached and
            // what the log held while playing.
            const Reached r = PlayOn();
            EXPECT_FALSE(Game().IsClosed());
            // More than 50 presented frames shows the game kept rendering instead of stalling at
            // the fault.
            EXPECT_GT(harness->PresentCount(), 50u) << "frames are drawn";
            // False for GUI layouts cut short, which may lose the title's widgets, so screen
            // checks would not hold there.
            if (expectTitle) {
                EXPECT_TRUE(r.title);
                EXPECT_TRUE(r.map || r.bonus) << "a game was started";
                // Equality, not just truth: the room must be entered exactly when the damaged
                // level still lists it.
                EXPECT_EQ(r.room, fault.listed);
            }
            // An empty line means the game may accept the file silently.
            if (!fault.line.empty()) {
                EXPECT_GE(LinesWith(fault.line), 1u) << "the fault is named: " << fault.line << "\n"
                                                     << LogText();
            }
            // Two lines are allowed while playing; the undamaged run must have none.
            EXPECT_LE(r.quietLines, 2u) << "no line per frame while playing:\n" << r.quietText;
            // The game is stopped before the save is checked, so its last write is on disk.
            harness->Stop();
            // Some faults leave no save at all; only a save that exists has to load.
            if (std::filesystem::exists(SavePath())) {
                // What the game saved over the damage is a save it loads.
                SaveLoadSystem check(1);
                EXPECT_TRUE(check.Load(SavePath(), kSaveFormatVersion));
            }
        }
    }
    // Empty unless a test assigns it; Run skips it then.
    std::function<void()> prepare;
};

// A game saved in the room, with its profile: the files the save cases damage.
struct GoodFiles {
    // The save and profiles file the game wrote after playing into the room. Save cases damage the
    // first and write the second back unchanged.
    Bytes save;
    Bytes profiles;
};

} // namespace

// The baseline for every damaged case: with no damage, the log stays fully quiet while playing and
// at least one item is found.
TEST_F(HostileFiles, TheUndamagedDataPlaysThrough) {
    Start();
    const Reached r = PlayOn();
    EXPECT_TRUE(r.title);
    EXPECT_TRUE(r.map);
    EXPECT_TRUE(r.room);
    EXPECT_EQ(r.quietLines, 0u) << r.quietText;
    EXPECT_GE(Harbour()->GetItemsFound(), 1u) << "the anchor was found";
}

TEST_F(HostileFiles, DamagedSaves) {
    // A real save of a game in the room.
    Start();
    PlayOn();
    GotoRoomAndSave();
    GoodFiles good{gametest::ReadBytes(SavePath()), gametest::ReadBytes(ProfilesPath())};
    ASSERT_GT(good.save.size(), 100u);
    ASSERT_FALSE(good.profiles.empty());
    // The patches below edit this plain form; Sealed turns each edited copy back into a file with
    // a good checksum, so the game reaches the damaged field instead of rejecting the checksum.
    const Bytes plain = Opened(good.save);
    // Each lookup gives the offset of that record's data, or npos if no such record exists; the
    // asserts stop the test before any patch writes at npos.
    const size_t room = RecordData(plain, "r:harbour");
    const size_t app = RecordData(plain, "app");
    const size_t tips = RecordData(plain, "<tip_manager>");
    const size_t anchor = RecordData(plain, "o:harbour:anchor");
    ASSERT_NE(room, std::string::npos);
    ASSERT_NE(app, std::string::npos);
    ASSERT_NE(tips, std::string::npos);
    ASSERT_NE(anchor, std::string::npos);

    const std::string failed = "load failed!";
    // The inner lambda captures the bytes by value, so each case owns its file and can run after
    // these locals have changed.
    auto withFile = [&](Bytes file) { return [this, file]() { gametest::WriteBytes(SavePath(), file); }; };
    // Each patch starts from a fresh copy of plain, so exactly one field is damaged per case.
    auto patched = [&](size_t at, uint32_t value) {
        Bytes p = plain;
        PutU32(p, at, value);
        return withFile(Sealed(p));
    };
    auto patchedF = [&](size_t at, float value) {
        Bytes p = plain;
        PutF32(p, at, value);
        return withFile(Sealed(p));
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The "app" record: level, time-over count, scene flag, scene name (empty:
    // one byte), hidden rooms, level completed, its timer, hints, time left,
    // time at goal, play time (f64).
    const AppFields fields = AppFieldsAt(plain, app);
    const size_t timer = fields.timer, hints = fields.hints, timeLeft = fields.timeLeft,
                 timeAtGoal = fields.timeAtGoal;
    // The level is marked completed and its timer set to NaN together, since the timer only
    // matters for a completed level.
    Bytes completedNan = plain;
    completedNan[fields.completed] = 1;
    PutF32(completedNan, timer, nan);

    // Offset 4 is the record count: the header is a 32-bit version followed by a 32-bit count. app
    // - 4 is the app record's size field, which comes just before its data.
    const std::vector<Fault> faults = {
        {"cut in half", withFile(Bytes(good.save.begin(), good.save.begin() + long(good.save.size() / 2))),
         failed},
        {"eleven bytes", withFile(Bytes(good.save.begin(), good.save.begin() + 11)), failed},
        {"empty", withFile(Bytes()), failed},
        {"random bytes", withFile(Noise(1, good.save.size())), failed},
        {"random bytes with a good checksum", withFile(Sealed(Noise(2, 3000))), failed},
        {"a record count of four thousand million", patched(4, 0xFFFFFFFFu), failed},
        {"a record size past the end", patched(app - 4, 0xFFFFFFF0u), failed},
        {"absurd counters in the room", patched(room + 8, 0xFFFFFFFFu), "SpyRoom::Load"},
        {"two thousand million items on the room's list", patched(room + 27, 0x7FFFFFFFu), "SpyRoom::Load"},
        {"a damaged item name", patched(room + 31, 0xFFFFFFFFu), "not found"},
        {"time left NaN", patchedF(timeLeft, nan), "GameApp::Load - saved time left"},
        {"time left infinite", patchedF(timeLeft, inf), "GameApp::Load - saved time left"},
        {"time left 1e30", patchedF(timeLeft, 1e30f), "GameApp::Load - saved time left"},
        {"time left negative", patchedF(timeLeft, -1e30f), "GameApp::Load - saved time left"},
        {"time at goal NaN", patchedF(timeAtGoal, nan), "GameApp::Load - saved time at goal"},
        {"four thousand million hints", patched(hints, 0xFFFFFFFFu), ""},
        {"a completed level whose timer is NaN", withFile(Sealed(completedNan)), "level-complete timer"},
        {"two thousand million tips", patched(tips, 0x7FFFFFFFu), "TipManager::Load"},
        {"an object placed at no number", patched(anchor, 0xFFFFFFFFu), "SpyObject::Load"},
    };
    // Every case: the good profiles file and the damaged save.
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        Fresh();
        // Every case pairs the good profiles file with a damaged save, so only the save differs
        // from the undamaged run.
        gametest::WriteBytes(ProfilesPath(), good.profiles);
        fault.damage();
        Start();
        const Reached r = PlayOn();
        EXPECT_FALSE(Game().IsClosed());
        // Unlike Run, every save case must still reach the title, the map and the room, even when
        // the save is refused.
        EXPECT_TRUE(r.title);
        EXPECT_TRUE(r.map);
        EXPECT_TRUE(r.room);
        if (!fault.line.empty()) {
            EXPECT_GE(LinesWith(fault.line), 1u) << fault.line << "\n" << LogText();
        }
        EXPECT_LE(r.quietLines, 2u) << "no line per frame while playing:\n" << r.quietText;
        // Whatever the save held, the clock must end up finite and within 0 to 600 seconds; the
        // NaN, infinite and ±1e30 cases test exactly this.
        EXPECT_TRUE(std::isfinite(Game().GetTimeLeft()));
        EXPECT_GE(Game().GetTimeLeft(), 0.0f);
        EXPECT_LE(Game().GetTimeLeft(), 600.0f);
        harness->Stop();
        SaveLoadSystem check(1);
        if (std::filesystem::exists(SavePath())) {
            // If the game wrote a save after loading the damaged one, that new save must load.
            EXPECT_TRUE(check.Load(SavePath(), kSaveFormatVersion)) << "the game saved over the damage";
        }
    }
}

// A saved scene name with control characters, or of ten megabytes: the log
// shows the name escaped, and a name longer than a scene's can be is not
// taken, so the next save does not carry it on.
TEST_F(HostileFiles, ASavedSceneNameIsEscapedInTheLogAndBounded) {
    Start();
    PlayOn();
    GotoRoomAndSave();
    GoodFiles good{gametest::ReadBytes(SavePath()), gametest::ReadBytes(ProfilesPath())};
    const Bytes plain = Opened(good.save);
    const size_t app = RecordData(plain, "app");
    ASSERT_NE(app, std::string::npos);
    // The app data starts with a 32-bit level and a 32-bit time-over count, so the scene flag sits
    // at app + 8 and the name at app + 9. An empty name is just its NUL.
    ASSERT_EQ(plain[app + 9], 0) << "the sample save has no scene name";
    // The same save with the scene playing and the given name.
    auto withScene = [&](const std::string& name) {
        Bytes p = plain;
        // The scene flag is set, so the game acts on the name.
        p[app + 8] = 1;
        // The name goes in before the existing NUL, so that NUL still ends it.
        p.insert(p.begin() + long(app + 9), name.begin(), name.end());
        // Reads the app record's little-endian size from the four bytes just before its data.
        const uint32_t size = uint32_t(p[app - 4]) | uint32_t(p[app - 3]) << 8 | uint32_t(p[app - 2]) << 16 |
                              uint32_t(p[app - 1]) << 24;
        // Grows the size by the inserted length, so the record still covers the whole name and the
        // records after it stay in place.
        PutU32(p, app - 4, size + uint32_t(name.size()));
        // Resealing gives the edited bytes a good checksum again.
        return Sealed(p);
    };
    const struct {
        const char* what;
        std::string name;
        std::string line;
    } cases[] = {
        {"control characters", "dawn\x1b[2J\r\x01", "scene 'dawn\\x1b[2J\\x0d\\x01' has 0 pages!"},
        {"ten megabytes", std::string(10u << 20, 's'),
         "saved scene name of 10485760 bytes too long, none taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        gametest::WriteBytes(ProfilesPath(), good.profiles);
        gametest::WriteBytes(SavePath(), withScene(c.name));
        Start();
        const Reached r = PlayOn();
        EXPECT_TRUE(r.map);
        EXPECT_GE(LinesWith(c.line), 1u) << LogText().substr(0, 5000);
        // No log line may hold a raw control character other than tab, or 0x7f. The ch >= 0 test
        // keeps bytes of 0x80 and up out of the count.
        for (const std::string& line : harness->Log().lines) {
            EXPECT_EQ(
                std::count_if(line.begin(), line.end(),
                              [](char ch) { return (ch >= 0 && ch < 0x20 && ch != '\t') || ch == 0x7f; }),
                0)
                << "a raw control character in the log";
        }
        harness->Stop();
        // 200000 bytes is far below the ten-megabyte name, so the new save cannot contain it.
        EXPECT_LT(gametest::ReadBytes(SavePath()).size(), 200000u) << "the long name is not saved again";
    }
}

TEST_F(HostileFiles, DamagedProfilesFiles) {
    Start();
    PlayOn();
    // Stopping writes the profiles file this test damages.
    harness->Stop();
    const Bytes good = gametest::ReadBytes(ProfilesPath());
    ASSERT_GT(good.size(), 20u);
    const Bytes plain = Opened(good);
    // Offset of the profiles record's data, found in the plain form.
    const size_t body = RecordData(plain, "<profiles>");
    ASSERT_NE(body, std::string::npos);
    // The body: the current name "Mara" and its NUL, two volumes, three flags,
    // the count, then the profiles.
    const size_t soundVolume = body + 5, musicVolume = body + 9, count = body + 16;
    auto withFile = [this](Bytes file) {
        return [this, file]() { gametest::WriteBytes(ProfilesPath(), file); };
    };
    auto patched = [&](size_t at, uint32_t value) {
        Bytes p = plain;
        PutU32(p, at, value);
        return withFile(Sealed(p));
    };
    auto patchedF = [&](size_t at, float value) {
        Bytes p = plain;
        PutF32(p, at, value);
        return withFile(Sealed(p));
    };
    // Everything from the body to the end becomes 'x', so no NUL ends the current name.
    Bytes noNul = plain;
    for (size_t i = body; i < noNul.size(); ++i)
        noNul[i] = 'x';
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string failed = "load failed!";
    // The flip is in the file as written, not the plain form, and nothing is resealed, so the
    // stored checksum no longer fits.
    Bytes flipped = good;
    flipped[flipped.size() / 2] ^= 0x01;
    // The first eight cases must be refused and kept. The three volume cases keep the defaults:
    // the file is taken, the bad volume is named in the log, and nothing is kept.
    const std::vector<Fault> faults = {
        {"cut in half", withFile(Bytes(good.begin(), good.begin() + long(good.size() / 2))), failed, true,
         true},
        {"one flipped byte", withFile(flipped), failed, true, true},
        {"empty", withFile(Bytes()), failed, true, true},
        {"random bytes", withFile(Noise(3, 200)), failed, true, true},
        {"random bytes with a good checksum", withFile(Sealed(Noise(4, 500))), failed, true, true},
        {"four thousand million profiles", patched(count, 0xFFFFFFFFu), "ProfilesManager", true, true},
        {"two thousand million profiles", patched(count, 0x80000000u), "ProfilesManager", true, true},
        {"a name without its end", withFile(Sealed(noNul)), "ProfilesManager", true, true},
        {"a sound volume of NaN", patchedF(soundVolume, nan), "ProfilesManager"},
        {"a music volume of 1e30", patchedF(musicVolume, 1e30f), "ProfilesManager"},
        {"a sound volume below zero", patchedF(soundVolume, -4.0f), "ProfilesManager"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        Fresh();
        fault.damage();
        // The damaged file is read back from disk, so the kept copy is compared with exactly what
        // the game found.
        const Bytes damaged = gametest::ReadBytes(ProfilesPath());
        Start();
        const Reached r = PlayOn();
        EXPECT_FALSE(Game().IsClosed());
        EXPECT_TRUE(r.title);
        EXPECT_TRUE(r.map);
        EXPECT_TRUE(r.room);
        EXPECT_GE(LinesWith(fault.line), 1u) << fault.line << "\n" << LogText();
        EXPECT_LE(r.quietLines, 2u) << "no line per frame while playing:\n" << r.quietText;
        // Every case, the taken ones included, must leave both volumes finite and within 0 to 1.
        EXPECT_TRUE(std::isfinite(g_currentSettings.soundVolume));
        EXPECT_TRUE(std::isfinite(g_currentSettings.musicVolume));
        EXPECT_GE(g_currentSettings.soundVolume, 0.0f);
        EXPECT_LE(g_currentSettings.soundVolume, 1.0f);
        EXPECT_GE(g_currentSettings.musicVolume, 0.0f);
        EXPECT_LE(g_currentSettings.musicVolume, 1.0f);
        harness->Stop();
        if (fault.kept) {
            // The refused file must be kept byte for byte, and the log must say so exactly once.
            EXPECT_EQ(gametest::ReadBytes(ProfilesPath() + ".refused"), damaged) << "kept as it was";
            EXPECT_EQ(LinesWith("kept as"), 1u) << LogText();
        } else {
            EXPECT_FALSE(std::filesystem::exists(ProfilesPath() + ".refused"));
        }
    }
}

// A returning player whose profiles file was damaged: every player's entry
// stays in the file kept beside the new one, and when they type their name
// again their saved game is kept too, not deleted.
TEST_F(HostileFiles, ADamagedProfilesFileLosesNoPlayerAndNoSavedGame) {
    Start();
    PlayOn();
    GotoRoomAndSave();
    const Bytes save = gametest::ReadBytes(SavePath());
    Bytes profiles = gametest::ReadBytes(ProfilesPath());
    ASSERT_GT(save.size(), 100u);
    // One flipped bit in the middle is enough for the whole file to be refused.
    profiles[profiles.size() / 2] ^= 0x40;
    gametest::WriteBytes(ProfilesPath(), profiles);

    Restart();
    // With the profiles refused, no player is known, so the player is created again under the same
    // name.
    const Reached r = PlayOn(); // no player is known: types "Mara" again
    EXPECT_TRUE(r.map);
    harness->Stop();
    EXPECT_GE(LinesWith("Created new profile \"Mara\""), 1u);
    // The refused profiles file is kept exactly as damaged.
    EXPECT_EQ(gametest::ReadBytes(ProfilesPath() + ".refused"), profiles);
    // The saved game of the recreated player is moved aside as ".kept" rather than deleted, and it
    // must be byte-identical to the earlier save.
    EXPECT_EQ(gametest::ReadBytes(SavePath() + ".kept"), save);
    SaveLoadSystem check(1);
    EXPECT_TRUE(check.Load(SavePath() + ".kept", kSaveFormatVersion)) << "the kept game still loads";
    // The new profiles file uses the same container, so SaveLoadSystem can check that it loads.
    EXPECT_TRUE(check.Load(ProfilesPath(), kSaveFormatVersion)) << "the new profiles file";
}

TEST_F(HostileFiles, DamagedLevelFiles) {
    const std::string level = LevelText();
    auto with = [this](const std::string& text) {
        // Each case writes its own text over the level file after Fresh().
        return [this, text]() { data->Text("levels/01.ini", text); };
    };
    // A level holding only the given [General] keys and the test room, so one key at a time can be
    // made absurd.
    auto general = [&](const std::string& keys) {
        return with("[General]\n" + keys + "\n" + scenetest::TestRoomSection());
    };
    // The whole good level followed by 20000 small sections.
    std::string manySections = level;
    for (int i = 0; i < 20000; ++i)
        manySections += "[S" + std::to_string(i) + "]\nA=1\n";
    // Random bytes drop the room from the level, so that case passes listed as false. "2, 2, 1" is
    // 7 characters, the length the item-count case replaces.
    Run({
        {"cut in the middle of a key", with(level.substr(0, level.size() / 2)), "Cannot find key"},
        {"random bytes", with(NoiseText(5, 4000)), "levels/01.ini", false},
        {"a clock of 2147483647 seconds", general("Time=2147483647\nHintsCount=3\nRandomLeft=0"), "Time"},
        {"a clock of 99999999999999 seconds", general("Time=99999999999999\nHintsCount=3\nRandomLeft=0"),
         "Time"},
        {"a negative clock", general("Time=-5\nHintsCount=3\nRandomLeft=0"), "Time"},
        {"four thousand million hints", general("Time=600\nHintsCount=4000000000\nRandomLeft=0"),
         "HintsCount"},
        {"negative hints", general("Time=600\nHintsCount=-1\nRandomLeft=0"), "HintsCount"},
        {"a negative goal tolerance", general("Time=600\nHintsCount=3\nRandomLeft=-2000000000"), ""},
        {"absurd item counts",
         with("[General]\nTime=600\nHintsCount=3\nRandomLeft=0\n" +
              scenetest::TestRoomSection().replace(scenetest::TestRoomSection().find("2, 2, 1"), 7,
                                                   "2000000000, 2000000000, 2000000000")),
         ""},
        {"a line of a million characters", with(level + "Junk=" + std::string(1000000, 'j') + "\n"),
         "aStringList"},
        {"twenty thousand sections", with(manySections), ""},
    });
}

TEST_F(HostileFiles, DamagedRoomFiles) {
    // Every file below lies in this room's folder under "data:".
    const std::string room = "rooms/harbour/";
    auto with = [this](const std::string& file, const std::string& text) {
        return [this, file, text]() { data->Text(file, text); };
    };
    // Reads through the data folder's real path, so edits start from the fixture's own text.
    auto read = [this](const std::string& file) {
        const Bytes b = gametest::ReadBytes(data->Data(file));
        return std::string(b.begin(), b.end());
    };
    // The real files are only there once the fixture is written: damage them then.
    auto edit = [this, read](const std::string& file, std::function<std::string(std::string)> change) {
        return [this, file, read, change]() { data->Text(file, change(read(file))); };
    };
    // Only the first match is replaced; if the text is absent the file stays undamaged and the
    // case's log check would not find its line.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    // 5000 extra Image objects whose pictures are all named "nothing", which the log must mention.
    std::string manyObjects;
    for (int i = 0; i < 5000; ++i)
        manyObjects += "[junk" + std::to_string(i) + "]\nClass = Image\nImage = nothing\nX = 1\nY = 1\n";
    // 5000 copies of "anchor, " plus a final "anchor": one item of 5001 objects.
    std::string longObjectList =
        "[anchor]\nObject = " + Repeat("anchor, ", 5000) + "anchor\nDiffLevel = 0\nClue = 1\n";
    Run({
        {"objects: random bytes", with(room + "objects.ini", NoiseText(6, 3000)), "objects.ini"},
        {"objects: cut in the middle",
         edit(room + "objects.ini", [](std::string t) { return t.substr(0, t.size() / 2); }), "not found"},
        {"objects: places a thousand million pixels away",
         edit(room + "objects.ini",
              [&](std::string t) {
                  // Both the first X and the first Y of 100 are replaced, one far positive and one
                  // far negative.
                  return replace(replace(t, "X = 100", "X = 1000000000"), "Y = 100", "Y = -999999999");
              }),
         "harbour"},
        {"objects: places that are not numbers",
         edit(room + "objects.ini", [&](std::string t) { return replace(t, "X = 100", "X = nan"); }),
         "harbour"},
        {"objects: an unknown class",
         edit(room + "objects.ini",
              [&](std::string t) { return replace(t, "Class = Image", "Class = Dragon"); }),
         "Dragon"},
        {"objects: five thousand of them, with no pictures",
         edit(room + "objects.ini", [&](std::string t) { return t + manyObjects; }), "nothing"},
        {"items: random bytes", with(room + "items.ini", NoiseText(7, 3000)), "items.ini"},
        {"items: cut in the middle",
         edit(room + "items.ini", [](std::string t) { return t.substr(0, t.size() / 2); }), "harbour"},
        {"items: one item of five thousand objects",
         edit(room + "items.ini",
              [&](std::string t) {
                  // Replaces the anchor's whole section as the fixture writes it; any change to
                  // that text turns this case into a no-op.
                  return replace(t, "[anchor]\nObject = anchor\nDiffLevel = 0\nClue = 1\n", longObjectList);
              }),
         "harbour"},
        {"items: an absurd difficulty",
         edit(room + "items.ini",
              [&](std::string t) { return replace(t, "DiffLevel = 1", "DiffLevel = 99999999999"); }),
         "DiffLevel"},
        {"items: containers that do not match",
         edit(room + "items.ini",
              [&](std::string t) { return replace(t, "Container = lock", "Container = lock, lock, lock"); }),
         "container count"},
        {"the room's image list: random bytes", with(room + "images/ImageList.txt", NoiseText(8, 2000)),
         "aImageManager"},
    });
}

TEST_F(HostileFiles, DamagedGuiScripts) {
    // The faults past the title's part of the layout leave the title and the
    // map; a layout cut before them leaves what it holds.
    auto with = [this](const std::function<std::string(const std::string&)> change) {
        // Each case edits the fixture's layout text, then writes it as the GUI script.
        return [this, change]() { data->Text("gui/main.agui", change(data->layout)); };
    };
    // Replaces only the first match, leaving the text unchanged when nothing matches.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    Run({
        {"huge areas", with([&](const std::string& l) {
             // Replaces one area's width and height; the log must call them out of range.
             return replace(l, "AreaRect 240 440 120 30", "AreaRect 240 440 2000000000 2000000000");
         }),
         "out of range"},
        {"negative areas", with([&](const std::string& l) {
             return replace(l, "AreaRect 40 125 100 24", "AreaRect -2000000000 -2000000000 -5 -5");
         }),
         "out of range"},
        {"a text of a million characters", with([&](const std::string& l) {
             // One text of a million characters in place of "page 0".
             return replace(l, "Text \"page 0\"", "Text \"" + std::string(1000000, 'w') + "\"");
         }),
         "gui/main.agui"},
        {"a hundred thousand blocks inside each other",
         with([&](const std::string& l) { return l + "widget deep\n" + Repeat("{\n widget w\n", 100000); }),
         "gui/main.agui"},
        {"random bytes after the layout", with([&](const std::string& l) { return l + NoiseText(9, 5000); }),
         "gui/main.agui"},
        {"the font file is random bytes", [this]() { data->Text("fonts/main.fnt", NoiseText(10, 3000)); },
         "main.fnt"},
    });
    // The layout cut short or replaced may lose the title, so the screen checks are off and only
    // the log line is required.
    Run(
        {
            {"cut at a quarter", with([](const std::string& l) { return l.substr(0, l.size() / 4); }),
             "not found"},
            {"cut at three quarters",
             with([](const std::string& l) { return l.substr(0, l.size() * 3 / 4); }), "not found"},
            {"random bytes", with([](const std::string&) { return NoiseText(11, 20000); }), "not found"},
        },
        false);
}

TEST_F(HostileFiles, DamagedImageLists) {
    auto with = [this](const std::string& file, const Bytes& bytes) {
        // Raw bytes, for pictures; text below is for lists.
        return [this, file, bytes]() { gametest::WriteBytes(data->Data(file), bytes); };
    };
    auto text = [this](const std::string& file, const std::string& content) {
        return [this, file, content]() { data->Text(file, content); };
    };
    // Appends to the file the fixture wrote, so the good entries stay and the damage comes last.
    auto append = [this](const std::string& file, const std::string& more) {
        return [this, file, more]() {
            const Bytes b = gametest::ReadBytes(data->Data(file));
            data->Text(file, std::string(b.begin(), b.end()) + more);
        };
    };
    // "tick.p" is appended with no newline, as a last line cut short. 0xEE6B2800 is 4000000000,
    // the width claimed by the second huge picture.
    Run({
        {"random bytes", text("images/ImageList.txt", NoiseText(12, 3000)), "aImageManager"},
        {"a line cut short", append("images/ImageList.txt", "tick.p"), "tick.p"},
        {"a picture claiming 60000 x 60000 pixels", with("images/pause.png", HugeBmp(60000, 60000)),
         "pause.png"},
        {"a picture claiming 4000000000 pixels a side", with("images/tick.png", HugeBmp(0xEE6B2800u, 2)),
         "tick.png"},
        {"a picture cut short",
         [this]() {
             // The real picture is cut to a third of its bytes, so its header reads but its data
             // ends early.
             Bytes b = gametest::ReadBytes(data->Data("images/box_bg.png"));
             b.resize(b.size() / 3);
             gametest::WriteBytes(data->Data("images/box_bg.png"), b);
         },
         "box_bg.png"},
        {"ten thousand lines of one picture",
         append("images/ImageList.txt", Repeat("tick.png 8888 8888\n", 10000)), "already loaded"},
        {"a list that names a folder", append("images/ImageList.txt", "../images 8888 8888\n"), "images"},
        {"absurd format codes", append("images/ImageList.txt", "arrow.png 99999999999 -1\n"), "arrow.png"},
        {"a name of ten thousand characters",
         append("images/ImageList.txt", std::string(10000, 'n') + ".png 8888 8888\n"), "nnnn"},
        {"the map's list is random bytes", text("images/map/ImageList.txt", NoiseText(13, 2000)),
         "aImageManager"},
    });
}

TEST_F(HostileFiles, ASaveCutShortWhileWrittenLeavesTheSaveBeforeItLoadable) {
    Start();
    PlayOn();
    GotoRoomAndSave();
    // The save written before any damage must load, or the rest proves nothing.
    SaveLoadSystem check(1);
    ASSERT_TRUE(check.Load(SavePath(), kSaveFormatVersion));
    const Bytes before = gametest::ReadBytes(SavePath());
    // The clock held in that save, compared later to show the same game was resumed.
    const float timeBefore = SavedTimeLeft();

    // The saves cannot be written (a file stands where their folder was):
    // every save fails with a line and the game plays on.
    const std::string saves = UserDir() + "saves";
    // The saves folder is moved away and a one-byte file takes its name, so no save can be created
    // there.
    std::filesystem::rename(saves, saves + ".away");
    gametest::WriteBytes(saves, Bytes(1, 0));
    Restart();
    // The log is cleared after the restart, so only lines from this run are counted.
    harness->Log().clear();
    PlayOn();
    EXPECT_GE(LinesWith("save failed!"), 1u) << LogText();
    EXPECT_FALSE(Game().IsClosed());
    harness->Stop();
    // The folder is put back before comparing, so SavePath() points at the old save again.
    std::filesystem::remove(saves);
    std::filesystem::rename(saves + ".away", saves);
    EXPECT_EQ(gametest::ReadBytes(SavePath()), before) << "the save before is untouched";

    // A folder a crash left at the temporary file's name does not stop the
    // saves: they go through beside it.
    std::filesystem::create_directories(SavePath() + ".tmp");
    Restart();
    harness->Log().clear();
    PlayOn();
    EXPECT_EQ(LinesWith("save failed!"), 0u) << LogText();
    harness->Stop();
    // The game leaves the folder in place; its save went through by another name.
    EXPECT_TRUE(std::filesystem::is_directory(SavePath() + ".tmp"));
    EXPECT_NE(gametest::ReadBytes(SavePath()), before) << "the game played on is saved";
    ASSERT_TRUE(check.Load(SavePath(), kSaveFormatVersion));

    // A crash in the middle of writing leaves half a temporary file: the next
    // start loads the save before it, and its own saves replace both.
    std::filesystem::remove_all(SavePath() + ".tmp");
    gametest::WriteBytes(SavePath(), before);
    gametest::WriteBytes(SavePath() + ".tmp",
                         Bytes(before.begin(), before.begin() + long(before.size() / 2)));
    Restart();
    harness->ClickAt(1010, 760);
    ASSERT_TRUE(harness->Click("btn_start"));
    harness->Step();
    EXPECT_FALSE(harness->Log().contains("load failed")) << LogText();
    // Within 0.2 seconds of the earlier save's clock shows the whole earlier save was loaded, not
    // the half file.
    EXPECT_NEAR(Game().GetTimeLeft(), timeBefore, 0.2f) << "the saved game goes on";
    EXPECT_EQ(Game().GetMode(), GameApp::MODE_MAP);
    harness->Stop();
    // After playing and stopping, the half temporary file is gone and the save left must load.
    EXPECT_FALSE(std::filesystem::exists(SavePath() + ".tmp"));
    ASSERT_TRUE(check.Load(SavePath(), kSaveFormatVersion));
}
