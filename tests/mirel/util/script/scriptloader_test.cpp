/*
 * Tests the script loader through RecordingLoader, which records each callback as a string in its
 * calls vector, so each check compares one expected sequence of parse-begin, begin, line, end and
 * parse-end entries. run feeds text from memory through loadBuffer, while the ScriptFiles fixture
 * writes real files so that includes can be followed by path. LogCapture gathers the logged lines,
 * so errors and limit messages are compared word for word. The tests cover tokens, blocks, skipped
 * blocks, macros, error lines, include cycles and the limits on files, lines, text size and block
 * depth.
 */
#include "recording_loader.h"
#include "support/log_capture.h"

#include "mirel/base/a_log.h"
#include "mirel/file/a_fileserver.h"
#include "mirel/util/a_loadbudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The calls for a script given in memory, without the parse-begin and parse-end calls.
Calls run(const std::string& text, std::string skip = "") {
    RecordingLoader loader;
    // skip names a header whose block the loader passes over without reporting its contents.
    loader.skip = std::move(skip);
    loader.loadBuffer("mem", text.data(), text.size());
    // Drops the first and last entries, the parse-begin and parse-end calls; this relies on
    // loadBuffer recording both, so calls holds at least two entries.
    Calls calls(loader.calls.begin() + 1, loader.calls.end() - 1);
    return calls;
}

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // MIREL_TEST_TMP, when set, chooses the scratch root; otherwise /tmp is used.
        const char* root = std::getenv("MIREL_TEST_TMP");
        m_dir = std::filesystem::path(root ? root : "/tmp") / "script";
        // create_directories does nothing when the directory already exists, so later runs reuse
        // it and overwrite the files.
        std::filesystem::create_directories(m_dir);
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string path = (m_dir / name).string();
        // EXPECT rather than ASSERT: a failed write is reported, but the path is still returned
        // and the test carries on.
        EXPECT_TRUE(file_write(path, text.data(), text.size()));
        return path;
    }
    std::filesystem::path m_dir;
};

} // namespace

TEST(ScriptLoader, BlocksHeadersAndLines) {
    // A nested begin names its parent's first token (Window), and the top level shows as "-";
    // quotes keep "Main menu" as one token, and tabs and trailing spaces only separate tokens.
    EXPECT_EQ(
        run("Window main \"Main menu\"\n"
            "{\n"
            "  Pos 0 0\n"
            "\tButton ok\n"
            "  {\n"
            "    Text \"O K\"\n"
            "  }\n"
            "  Size 10 20  \n"
            "}\n"
            "trailing line\n"),
        (Calls{"begin - [Window][main][Main menu]", "line Window [Pos][0][0]", "begin Window [Button][ok]",
               "line Button [Text][O K]", "end Button", "line Window [Size][10][20]", "end Window"}));
    // a line with a brace and other text is an ordinary line; a top-level line
    // not followed by '{' causes no call
    EXPECT_EQ(run("a\nb {\n{\nx }\n}\n"), (Calls{"begin - [b][{]", "line b [x][}]", "end b"}));
}

TEST(ScriptLoader, Tokens) {
    struct Case {
        const char* line;
        const char* tokens;
    };
    // A quote opens a token only at the token's start, so a"b keeps its quote, and an unclosed
    // quote drops the rest of the line.
    const Case cases[] = {
        {"a \"b c\" d", "[a][b c][d]"}, {"\"x\" \"y\"", "[x][y]"}, {"\"\" z", "[][z]"},
        {"a\"b c", "[a\"b][c]"},        {"\"a\"b", "[a][b]"},      {"k \"open and never closed", "[k]"},
        {"a\t\tb", "[a][b]"},
    };
    for (const Case& c : cases) {
        // Each case is wrapped in a block h so that its tokens appear as one line call.
        EXPECT_EQ(run(std::string("h\n{\n") + c.line + "\n}\n"),
                  (Calls{"begin - [h]", std::string("line h ") + c.tokens, "end h"}))
            << c.line;
    }
}

