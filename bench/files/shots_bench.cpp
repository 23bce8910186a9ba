// A screenshot saved into a crowded folder: one that already holds 1,000 or
// 10,000 names that exist but do not open as spelled (links to nowhere at the
// shots' names, or shots whose names differ in letter case). The time is one
// whole shot of a small frame: the search for a free number and the file
// made (and removed again for the next iteration).

#include "mirel/file/a_fileserver.h"
#include "mirel/gfx/a_graphserver.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

enum Crowd { DanglingLinks, OtherLetterCase };

std::string crowdedFolder(Crowd crowd, uint32_t count) {
    const char* base = std::getenv("TMPDIR");
    const std::filesystem::path dir =
        std::filesystem::path(base ? base : "/tmp") /
        ("mirel-shots-bench-" + std::to_string(int(crowd)) + "-" + std::to_string(count)) / "ScreenShots";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (uint32_t n = 0; n < count; ++n) {
        const std::string name = a_screenshotName(dir.string(), "ScreenShot", n);
        if (crowd == DanglingLinks) {
            std::filesystem::create_symlink(dir / "nowhere", name);
        } else {
            const size_t cut = name.rfind('/') + 1;
            std::ofstream(name.substr(0, cut) + "screenshot" + name.substr(cut + 10)) << "shot";
        }
    }
    return dir.string() + "/";
}

void BM_ScreenshotInACrowdedFolder(benchmark::State& state) {
    const Crowd crowd = Crowd(state.range(0));
    const uint32_t count = uint32_t(state.range(1));
    const std::string dir = crowdedFolder(crowd, count);
    setenv("MIREL_HEADLESS", "1", 1);
    aFileServer files;
    aGraphServer gs(64, 48, false, true);
    gs.beginScene();
    gs.endScene();
    for (auto _ : state) {
        const std::string shot = gs.saveScreenshot(dir, "ScreenShot");
        if (shot.empty()) {
            state.SkipWithError("no shot saved");
            break;
        }
        state.PauseTiming();
        std::remove(shot.c_str());
        state.ResumeTiming();
    }
    state.SetLabel(crowd == DanglingLinks ? "links to nowhere" : "names in other letter case");
    std::filesystem::remove_all(std::filesystem::path(dir).parent_path().parent_path());
}

BENCHMARK(BM_ScreenshotInACrowdedFolder)
    ->ArgsProduct({{DanglingLinks, OtherLetterCase}, {1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

} // namespace
