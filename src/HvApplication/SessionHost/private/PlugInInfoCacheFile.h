#pragma once
// What the two plug-in information caches share: where a cache file lives, reading it when its
// version is the current one, the update test over the plug-ins folder the host loads from, the
// indexed sub-lists the file keeps its lists in ("0", "1", ... without gaps), and the reading and
// writing of its module records, whose layout is the same in both but for the fields of a format.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/Guid.h"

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

/// Where a cache's module record keeps the fields every record has, and how one of the formats it
/// reads or writes is kept: the two caches differ only in these.
template <class Record, class Format>
struct RecordLayout {
    zvcore::UTF16String Record::*moduleName;
    zvcore::utility::Guid Record::*id;
    zvcore::UTF16String Record::*description;
    zvcore::UTF16String Record::*lastModified;
    std::vector<Format> Record::*inputs;
    std::vector<Format> Record::*outputs;
    /// False when the entry lacks a value.
    bool (*readFormat)(const zvcore::proplist::PropList& entry, Format& format);
    void (*writeFormat)(zvcore::proplist::PropList& entry, const Format& format);
};

/// The records of the cache file, in file order, when it holds the current version and no module
/// of the plug-ins folder is new or changed since it was written (a stale file is deleted). Of a
/// damaged file, the records before the first missing or wrong entry.
template <class Record, class Format>
std::vector<Record> ReadRecords(const CacheFile& cache, const RecordLayout<Record, Format>& layout);

/// Writes the records as the cache file (through a safe save); when one cannot be put into the
/// list nothing is written.
template <class Record, class Format>
void WriteRecords(const CacheFile& cache, const RecordLayout<Record, Format>& layout,
                  const std::vector<Record>& records);

// ---- the record templates ----------------------------------------------------------------------

namespace detail {

// One format list of a module; false when its key is missing or an entry lacks a value.
template <class Record, class Format>
bool ReadFormats(const zvcore::proplist::PropList& module, const char* key,
                 const RecordLayout<Record, Format>& layout, std::vector<Format>& formats)
{
    const zvcore::proplist::PropList* list = module.GetSubList(key);
    if (!list)
        return false;
    return ForEachIndexed(*list, [&](const zvcore::proplist::PropList& entry) {
        Format format;
        if (!layout.readFormat(entry, format))
            return false;
        formats.push_back(std::move(format));
        return true;
    });
}

template <class Record, class Format>
bool ReadRecord(const zvcore::proplist::PropList& module, const RecordLayout<Record, Format>& layout, Record& record)
{
    zvcore::UTF16String id;
    return module.GetValue("ModuleName", record.*layout.moduleName) && module.GetValue("ID", id) &&
           zvcore::utility::Guid::StringToGUID(std::u16string_view(id), record.*layout.id) &&
           module.GetValue("Description", record.*layout.description) &&
           module.GetValue("LastModified", record.*layout.lastModified) &&
           ReadFormats(module, "Inputs", layout, record.*layout.inputs) &&
           ReadFormats(module, "Outputs", layout, record.*layout.outputs);
}

template <class Record, class Format>
bool WriteFormats(zvcore::proplist::PropList& module, const char* key, const RecordLayout<Record, Format>& layout,
                  const std::vector<Format>& formats)
{
    zvcore::proplist::PropList* list = module.NewSubList(key);
    if (!list)
        return false;
    for (size_t i = 0; i < formats.size(); ++i) {
        zvcore::proplist::PropList* entry = NewIndexed(*list, i);
        if (!entry)
            return false;
        layout.writeFormat(*entry, formats[i]);
    }
    return true;
}

} // namespace detail

template <class Record, class Format>
std::vector<Record> ReadRecords(const CacheFile& cache, const RecordLayout<Record, Format>& layout)
{
    std::vector<Record> records;
    // One read of the file serves the update test and the records.
    zvcore::proplist::PropList file;
    if (!ReadCurrent(cache, file))
        return records;
    if (IsPluginFolderUpdated(cache, file)) {
        Delete(cache);
        return records;
    }
    const zvcore::proplist::PropList* modules = file.GetSubList("Modules");
    if (!modules)
        return records;
    ForEachIndexed(*modules, [&](const zvcore::proplist::PropList& module) {
        Record record;
        if (!detail::ReadRecord(module, layout, record))
            return false;
        records.push_back(std::move(record));
        return true;
    });
    return records;
}

template <class Record, class Format>
void WriteRecords(const CacheFile& cache, const RecordLayout<Record, Format>& layout,
                  const std::vector<Record>& records)
{
    zvcore::proplist::PropList file;
    file.SetValue("Version", cache.version);
    zvcore::proplist::PropList* modules = file.NewSubList("Modules");
    if (!modules)
        return;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        zvcore::proplist::PropList* module = NewIndexed(*modules, i);
        if (!module)
            return;
        module->SetValue("ModuleName", record.*layout.moduleName);
        module->SetValue("ID", (record.*layout.id).AsString());
        module->SetValue("Description", record.*layout.description);
        module->SetValue("LastModified", record.*layout.lastModified);
        if (!detail::WriteFormats(*module, "Inputs", layout, record.*layout.inputs) ||
            !detail::WriteFormats(*module, "Outputs", layout, record.*layout.outputs))
            return;
    }
    Save(cache, file);
}

} // namespace app::plugincache
