// Arbitrary bytes as a locale string file, read from its file as the game
// reads one; lines "#--file--" split the input into the text files its
// entries may name as "fz:1", "fz:2", ... (support/fuzz_files.h).
#include "mirel/locale/a_localeserver.h"

#include "support/fuzz_files.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // file references are followed: keep away from device files that never end
    if (text.find("/dev") != std::string_view::npos || text.find("/proc") != std::string_view::npos) {
        return 0;
    }
    static FuzzFiles files("locale");
    files.writeFiles(data, size);
    aLocaleServer server;
    server.loadFile("fz:0", "g.");
    return 0;
}
