#include "mirel/platform/files/a_plainfile.h"

#include "support/fifo_watch.h"
#include "support/odd_files.h"
#include "support/read_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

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

    // The mode is set on the open file, only while it has one link.
    const std::string target = at("elsewhere/mode");
    std::ofstream(target) << "m";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    bool made = true;
    f = a_openPlainWrite(path, aPlainWrite::Append, &error, &made);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(made);
    EXPECT_TRUE(a_setOwnMode(f, 0644));
    EXPECT_NE(fs::status(path).permissions() & fs::perms::group_read, fs::perms::none);
    fs::create_hard_link(path, at("elsewhere/mode-too"));
    EXPECT_FALSE(a_setOwnMode(f, 0600));
    std::fclose(f);
    EXPECT_NE(fs::status(path).permissions() & fs::perms::group_read, fs::perms::none);
    f = a_openPlainWrite(at("user/made"), aPlainWrite::Append, &error, &made);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(made);
    std::fclose(f);
}

// A plain file with more than one link at the name (a hard link to a file
// elsewhere, large or small): never emptied nor written, whatever the way of
// opening, and refused as another's, as a symbolic link is.
TEST_F(PlainFile, NoWriteGoesThroughAFileOfMoreThanOneLink) {
    const std::string target = at("elsewhere/precious.txt");
    const std::string name = at("user/hard");
    for (size_t size : {size_t(70000), size_t(10)}) {
        for (aPlainWrite how : {aPlainWrite::Append, aPlainWrite::Truncate}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, way " + std::to_string(int(how)));
            fs::remove(name);
            std::ofstream(target) << std::string(size, 'p');
            fs::create_hard_link(target, name);
            aPlainFileError error;
            bool made = true;
            std::FILE* f = a_openPlainWrite(name, how, &error, &made);
            EXPECT_EQ(f, nullptr);
            if (f) {
                std::fputs("written through", f);
                std::fclose(f);
            }
            EXPECT_EQ(error.kind, aPlainFileError::Shared) << error.reason;
            EXPECT_EQ(error.reason, "a file with more than one link");
            EXPECT_TRUE(error.notOwn());
            EXPECT_FALSE(made);
            const int fd = a_openPlainDescriptor(name, how, 0600, &error);
            EXPECT_EQ(fd, -1);
            if (fd >= 0) {
                ::close(fd);
            }
            EXPECT_EQ(ReadWholeFile(target), std::string(size, 'p'));
        }
    }
}

// What else may lie at a name written in place, and how the open refuses it:
// a folder, a socket and a plain file the program may not write are another's
// (to be kept aside, as a link or a pipe is), a pipe is no plain file; a
// missing file in a folder that cannot be written is no one's to move, and
// gives the system's reason.
TEST_F(PlainFile, WhatIsNotTheProgramsOwnFileIsToldApart) {
    fs::create_directories(at("user/folder/inside"));
    ASSERT_TRUE(testsupport::MakeSocketFile(at("user/socket")));
    ASSERT_TRUE(testsupport::MakeFifo(at("user/pipe")));
    const struct Case {
        const char* name;
        aPlainFileError::Kind kind;
        const char* reason;
    } cases[] = {
        {"user/folder", aPlainFileError::NotPlain, "a folder"},
        {"user/socket", aPlainFileError::NotPlain, "a socket"},
        {"user/pipe", aPlainFileError::NotPlain, "not a plain file"},
    };
    {
        FifoWatch watch({at("user/pipe")});
        for (const Case& c : cases) {
            for (aPlainWrite how : {aPlainWrite::Append, aPlainWrite::Truncate}) {
                SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(int(how)));
                aPlainFileError error;
                EXPECT_EQ(a_openPlainWrite(at(c.name), how, &error), nullptr);
                EXPECT_EQ(error.kind, c.kind) << error.reason;
                EXPECT_EQ(error.reason, c.reason);
                EXPECT_TRUE(error.notOwn());
            }
        }
        EXPECT_FALSE(watch.rescued()) << "an open waited on the pipe";
    }
    EXPECT_TRUE(fs::is_directory(at("user/folder/inside")));

    // Another's file, and a folder nothing can be made in, met as a plain user
    // (in a child process, with no other thread running).
    fs::create_directories(at("shut"));
    testsupport::GiveToPlainUser(m_root.string());
    testsupport::ForeignFile(at("user/theirs"), "their log");
    fs::permissions(at("shut"), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string theirs = at("user/theirs");
    const std::string shut = at("shut/new");
    const int result = testsupport::RunAsPlainUser([&] {
        aPlainFileError error;
        if (a_openPlainWrite(theirs, aPlainWrite::Append, &error) ||
            error.kind != aPlainFileError::ReadOnly ||
            error.reason != "a file it may not write (Permission denied)" || !error.notOwn()) {
            return 1;
        }
        if (a_openPlainWrite(shut, aPlainWrite::Append, &error) || error.kind != aPlainFileError::System ||
            error.reason != "Permission denied" || error.notOwn()) {
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadWholeFile(theirs), "their log");
    fs::permissions(at("shut"), fs::perms::owner_all);
}
