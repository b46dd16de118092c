// Loading and saving property lists as files.

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PropListImpl.h"
#include "PropListWriter.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/RegularFileReader.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvcore/proplist/PropListUtils.h"

namespace zvcore::proplist::utils {

using filesupport::File;
using filesupport::file_exception;

namespace {

std::string ReadWholeFile(const File& file)
{
    if (file.IsEmpty())
        throw file_exception(file, u"No property list file was given.");
    // A FIFO or device at the name is refused without waiting on it.
    filesupport::RegularFileReader reader(file.NativePath());
    switch (reader.GetStatus()) {
    case filesupport::RegularFileReader::Status::Open: break;
    case filesupport::RegularFileReader::Status::NotRegular:
        throw file_exception(file, u"@0 is not a property list file.");
    default: throw file_exception(file, u"The property list @0 cannot be opened.");
    }
    if (reader.Size() > kMaxPropListTextSize)
        throw file_exception(file, u"The property list @0 is too large.");
    std::string data;
    // A file that shrank while it was read is judged by what arrived; one that grew past the limit
    // is too large.
    if (!reader.ReadAll(data, kMaxPropListTextSize) && data.size() >= kMaxPropListTextSize)
        throw file_exception(file, u"The property list @0 is too large.");
    return data;
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

void LoadPropList(const UTF16String& path, PropList& list, bool merge)
{
    File file(path);
    std::string data = ReadWholeFile(file);
    PropList loaded;
    std::string error;
    if (!ReadPropList(data, loaded, &error))
        throw file_exception(file, u"The property list @0 is damaged: " + UTF8to16(error));
    if (!merge) {
        list = std::move(loaded);
        return;
    }
    PropList::Impl& target = detail::PropListAccess::Of(list);
    for (auto& entry : detail::PropListAccess::Of(loaded).entries)
        target.Set(entry.key, std::move(entry.value));
}

void SavePropList(const File& file, const PropList& list, bool flush)
{
    filesupport::SafeSave save(file);
    const File& temp = save.GetTempFile();
    int fd = ::open(temp.NativePath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        throw file_exception(file, u"@0 cannot be written.");
    // Written as it is made: a large list is never held whole as text.
    bool written = true;
    WritePropList(list, [&](std::string_view piece) { written = written && WriteAll(fd, piece); });
    if (::close(fd) != 0 || !written)
        throw file_exception(file, u"@0 could not be written completely.");
    save.Commit(flush, flush);
}

void SavePropList(const UTF16String& path, const PropList& list) { SavePropList(File(path), list); }

bool SavePropListIfChanged(const File& file, const PropList& list)
{
    bool same = false;
    if (!file.IsEmpty() && file.Exists()) {
        try {
            const std::string data = ReadWholeFile(file);
            // Compared as it is made, piece by piece against the bytes on disk.
            size_t at = 0;
            same = true;
            WritePropList(list, [&](std::string_view piece) {
                same = same && piece.size() <= data.size() - at && data.compare(at, piece.size(), piece) == 0;
                at += same ? piece.size() : 0;
            });
            same = same && at == data.size();
        } catch (const file_exception&) {
            same = false; // unreadable: written again
        }
    }
    if (same)
        return false;
    SavePropList(file, list);
    return true;
}

} // namespace zvcore::proplist::utils
