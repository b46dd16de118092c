// Filling one track through hvhost, as a user does: one run makes a session and inserts a short
// file N times one after another on track 1 (lines of 1,000 clips each, placed end to end). Each
// pair of runs (alternated) inserts 10,000 clips and 1,000; a run inserting one clip is the fixed
// cost taken off both. Goals: insert_10k_s (the whole 10,000-clip run in seconds, at most 1) and
// insert_growth (the cost per clip at 10,000 over that at 1,000, at most 1.5).

#include "HostInsertBench.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/ExternalTool.h"
#include "common/RunFolder.h"
#include "common/SourceAudio.h"

namespace hostinsert {

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int64_t kClipFrames = 4800;
constexpr size_t kPerLine = 1000;

fs::path gFolder;

std::vector<std::string> Command(size_t clips)
{
    const std::string clip = (gFolder / "c.wav").string();
    std::vector<std::string> command = {"env", "HV_TEMP_DIR=" + (gFolder / "temp").string(), HVHOST_PATH, "--quiet",
                                        "--prefs", (gFolder / "prefs").string(), "--session",
                                        "new " + (gFolder / "long.hvsx").string() + " 48000 stereo"};
    for (size_t done = 0; done < clips; done += kPerLine) {
        std::string line = "insert";
        for (size_t i = done; i < std::min(clips, done + kPerLine); ++i)
            line += " " + clip;
        line += " sequential at=" + std::to_string(int64_t(done) * kClipFrames);
        command.insert(command.end(), {"--session", line});
    }
    return command;
}

} // namespace

bool SetUp()
{
    gFolder = hvbench::MakeRunFolder("hv-host-insert");
    if (gFolder.empty())
        return false;
    const hvbench::ChannelBuffers tone = hvbench::MakeTones(2, kClipFrames, kRate, {0.2, 0.1, 0.01});
    return hvbench::WriteFloatWav((gFolder / "c.wav").string(), tone, kRate, kClipFrames);
}

void Run()
{
    const size_t many = hvbench::Size(size_t(10000), size_t(20)), few = many / 10;
    hvbench::Expect("insert_10k_s", hvbench::AtMost(1.0));
    hvbench::Expect("insert_growth", hvbench::AtMost(1.5));
    std::vector<double> manySeconds, growth;
    const int pairs = int(hvbench::Pairs(5));
    for (int pair = 0; pair < pairs; ++pair) {
        hvbench::Measured one, big, small;
        const auto runBig = [&] { big = hvbench::RunTool(Command(many)); };
        const auto runSmall = [&] { small = hvbench::RunTool(Command(few)); };
        one = hvbench::RunTool(Command(1));
        if (pair % 2) {
            runSmall();
            runBig();
        } else {
            runBig();
            runSmall();
        }
        if (!one.ok || !big.ok || !small.ok) {
            std::fprintf(stderr, "hvhost failed inserting the clips\n");
            return;
        }
        manySeconds.push_back(big.seconds);
        const double perBig = std::max(0.0, (big.seconds - one.seconds) / double(many - 1));
        const double perSmall = std::max(1e-9, (small.seconds - one.seconds) / double(few - 1));
        growth.push_back(perBig / perSmall);
        std::printf("insert pair %d: 1 clip %.3f s, %zu clips %.3f s, %zu clips %.3f s\n", pair + 1, one.seconds, few,
                    small.seconds, many, big.seconds);
    }
    hvbench::Record("insert_10k_s", hvbench::Median(manySeconds), hvbench::AtMost(1.0));
    hvbench::Record("insert_growth", hvbench::Median(growth), hvbench::AtMost(1.5));
}

void TearDown()
{
    if (gFolder.empty())
        return;
    std::error_code ec;
    fs::remove_all(gFolder, ec);
    gFolder.clear();
}

} // namespace hostinsert
