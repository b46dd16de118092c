// Whatever the bytes, the list reader never crashes, keeps each path within its bound and free of
// NUL bytes, tabs and line ends, hands the files out in line order, and the shards of the list
// (its first bytes read as the shard count) take every file exactly once. The first line is also
// read as shard words.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "BatchList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<hvhost::ListedFile> files;
    std::string why;
    const bool read = hvhost::ReadBatchList(bytes, files, why);
    if (!read && (why.empty() || !files.empty()))
        std::abort();
    size_t previous = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const hvhost::ListedFile& file = files[i];
        if (file.path.empty() || file.path.size() > hvhost::kLongestListedPath || file.path.front() == '#' ||
            file.path.find_first_of(std::string("\0\t\n", 3)) != std::string::npos)
            std::abort();
        if (i > 0 && file.line <= previous)
            std::abort();
        previous = file.line;
        const std::string record = hvhost::BatchRecord(file.line, true, file.path, "", why + "\t\n");
        if (record.find('\n') != record.size() - 1)
            std::abort();
    }

    const uint32_t count = size > 0 ? uint32_t(data[0] % 9) + 1 : 1;
    size_t taken = 0;
    for (uint32_t index = 0; index < count; ++index) {
        for (const hvhost::ListedFile& file : hvhost::TakeShard(files, index, count))
            if (file.line % count != index)
                std::abort();
        taken += hvhost::TakeShard(files, index, count).size();
    }
    if (taken != files.size())
        std::abort();

    const std::string first(bytes.substr(0, bytes.find('\n')));
    uint32_t index = 0, shards = 0;
    if (hvhost::ParseShard(first, index, shards) && (shards < 1 || index >= shards))
        std::abort();
    return 0;
}
