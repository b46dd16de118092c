// Whatever the input, reading it as either plug-in information cache gives records or none, never
// a crash, and every media-import record read is found again by its identifier.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Preferences/XMLLoader.h"
#include "SessionHost/PlioxInfoCache.h"
#include "SessionHost/SessionPlugInInfoCache.h"

namespace {

// A preferences folder and an application folder (with empty plug-ins folders) of the run's own.
struct Scratch {
    std::filesystem::path folder;
    Scratch()
    {
        if (!app::XMLLoader::Load())
            std::abort();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/hv-fuzz-plugincache-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        std::filesystem::create_directories(folder / "prefs");
        std::filesystem::create_directories(folder / "app" / "Plug-Ins" / "Session");
        std::filesystem::create_directories(folder / "app" / "Plug-Ins" / "Pliox");
        ::setenv("HV_PREFS_DIR", (folder / "prefs").c_str(), 1);
        ::setenv("HV_APP_DIR", (folder / "app").c_str(), 1);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void Write(const char* name, const uint8_t* data, size_t size) const
    {
        std::ofstream out(folder / "prefs" / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    scratch.Write("SessionPlugInInfoCache.xml", data, size);
    scratch.Write("@PlioxInfoCache.xml", data, size);
    app::SessionPlugInInfoCache::Get().Initialize(true);
    app::PlioxInfoCache::Get().Initialize(true);
    for (const hbe::PlioxInfo& record : app::PlioxInfoCache::Get().GetPlioxInfoList())
        if (app::PlioxInfoCache::Get().GetPlioxInfo(record.ID) == nullptr)
            std::abort();
    return 0;
}
