/*
 * Loads locale string files into one map from key to UTF-16 text. loadFile records each path and
 * hands new ones to parseFile, which reads the whole file and passes its bytes to parseBuffer.
 * parseBuffer walks the lines, takes a key and a quoted value from each, and stores either the
 * unescaped value or the whole text of a file the value names. Each file is capped both in entries
 * and in the bytes its file references bring in.
 */
#include "mirel/locale/a_localeserver.h"

#include "mirel/base/a_log.h"
#include "mirel/file/a_fileserver.h"
#include "mirel/util/a_loadbudget.h"
#include "mirel/util/a_stringlist.h"

#include <algorithm>
#include <cstdlib>

// Set by the constructor and cleared by the destructor; getInstance returns it.
aLocaleServer* aLocaleServer::ms_instance = nullptr;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool hasBom(const std::string& s) {
    return s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

// Only a backslash followed by 'n' becomes a line break; any other backslash, including a final
// one, is copied as is. For example, the six characters a\nb\n give "a", a break, "b", a break.
std::string unescapeNewlines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A whole file as text: a leading signature skipped, carriage returns removed.
// `read` is the number of bytes the file had.
std::string readTextFile(const std::string& path, size_t& read) {
    uint32_t size = 0;
    uint8_t* data = file_readFullAndMalloc(path, &size, A_FILE_MAX_TEXT);
    // A failed read reports 0 bytes and gives an empty text, so it costs nothing from the
    // reference budget.
    read = data ? size : 0;
    std::string text;
    if (data) {
        text.assign(reinterpret_cast<const char*>(data), size);
        std::free(data);
    }
    if (hasBom(text)) {
        text.erase(0, 3);
    }
    // Every carriage return is dropped, not only line-ending ones, so CRLF files give plain '\n'
    // breaks.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

} // namespace

aLocaleServer::aLocaleServer() {
    aLocaleServer*& Singleton = ms_instance;
    // clang-format off
    A_ASSERT(Singleton==0);
    // clang-format on
    Singleton = this;
}

aLocaleServer::~aLocaleServer() {
    aLocaleServer*& Singleton = ms_instance;
    A_ASSERT(Singleton);
    // a second server replaced this one: leave the live one published
    if (Singleton == this) {
        Singleton = nullptr;
    }
}

// The match is on path alone, so loading a path again under another group is still skipped.
void aLocaleServer::loadFile(const std::string& path, const std::string& group) {
    for (const auto& file : m_files) {
        if (file.first == path) {
            return;
        }
    }
    m_files.emplace_back(path, group);
    parseFile(path, group);
}

void aLocaleServer::parseFile(const std::string& path, const std::string& group) {
    uint32_t size = 0;
    uint8_t* data = file_readFullAndMalloc(path, &size, A_FILE_MAX_TEXT);
    parseBuffer(path, reinterpret_cast<const char*>(data), data ? size : 0, group);
    std::free(data);
}

void aLocaleServer::parseBuffer(const std::string& path, const char* data, size_t size,
                                const std::string& group) {
    // No more than a string file the file server reads.
    if (data && size > A_FILE_MAX_TEXT) {
        a_log("aLocaleServer. File %s is larger than %u MB, not read", path.c_str(),
              unsigned(A_FILE_MAX_TEXT >> 20));
        return;
    }
    aStringList list;
    list.parseBuffer(data, data ? size : 0);
    aLoadBudget references(aLoadBudget::kMaxFiles,
                           kMaxReferencedText); // the text files this file's entries name
    size_t entries = 0;
    int lineNo = 0;
    for (list.begin(); !list.isEnd(); list.next()) {
        ++lineNo;
        std::string line = list.current();
        // A byte-order mark is only looked for at the start of the first line.
        if (lineNo == 1 && hasBom(line)) {
            line.erase(0, 3);
        }
        size_t p = 0;
        while (p < line.size() && isBlank(line[p]))
            ++p;
        if (p == line.size() || line[p] == ';') {
            continue;
        }
        // The search starts one past the key's first character, so a key has at least one
        // character. A key with no blank or '=' after it gives npos and an error line.
        size_t keyEnd = line.find_first_of(" \t=", p + 1);
        size_t first = keyEnd == std::string::npos ? std::string::npos : line.find('"', keyEnd);
        size_t last = line.rfind('"');
        // A line with one quote has first == last. Worked example for `title = "Hi"`: p=0,
        // keyEnd=5, first=8, last=11, giving key "title" and value "Hi".
        if (first == std::string::npos || last == first) {
            a_log("aLocaleServer. Error in file %s, line %i", path.c_str(), lineNo);
            continue;
        }
        // Only well-formed lines are counted. After 100000 of them, the next one matches and ends
        // the parse. Lines dropped later for the reference budget are still counted.
        if (entries++ == kMaxEntries) {
            a_log("aLocaleServer. Too many texts in file %s, line %i and later lines not read", path.c_str(),
                  lineNo);
            break;
        }
        std::string key = line.substr(p, keyEnd - p);
        std::string value = line.substr(first + 1, last - first - 1);
        // "file," counts only if it comes before the first quote. A "file," inside the quoted text
        // leaves the line as plain text.
        size_t fileRef = line.find("file,", keyEnd);
        std::string text;
        if (fileRef != std::string::npos && fileRef < first) {
            // A refused reference skips only this line; later plain entries are still read.
            // firstComplaint keeps the log to one line per file.
            if (!references.takeFile()) {
                if (references.firstComplaint()) {
                    a_log("aLocaleServer. Too much text referenced in file %s, line %i and later references "
                          "not read",
                          path.c_str(), lineNo);
                }
                continue;
            }
            size_t read = 0;
            // The quoted value is the path. The referenced text is used whole, without "\n"
            // unescaping.
            text = readTextFile(value, read);
            // The budget is charged with the bytes read, counted before the mark and carriage
            // returns are removed.
            references.spend(read);
        } else {
            text = unescapeNewlines(value);
        }
        // The group is prepended with no separator, so group "menu." and key "ok" give "menu.ok".
        // A repeated key overwrites the earlier text.
        m_strings[group + key] = utf8ToWide(text);
    }
}

std::u16string aLocaleServer::getString(const std::string& key) const {
    auto it = m_strings.find(key);
    if (it == m_strings.end()) {
        a_log("aLocaleServer. String [%s] not found", key.c_str());
        return std::u16string();
    }
    return it->second;
}

// A redefinition of the key assigns into the same element, so the text behind this pointer
// changes.
const std::u16string* aLocaleServer::findString(const std::string& key) const {
    auto it = m_strings.find(key);
    return it != m_strings.end() ? &it->second : nullptr;
}
