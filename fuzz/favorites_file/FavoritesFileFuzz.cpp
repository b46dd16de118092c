// Whatever the input, loading it as the favorites file ends cleanly; the list written back loads
// again to the same names, in the same order.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Batch/Favorites/FavoriteManager.h"
#include "zvcore/UTF16String.h"

namespace {

struct Scratch {
    std::string folder;
    Scratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/hv-fuzz-favorites-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        ::setenv("HV_PREFS_DIR", folder.c_str(), 1);
    }
    ~Scratch()
    {
        for (const char* name : {"/Favorites.xml", "/Favorites.unread-1.xml"})
            std::remove((folder + name).c_str());
        ::rmdir(folder.c_str());
    }
};

std::vector<zvcore::UTF16String> Names(const app::FavoriteManager& manager)
{
    std::vector<zvcore::UTF16String> names;
    manager.GetFavoriteNames(names);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    std::remove((scratch.folder + "/Favorites.unread-1.xml").c_str());
    {
        std::ofstream out(scratch.folder + "/Favorites.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    app::FavoriteManager& manager = app::FavoriteManager::Get();
    manager.SetIsManualOrder(false);
    manager.InitializeFromFile(manager.GetFavoritesXMLFile(), true, false);
    const std::vector<zvcore::UTF16String> loaded = Names(manager);
    const bool manual = manager.IsManualOrder();

    // A change, so that the list is written also over a file that could not be read.
    manager.SetIsManualOrder(!manual);
    manager.SetIsManualOrder(manual);
    manager.SerializeToDisk();
    if (!manager.InitializeFromFile(manager.GetFavoritesXMLFile(), true, false))
        std::abort();
    if (Names(manager) != loaded || manager.IsManualOrder() != manual)
        std::abort();
    return 0;
}