TEST(ScriptLoader, SkippedBlocksAreSilentAndBalanced) {
    // The braces inside the skipped block are still counted, so parsing resumes at its matching
    // '}' and Next is reported normally, while Skip's own begin is still recorded.
    EXPECT_EQ(run("Skip\n{\n  inner\n  {\n    deep\n  }\n  line\n}\nNext\n{\n  x\n}\n", "Skip"),
              (Calls{"begin - [Skip]", "begin - [Next]", "line Next [x]", "end Next"}));
}

TEST(ScriptLoader, Macros) {
    // Undefined names stay as written ($H$), a lone $ before a name is kept ($$W$ gives $640), and
    // the inner quotes of Q split its value into three tokens.
    EXPECT_EQ(run("#define W \"640\"\n"
                  "#define Q \"say \"hi\" now\"\n"
                  "#define  W2 \"$W$x2\"\n"
                  "h\n{\n"
                  "size $W$ $H$ $$W$ $W$$W$\n"
                  "q $Q$\n"
                  "w $W2$\n"
                  "}\n"),
              (Calls{"begin - [h]", "line h [size][640][$H$][$640][640640]", "line h [q][say][hi][now]",
                     "line h [w][640x2]", "end h"}));
    // a #define without its quotes is an error but leaves the name defined (empty)
    LogCapture log;
    // v[$E$] becomes v[], which shows E was defined with an empty value.
    EXPECT_EQ(run("#define E novalue\nh\n{\nv[$E$]\n}\n"), (Calls{"begin - [h]", "line h [v[]]", "end h"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error in script \"mem\", line 1"}));
}

TEST(ScriptLoader, ErrorLinesAreLoggedAndSkipped) {
    LogCapture log;
    // Blank lines are not counted, so the reported numbers run 1 to 7 over the non-blank lines.
    EXPECT_EQ(run("{\n"             // 1: no header
                  "}\n"             // 2: no open block
                  "\n\n"            // blank lines are not counted
                  "#define\n"       // 3
                  "#define X\n"     // 4: nothing after the name
                  "#define Y \"a\n" // 5: one quote
                  "#include\n"      // 6
                  "#include \"x\n"  // 7
                  "h\n{\nok\n}\n"),
              (Calls{"begin - [h]", "line h [ok]", "end h"}));
    std::vector<std::string> expected;
    for (int line : {1, 2, 3, 4, 5, 6, 7}) {
        expected.push_back("Error in script \"mem\", line " + std::to_string(line));
    }
    EXPECT_EQ(log.lines, expected);
}

// The included file's last header takes its block from the '{' in the including file, and the
// macro C defined there is visible to the includer.
TEST_F(ScriptFiles, IncludesContinueTheIncludingFile) {
    std::string inc = write("inc.agui", "#define C \"red\"\nInner $C$\n{\n  v 1\n}\nHeader from include\n");
    std::string top = write("top.agui", "#include \"" + inc + "\"\n{\n  colour $C$\n}\n");
    RecordingLoader loader;
    loader.load(top);
    EXPECT_EQ(loader.calls, (Calls{"parse-begin " + top, "begin - [Inner][red]", "line Inner [v][1]",
                                   "end Inner", "begin - [Header][from][include]",
                                   "line Header [colour][red]", "end Header", "parse-end " + top}));
}

