#pragma once
// What the two plug-in information caches share: where a cache file lives, reading it when its
// version is the current one, the update test over the plug-ins folder the host loads from, and
// the indexed sub-lists the file keeps its lists in ("0", "1", ... without gaps).

#include <functional>
#include <string>

#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"

namespace app::plugincache {

struct CacheFile {
    const char16_t* fileName;       ///< in the preferences folder
    float version;                  ///< "Version", compared exactly
    const char16_t* pluginsFolder;  ///< inside the plug-ins folder of the application folder
    const char16_t* moduleExtension; ///< with its dot, compared exactly
};

/// The cache file's full path; empty when there is no preferences folder.
zvcore::UTF16String CachePath(const CacheFile& cache);

/// Reads the cache file into `list` when it exists, can be read and holds the current version.
bool ReadCurrent(const CacheFile& cache, zvcore::proplist::PropList& list);

/// Whether a module of the plug-ins folder is new or changed since the cache file was written.
/// False when there is no usable cache file (nothing to compare with), or when an entry of it lacks
/// its name or time. Cached modules whose files are gone do not count.
bool IsPluginFolderUpdated(const CacheFile& cache);
/// The same test over a cache file already read with ReadCurrent.
bool IsPluginFolderUpdated(const CacheFile& cache, const zvcore::proplist::PropList& list);

/// Deletes the cache file; false when it exists and could not be deleted.
bool Delete(const CacheFile& cache);

/// Writes the list as the cache file through a safe save; a failure is swallowed (the old file
/// stays whole). Nothing is written while another process holds the preferences folder.
void Save(const CacheFile& cache, const zvcore::proplist::PropList& list);

/// Calls `each` with the sub-lists of `list` keyed "0", "1", ... until the first missing one or
/// until `each` returns false. False when `each` stopped the walk.
bool ForEachIndexed(const zvcore::proplist::PropList& list,
                    const std::function<bool(const zvcore::proplist::PropList&)>& each);

/// A new sub-list keyed by the next decimal index; null when it cannot be made.
zvcore::proplist::PropList* NewIndexed(zvcore::proplist::PropList& list, size_t index);

} // namespace app::plugincache
