#include "mirel/platform/files/a_plainfile.h"

#include "support/fifo_watch.h"
#include "support/read_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testsupport::FifoWatch;

namespace {

class PlainFile : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("MIREL_TEST_TMP");
        m_root = fs::path(base ? base : "/tmp/mirel-test") / "platform_files" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_root);
        fs::create_directories(m_root / "user");
        fs::create_directories(m_root / "elsewhere");
    }
    std::string at(const std::string& name) const { return (m_root / name).string(); }
    fs::path m_root;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// A link at the name, to a file elsewhere or to nothing: never written
// through, whatever the way of opening; the target stays as it was or is
// never made.
TEST_F(PlainFile, NoWriteFollowsALink) {
    const std::string target = at("elsewhere/precious.txt");
    const std::string missing = at("elsewhere/not-there.txt");
    for (aPlainWrite how : {aPlainWrite::Append, aPlainWrite::Truncate, aPlainWrite::New}) {
        SCOPED_TRACE(int(how));
        std::ofstream(target) << std::string(70000, 'p');
        fs::remove(at("user/link"));
        fs::remove(at("user/dangling"));
        fs::create_symlink(target, at("user/link"));
        fs::create_symlink(missing, at("user/dangling"));
        for (const std::string name : {"user/link", "user/dangling"}) {
            aPlainFileError error;
            std::FILE* f = a_openPlainWrite(at(name), how, &error);
            EXPECT_EQ(f, nullptr) << name;
            if (f) {
                std::fputs("written through", f);
                std::fclose(f);
            }
            EXPECT_EQ(error.kind, how == aPlainWrite::New ? aPlainFileError::Exists : aPlainFileError::Link)
                << name << ": " << error.reason;
            EXPECT_EQ(a_pathKind(at(name)), aPathKind::Link);
        }
        EXPECT_EQ(ReadWholeFile(target), std::string(70000, 'p'));
        EXPECT_FALSE(fs::exists(missing));
    }
}

// A pipe at the name, a pipe or a device behind a link: every open returns
// at once and refuses it; reads are bounded.
TEST_F(PlainFile, NoOpenWaitsOnAPipeAndNoReadRunsWithoutEnd) {
    const std::string fifo = at("user/pipe");
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    fs::create_symlink(fifo, at("user/to-pipe"));
    fs::create_symlink("/dev/zero", at("user/to-zero"));
    FifoWatch watch({fifo});
    const auto start = std::chrono::steady_clock::now();
    for (const std::string name : {"user/pipe", "user/to-pipe", "user/to-zero"}) {
        SCOPED_TRACE(name);
        aPlainFileError error;
        EXPECT_EQ(a_openPlainRead(at(name), &error), nullptr);
        EXPECT_EQ(error.kind, aPlainFileError::NotPlain) << error.reason;
        std::string text = "left";
        EXPECT_FALSE(a_readPlain(at(name), 1 << 20, text, &error));
        EXPECT_TRUE(text.empty());
    }
    for (aPlainWrite how : {aPlainWrite::Append, aPlainWrite::Truncate}) {
        aPlainFileError error;
        EXPECT_EQ(a_openPlainWrite(fifo, how, &error), nullptr);
        EXPECT_EQ(error.kind, aPlainFileError::NotPlain) << error.reason;
    }
    EXPECT_LT(secondsSince(start), 2.0);
    EXPECT_FALSE(watch.rescued()) << "an open waited on the pipe";
    EXPECT_EQ(a_pathKind(fifo), aPathKind::Other);
}

TEST_F(PlainFile, ReadsAreBoundedAndWritesAppendOrEmpty) {
    const std::string path = at("user/text");
    std::ofstream(path) << std::string(1000, 'a');
    std::string text;
    aPlainFileError error;
    EXPECT_TRUE(a_readPlain(path, 1000, text, &error));
    EXPECT_EQ(text.size(), 1000u);
    EXPECT_FALSE(a_readPlain(path, 999, text, &error));
    EXPECT_EQ(error.kind, aPlainFileError::TooLarge);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(a_readPlain(at("user/none"), 10, text, &error));
    EXPECT_EQ(error.kind, aPlainFileError::Missing);

    std::FILE* f = a_openPlainWrite(path, aPlainWrite::Append, &error);
    ASSERT_NE(f, nullptr) << error.reason;
    std::fputs("b", f);
    std::fclose(f);
    EXPECT_EQ(ReadWholeFile(path), std::string(1000, 'a') + "b");
    f = a_openPlainWrite(path, aPlainWrite::Append, &error);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(a_emptyPlain(f));
    std::fputs("c", f);
    std::fclose(f);
    EXPECT_EQ(ReadWholeFile(path), "c");
    f = a_openPlainWrite(path, aPlainWrite::Truncate, &error);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_EQ(a_openPlainWrite(path, aPlainWrite::New, &error), nullptr);
    EXPECT_EQ(error.kind, aPlainFileError::Exists);

    // Permissions are set on the file, never through a link.
    const std::string target = at("elsewhere/mode");
    std::ofstream(target) << "m";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target, at("user/mode-link"));
    EXPECT_FALSE(a_setPlainMode(at("user/mode-link"), 0644));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::group_read, fs::perms::none);
    EXPECT_TRUE(a_setPlainMode(path, 0644));
    EXPECT_NE(fs::status(path).permissions() & fs::perms::group_read, fs::perms::none);
}