TEST_F(ScriptFiles, IncludeCyclesAreLoggedNotFollowed) {
    std::string self = write("self.agui", "#include \"" + (m_dir / "self.agui").string() + "\"\nA\n{\n}\n");
    std::string a = (m_dir / "a.agui").string();
    std::string b = write("b.agui", "#include \"" + a + "\"\nB\n{\n}\n");
    write("a.agui", "#include \"" + b + "\"\nA\n{\n}\n");
    {
        LogCapture log;
        RecordingLoader loader;
        loader.load(self);
        EXPECT_EQ(loader.calls, (Calls{"parse-begin " + self, "begin - [A]", "end A", "parse-end " + self}));
        EXPECT_EQ(log.lines, (std::vector<std::string>{"aScriptLoader::parseFile - include cycle '" + self +
                                                       "' in \"" + self + "\", line 1"}));
    }
    {
        LogCapture log;
        RecordingLoader loader;
        // a includes b, and b's include of a closes the cycle, so b's block comes before a's and
        // only one line is logged.
        loader.load(a);
        EXPECT_EQ(loader.calls, (Calls{"parse-begin " + a, "begin - [B]", "end B", "begin - [A]", "end A",
                                       "parse-end " + a}));
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

// With two includes per level and twenty levels, 2^20 loads of fan20 would follow without a limit.
TEST_F(ScriptFiles, IncludesThatFanOutEndWithinTheLoadsBudget) {
    // Each file includes the next twice, twenty deep: a million files unbounded.
    for (int i = 0; i < 20; ++i) {
        const std::string next = (m_dir / ("fan" + std::to_string(i + 1) + ".agui")).string();
        write("fan" + std::to_string(i) + ".agui", "#include \"" + next + "\"\n#include \"" + next + "\"\n");
    }
    write("fan20.agui", "W\n{\n}\n");
    LogCapture log;
    RecordingLoader loader;
    loader.load((m_dir / "fan0.agui").string());
    size_t blocks = std::count(loader.calls.begin(), loader.calls.end(), "begin - [W]");
    EXPECT_GT(blocks, 0u);
    // The file budget cuts the fan-out short and logs the first overrun only.
    EXPECT_LT(blocks, aLoadBudget::kMaxFiles);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("aScriptLoader::parseFile - too many includes, '", 0), 0u) << log.lines[0];

    // The budget is the load's: the next load reads everything again.
    log.clear();
    RecordingLoader again;
    // fan18 includes fan19 twice and each of those includes fan20 twice, giving 4 blocks; this
    // fits because a new load starts with a fresh budget.
    again.load((m_dir / "fan18.agui").string());
    EXPECT_EQ(std::count(again.calls.begin(), again.calls.end(), "begin - [W]"), 4);
    EXPECT_TRUE(log.lines.empty());
}

// With a thousand includes of 200,000 lines each, the million-line limit is reached long before
// the last include, so the last block is never read.
TEST_F(ScriptFiles, APartIncludedManyTimesEndsWithinTheLoadsLinesAndText) {
    // A thousand includes of a part of 200,000 short lines: 200 million lines
    // unbounded. The lines end the load, with one log line.
    std::string part;
    for (int i = 0; i < 200000; ++i)
        part += "a\n";
    const std::string lines = write("lines.agui", part);
    std::string top;
    for (int i = 0; i < 1000; ++i)
        top += "#include \"" + lines + "\"\n";
    LogCapture log;
    RecordingLoader loader;
    loader.load(write("thousand.agui", top + "last\n{\n}\n"));
    // Only parse-begin and parse-end remain, because the load stops before reaching last.
    EXPECT_EQ(loader.calls.size(), 2u); // nothing but begin and end: the lines lie outside any block
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("aScriptLoader::parseFile - more than 1000000 lines, stopped in \"" + lines +
                                     "\", line ",
                                 0),
              0u)
        << log.lines[0];
}

TEST_F(ScriptFiles, MissingFileStillBeginsAndEnds) {
    LogCapture log;
    RecordingLoader loader;
    std::string missing = (m_dir / "missing.agui").string();
    // A missing file logs one line but still gets its begin and end, so the two always come as a
    // pair.
    loader.load(missing);
    EXPECT_EQ(loader.calls, (Calls{"parse-begin " + missing, "parse-end " + missing}));
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ScriptLoader, EachLoadStartsClean) {
    RecordingLoader loader;
    // The first buffer defines M and leaves the block Open unclosed.
    std::string first = "#define M \"1\"\nOpen\n{\nx\n";
    loader.loadBuffer("one", first.data(), first.size());
    std::string second = "h\n{\nv $M$\n}\n}\n";
    LogCapture log;
    loader.calls.clear();
    loader.loadBuffer("two", second.data(), second.size());
    EXPECT_EQ(loader.calls,
              (Calls{"parse-begin two", "begin - [h]", "line h [v][$M$]", "end h", "parse-end two"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error in script \"two\", line 5"}));
}

