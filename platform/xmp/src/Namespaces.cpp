/*
 * Maps a namespace URI to its conventional prefix by a linear scan of a small fixed table, giving
 * null for any URI outside it.
 */
#include <string_view>

#include "xmp/XMPNamespaces.h"

namespace xmp::ns {

const char* KnownPrefix(std::string_view uri)
{
    struct Entry {
        const char* uri;
        const char* prefix;
    };
    static constexpr Entry kKnown[] = {
        {kDC, "dc"}, {kXMP, "xmp"}, {kXMPMM, "xmpMM"}, {kDM, "xmpDM"}, {kBWF, "bext"}, {kIXML, "iXML"},
    };
    for (const auto& e : kKnown)
        if (uri == e.uri)
            return e.prefix;
    return nullptr;
}

} // namespace xmp::ns
