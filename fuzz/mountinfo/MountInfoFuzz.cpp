// Input: a mount table, then optionally a NUL byte and label entries, one per line, each a name, a
// tab and the link's target.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "zvcore/filesupport/VolumeTable.h"

using namespace zvcore::filesupport::volumes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view table = input.substr(0, nul);
    std::vector<LabelLink> labels;
    if (nul != std::string_view::npos) {
        std::string_view rest = input.substr(nul + 1);
        while (!rest.empty()) {
            const size_t eol = rest.find('\n');
            const std::string_view line = rest.substr(0, eol);
            rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
            const size_t tab = line.find('\t');
            if (tab != std::string_view::npos)
                labels.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
        }
    }

    for (const MountEntry& entry : ParseMountTable(table))
        if (entry.mountPoint.empty() || entry.mountPoint.front() != '/')
            std::abort();
    const std::vector<Volume> volumes = ListVolumes(table, labels);
    bool root = false;
    for (const Volume& volume : volumes) {
        if (volume.mountPoint.empty() || volume.mountPoint.front() != '/' || volume.name.empty())
            std::abort();
        root = root || volume.mountPoint == "/";
        // The name of a volume's own mount point is the volume's name.
        if (VolumeNameForPath(table, labels, volume.mountPoint) != volume.name)
            std::abort();
    }
    if (!root)
        std::abort();
    for (const LabelLink& link : labels)
        if (DecodeLabel(link.name).size() > link.name.size())
            std::abort();
    return 0;
}
