/*
 * Parses line-based scripts into nested sections and reports them to the hooks onSectionBegin,
 * onSectionLine and onSectionEnd. Each line gets $name$ substitution from #define. #include parses
 * another file in place, with the same defines and block stack. Lines starting with ';' are
 * skipped. The last ordinary line is held in m_line/m_tokens until the next line shows whether it
 * heads a "{" block or is a section line. Limits on line count, line length, byte budget, include
 * depth, include cycles and block depth stop runaway input.
 */
#include "mirel/util/a_scriptloader.h"

#include "mirel/base/a_log.h"
#include "mirel/base/a_string.h"
#include "mirel/file/a_fileserver.h"
#include "mirel/util/a_stringlist.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs are removed.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Words split at blanks, and a quoted token keeps its blanks but drops its quotes: sound "big
// boom" 3 gives sound, big boom and 3. A quote inside a word stays part of the word.
aTokens tokenize(const std::string& line) {
    aTokens tokens;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && isBlank(line[i]))
        ++i;
    while (i < n) {
        size_t end;
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                break; // an unclosed quote ends the line's tokens
            }
            tokens.push_back(line.substr(i + 1, close - i - 1));
            end = close + 1;
        } else {
            end = i;
            while (end < n && !isBlank(line[end]))
                ++end;
            tokens.push_back(line.substr(i, end - i));
        }
        i = end;
        while (i < n && isBlank(line[i]))
            ++i;
    }
    return tokens;
}

} // namespace

aScriptLoader::aScriptLoader() = default;
aScriptLoader::~aScriptLoader() = default;

void aScriptLoader::onParseBegin(const std::string&) {}
void aScriptLoader::onParseEnd(const std::string&) {}

// A top-level parse resets the files, budget, counters and parser state.
void aScriptLoader::load(const std::string& path) {
    onParseBegin(path);
    parseFile(path, true);
    onParseEnd(path);
}

// Parses a buffer the same way as a top-level file. The path is put in m_files, so an include of
// that same path is reported as a cycle. The budget is charged for the buffer size, and null data
// is an empty script.
void aScriptLoader::loadBuffer(const std::string& path, const char* data, size_t size) {
    onParseBegin(path);
    aStringList list;
    list.parseBuffer(data, data ? size : 0);
    m_files.assign(1, file_manglePath(path));
    m_budget.reset();
    m_budget.takeFile();
    m_budget.spend(data ? size : 0);
    m_lines = 0;
    m_stopped = false;
    parseLines(path, list, true);
    m_files.clear();
    onParseEnd(path);
}

// When the budget refuses the file, the list stays empty, but the path is still pushed so that
// cycle checks see it.
void aScriptLoader::parseFile(const std::string& path, bool top) {
    if (top) {
        m_files.clear();
        m_budget.reset();
        m_lines = 0;
        m_stopped = false;
    }
    aStringList list;
    if (m_budget.takeFile()) {
        m_budget.spend(list.loadFile(path));
    }
    m_files.push_back(file_manglePath(path));
    parseLines(path, list, top);
    m_files.pop_back();
}

void aScriptLoader::logError(const std::string& path, int lineNo) const {
    a_log("Error in script \"%s\", line %i", path.c_str(), lineNo);
}

// Each $name$ with a define is replaced, and the replacement isn't scanned again. An unknown name
// moves on by one character, so its closing '$' may open the next name. With x defined as "ab",
// "$x$-$y$" gives "ab-$y$". Returns false when a replacement would pass kMaxLine.
bool aScriptLoader::expandMacros(std::string& line) const {
    size_t pos = 0;
    while (true) {
        size_t open = line.find('$', pos);
        if (open == std::string::npos) {
            return true;
        }
        size_t close = line.find('$', open + 1);
        if (close == std::string::npos) {
            return true;
        }
        auto it = m_defines.find(line.substr(open + 1, close - open - 1));
        if (it == m_defines.end()) {
            pos = open + 1;
            continue;
        }
        if (line.size() - (close + 1 - open) + it->second.size() > kMaxLine) {
            return false;
        }
        line.replace(open, close + 1 - open, it->second);
        pos = open + it->second.size();
    }
}