TEST(ScriptLoader, HostileInputSurvives) {
    // macros that double on every line stop at the line limit
    std::string doubling = "#define A \"xx\"\n";
    for (int i = 0; i < 40; ++i) {
        // Forty doublings on top of the two characters in xx would give 2^41 characters; the line
        // limit kMaxLine cuts the expansion short.
        doubling += "#define A \"$A$$A$\"\n";
    }
    doubling += "h\n{\nv $A$\n}\n";
    LogCapture log;
    Calls calls = run(doubling);
    ASSERT_EQ(calls.size(), 3u);
    // The 16 extra allow for the "line h [v][" prefix and the closing bracket around the value.
    EXPECT_LE(calls[1].size(), aScriptLoader::kMaxLine + 16);
    EXPECT_FALSE(log.lines.empty());
    // binary bytes and deep nesting
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // 131 is odd, so i * 131 taken modulo 256 produces every byte value.
        binary += static_cast<char>((i * 131) & 0xFF);
    }
    run(binary);
    // The check is only that the loader returns; one line of 100,000 braces holds more than a lone
    // brace.
    run(std::string(100000, '{') + "\n" + std::string(100000, '}'));
}

TEST(ScriptLoader, BlocksNestedTooDeepAreSkippedWhole) {
    // 10000 open blocks: the ones past the limit are skipped, and the loader's
    // own stack and the derived class's work stay bounded.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "h\n{\nv\n";
    LogCapture log;
    Calls calls = run(deep);
    // Only the first kMaxBlockDepth blocks report their begin and line; the rest lie inside the
    // skipped block and are not logged again.
    EXPECT_EQ(calls.size(), 2 * aScriptLoader::kMaxBlockDepth); // each open block's begin and line
    EXPECT_EQ(calls.back(), "line h [v]");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"aScriptLoader::parseFile - blocks nested too deep in \"mem\", "
                                        "line 194: the block is skipped"}));

    // Closing the skipped blocks returns to the deepest open one.
    std::string text;
    // Opens h0 to h64, one block past the limit, so h64 is skipped together with inner.
    for (size_t i = 0; i <= aScriptLoader::kMaxBlockDepth; ++i)
        text += "h" + std::to_string(i) + "\n{\n";
    text += "inner\n}\nback\n}\n";
    calls = run(text);
    ASSERT_GE(calls.size(), 2u);
    // The first '}' closes the skipped h64, so back belongs to h63, the deepest block still open.
    EXPECT_EQ(calls[calls.size() - 2],
              "line h" + std::to_string(aScriptLoader::kMaxBlockDepth - 1) + " [back]");
    EXPECT_EQ(calls.back(), "end h" + std::to_string(aScriptLoader::kMaxBlockDepth - 1));
}

TEST(ScriptLoader, MacrosThatMakeTooMuchTextStopTheLoad) {
    // Each line expands to 16000 characters: 5000 of them would be 80 MB.
    std::string text = "#define A \"" + std::string(16000, 'a') + "\"\nh\n{\n";
    for (int i = 0; i < 5000; ++i)
        text += "$A$\n";
    text += "}\nlast\n{\n}\n";
    LogCapture log;
    Calls calls = run(text);
    ASSERT_FALSE(calls.empty());
    EXPECT_LT(calls.size(), 5000u);
    EXPECT_NE(calls.back(), "end last");
    EXPECT_TRUE(log.contains("aScriptLoader::parseFile - script too large, stopped in \"mem\", line "));
}
