/*
 * Finds, reads, checks, deletes and writes the cache files of plug-in descriptions, each described
 * by a CacheFile. ReadCurrent accepts a file of the exact version, and IsPluginFolderUpdated
 * compares its module times with the files on disk. Lists are stored as sub-lists keyed by decimal
 * index, which NewIndexed writes and ForEachIndexed walks. Standard exceptions from file access
 * are turned into a plain result, since a cache that cannot be used must not stop the start.
 */
#include "PlugInInfoCacheFile.h"

#include <map>

#include <boost/shared_ptr.hpp>

#include "ModuleModifiedText.h"
#include "Preferences/ApplicationSettings.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/DirIterator.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/proplist/PropListUtils.h"

namespace app::plugincache {

namespace fs = zvcore::filesupport;
using zvcore::proplist::PropList;

zvcore::UTF16String CachePath(const CacheFile& cache)
{
    try {
        const fs::Dir prefs = fs::Dir::PrefDir();
        if (prefs.IsEmpty())
            return {};
        return fs::File(prefs, cache.fileName, false).FullPath();
    } catch (const std::exception&) {
        return {};
    }
}

bool ReadCurrent(const CacheFile& cache, PropList& list)
{
    try {
        const zvcore::UTF16String path = CachePath(cache);
        if (path.empty() || !fs::File(path).Exists())
            return false;
        // Read into a local list first, so the caller's `list` stays untouched when loading fails
        // or the version differs.
        PropList read;
        zvcore::proplist::utils::LoadPropList(path, read, false);
        float version = 0.0f;
        if (!read.GetValue("Version", version) || version != cache.version)
            return false;
        list = std::move(read);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsPluginFolderUpdated(const CacheFile& cache)
{
    PropList list;
    return ReadCurrent(cache, list) && IsPluginFolderUpdated(cache, list);
}

bool IsPluginFolderUpdated(const CacheFile& cache, const PropList& list)
{
    const PropList* modules = list.GetSubList("Modules");
    if (!modules)
        return false;
    std::map<zvcore::UTF16String, zvcore::UTF16String> cached;
    bool complete = true;
    // The titles and times are gathered in a map first, so each file on disk needs one lookup. A
    // title listed twice keeps its last time.
    ForEachIndexed(*modules, [&](const PropList& module) {
        zvcore::UTF16String name, modified;
        if (!module.GetValue("ModuleName", name) || !module.GetValue("LastModified", modified))
            return complete = false;
        // The assignment also yields the false that ends the walk.
        cached[name] = modified;
        return true;
    });
    if (!complete)
        return false;
    try {
        const fs::Dir folder(fs::commondirs::PluginsDir(), cache.pluginsFolder);
        if (!folder.Exists())
            return false;
        for (auto it = folder.BeginFiles(false, nullptr, false, fs::FileFilter()); it != fs::Dir::EndFiles(); ++it) {
            const fs::File& file = *it;
            // Other files in the folder are ignored, so adding a text file does not make the cache
            // stale.
            if (file.GetExtension(true) != cache.moduleExtension)
                continue;
            const auto found = cached.find(file.GetTitle());
            // A title absent from the map is a new module; a different time text is a changed one.
            // Exists() is asked again because a file that vanished during the walk would give an
            // empty time and look changed.
            if (found == cached.end() || (file.Exists() && ModuleModifiedText(file) != found->second))
                return true;
        }
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

bool Delete(const CacheFile& cache)
{
    // The answer is false here without a look at whether the file exists.
    if (app::ApplicationSettings::Get().ArePreferencesFolderWritesRefused())
        return false;
    try {
        const zvcore::UTF16String path = CachePath(cache);
        // No path means there is nothing to delete, which counts as success.
        if (!path.empty()) {
            const fs::File file(path);
            if (file.Exists())
                file.Delete();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Save(const CacheFile& cache, const PropList& list)
{
    // Another process holds the preferences folder: it alone writes there.
    if (app::ApplicationSettings::Get().ArePreferencesFolderWritesRefused())
        return;
    try {
        const zvcore::UTF16String path = CachePath(cache);
        if (!path.empty())
            zvcore::proplist::utils::SavePropList(path, list);
    } catch (const std::exception&) {
        // The old file stays as it was: the next start loads the modules again.
    }
}

bool ForEachIndexed(const PropList& list, const std::function<bool(const PropList&)>& each)
{
    // Keys "0", "1" and "3" give two calls: the walk ends at the missing "2", and "3" is not
    // reached.
    for (size_t index = 0;; ++index) {
        const PropList* entry = list.GetSubList(std::to_string(index));
        if (!entry)
            return true;
        if (!each(*entry))
            return false;
    }
}

// Callers must count up from 0 without gaps, because ForEachIndexed stops at the first missing
// key.
PropList* NewIndexed(PropList& list, size_t index) { return list.NewSubList(std::to_string(index)); }

} // namespace app::plugincache
