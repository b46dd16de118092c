// The input read as "x.hvcd" by the layout reader; a layout that reads and names no file that
// exists is opened by the layout factory, so its rebuild runs against no sources.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "CD/CDDocument.h"
#include "CD/CDDocumentFactory.h"
#include "CD/CDLayoutInfo.h"
#include "CD/CDLayoutSerializer.h"
#include "Preferences/XMLLoader.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

struct Folder {
    Folder()
    {
        std::string pattern = "/tmp/hv-fuzz-hvcd-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
        setenv("HV_PREFS_DIR", (path / "prefs").c_str(), 1);
        setenv("HV_TEMP_DIR", (path / "temp").c_str(), 1);
        setenv("HV_COMMON_DIR", (path / "common").c_str(), 1);
        zvcore::threads::RegisterMainThread();
        app::XMLLoader::Load();
    }
    ~Folder()
    {
        app::XMLLoader::Unload();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

/// Whether the factory could find a file the layout names (or the layout itself).
bool NamesAFile(const app::cdlayout::CDLayoutInfo& info)
{
    for (const auto& file : info.files) {
        const std::string path = zvcore::UTF16to8(file->absolutePath);
        if (path.empty())
            continue;
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored) || path.find("x.hvcd") != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folder folder;
    const std::filesystem::path input = folder.path / "x.hvcd";
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const zvcore::UTF16String path = zvcore::UTF8to16(input.string());
    boost::intrusive_ptr<app::cdlayout::CDLayoutInfo> info(new app::cdlayout::CDLayoutInfo);
    hbe::ExtendedErrorInfo error;
    if (app::CDLayoutSerializer::Instance().ImportFile(path, info, error, {}, {}) != 0 || NamesAFile(*info))
        return 0;
    app::CDDocumentFactory factory;
    if (const auto layout = factory.DoCreateDocument(new app::AssetSpecifier(path), error, nullptr))
        layout->SetDocumentReadyForClose();
    return 0;
}