void aScriptLoader::parseLines(const std::string& path, aStringList& lines, bool top) {
    if (top) {
        m_tokens.clear();
        m_line.clear();
        m_blocks.clear();
        m_defines.clear();
    }
    int lineNo = 0;
    for (lines.begin(); !lines.isEnd() && !m_stopped; lines.next()) {
        ++lineNo;
        // m_lines counts lines across the top file and all its includes.
        if (++m_lines > kMaxLines) {
            a_log("aScriptLoader::parseFile - more than %u lines, stopped in \"%s\", line %i",
                  unsigned(kMaxLines), path.c_str(), lineNo);
            m_stopped = true;
            break;
        }
        std::string line = lines.current();
        if (!expandMacros(line)) {
            a_log("aScriptLoader::parseFile - line too long after macros in \"%s\", line %i", path.c_str(),
                  lineNo);
            continue;
        }
        // Only the growth from macros is charged to the budget here.
        if (line.size() > lines.current().size() && !m_budget.spend(line.size() - lines.current().size())) {
            a_log("aScriptLoader::parseFile - script too large, stopped in \"%s\", line %i", path.c_str(),
                  lineNo);
            m_stopped = true;
            break;
        }
        size_t p = 0;
        while (p < line.size() && isBlank(line[p]))
            ++p;
        if (p == line.size()) {
            continue;
        }
        if (line[p] == ';') {
            continue;
        }
        // The expected form is #define name "value", where the value runs from the first quote
        // after the name to the last quote on the line.
        if (line.compare(p, 7, "#define") == 0) {
            size_t nameBegin = p + 8;
            while (nameBegin < line.size() && isBlank(line[nameBegin]))
                ++nameBegin;
            if (nameBegin >= line.size()) {
                logError(path, lineNo);
                continue;
            }
            size_t nameEnd = nameBegin;
            while (nameEnd < line.size() && !isBlank(line[nameEnd]))
                ++nameEnd;
            if (nameEnd >= line.size()) {
                logError(path, lineNo);
                continue;
            }
            std::string& value = m_defines[line.substr(nameBegin, nameEnd - nameBegin)];
            size_t first = line.find('"', nameEnd);
            size_t last = line.rfind('"');
            if (first == std::string::npos || last == first) {
                logError(path, lineNo);
                continue;
            }
            value = line.substr(first + 1, last - first - 1);
            continue;
        }
        // The path is the text between the first quote after the directive and the last quote on
        // the line.
        if (line.compare(p, 8, "#include") == 0) {
            size_t first = p + 9 <= line.size() ? line.find('"', p + 9) : std::string::npos;
            size_t last = line.rfind('"');
            if (first == std::string::npos || last == first) {
                logError(path, lineNo);
                continue;
            }
            include(path, lineNo, line.substr(first + 1, last - first - 1));
            continue;
        }
        std::string trimmed = trim(line);
        // A "{" needs a held header line, whose tokens name the section.
        if (trimmed == "{") {
            if (m_line.empty()) {
                logError(path, lineNo);
                continue;
            }
            openBlock(path, lineNo);
        } else if (trimmed == "}") {
            if (m_blocks.empty()) {
                logError(path, lineNo);
                continue;
            }
            closeBlock();
        } else {
            ordinaryLine(trimmed);
        }
    }
    if (top) {
        m_line.clear(); // a header without its block at the end is dropped
        m_tokens.clear();
    }
}

// An include is refused when it is already open (compared case-insensitively, after mangling),
// when includes nest too deep, or when the budget is spent. The last of these is logged only once.
void aScriptLoader::include(const std::string& from, int lineNo, const std::string& path) {
    std::string real = file_manglePath(path);
    for (const std::string& open : m_files) {
        if (a_stricmp(open, real) == 0) {
            a_log("aScriptLoader::parseFile - include cycle '%s' in \"%s\", line %i", path.c_str(),
                  from.c_str(), lineNo);
            return;
        }
    }
    if (static_cast<int>(m_files.size()) > kMaxIncludeDepth) {
        a_log("aScriptLoader::parseFile - includes nested too deep '%s' in \"%s\", line %i", path.c_str(),
              from.c_str(), lineNo);
        return;
    }
    if (m_budget.spent()) {
        if (m_budget.firstComplaint()) {
            a_log("aScriptLoader::parseFile - too many includes, '%s' in \"%s\", line %i and later ones not "
                  "followed",
                  path.c_str(), from.c_str(), lineNo);
        }
        return;
    }
    parseFile(path, false);
}

// Inside a skipped block, inner blocks are skipped too. A skipped block pushes null, so its "}"
// still pops the matching entry and no hooks are called for it.
void aScriptLoader::openBlock(const std::string& path, int lineNo) {
    if (!m_blocks.empty() && m_blocks.back() == nullptr) {
        m_blocks.push_back(nullptr);
    } else if (m_blocks.size() >= kMaxBlockDepth) {
        a_log("aScriptLoader::parseFile - blocks nested too deep in \"%s\", line %i: the block is skipped",
              path.c_str(), lineNo);
        m_blocks.push_back(nullptr);
    } else {
        void* parent = m_blocks.empty() ? nullptr : m_blocks.back();
        m_blocks.push_back(onSectionBegin(parent, m_tokens));
    }
    m_line.clear();
}

// The held line is the block's last section line, so it is reported before onSectionEnd.
void aScriptLoader::closeBlock() {
    void* top = m_blocks.back();
    if (top) {
        if (!m_line.empty()) {
            onSectionLine(top, m_tokens);
        }
        onSectionEnd(top);
    }
    m_blocks.pop_back();
    m_line.clear();
}

// The previous held line did not head a block, so it is reported now. Lines outside any block, or
// inside a skipped one, are dropped.
void aScriptLoader::ordinaryLine(const std::string& trimmed) {
    if (!m_line.empty() && !m_blocks.empty() && m_blocks.back()) {
        onSectionLine(m_blocks.back(), m_tokens);
    }
    m_line = trimmed;
    m_tokens = tokenize(m_line);
}
