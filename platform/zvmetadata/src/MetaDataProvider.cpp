/*
 * Supplies the default behaviour of a metadata provider, built around the packet that
 * MetaDataAccess returns. Presence queries and the debug texts fetch the packet through that
 * virtual call, so a provider that overrides it alone gets them working on its own packet.
 */
#include "zvmetadata/MetaDataProvider.h"

#include <algorithm>

#include "xmp/XMPMeta.h"
#include "xmp/XMP_Error.h"
#include "zvmetadata/PathValues.h"

namespace zvmetadata {

MetaDataProvider::~MetaDataProvider() = default;

bool MetaDataProvider::QueryPathStatus(const Path& path, PathStatus status) const
{
    switch (status) {
    case kPathStatus_Present: {
        std::string value;
        // The value is read only to learn whether it can be read: a null packet, or a struct or
        // array that fails to serialize, counts as not present.
        return GetValue(MetaDataAccess(), path, value);
    }
    case kPathStatus_Editable: return true;
    }
    return false;
}

bool MetaDataProvider::WritesOwnChangeList() { return false; }

void MetaDataProvider::GetAllPathsForDynamicSchema(const std::string&,
                                                   std::vector<boost::shared_ptr<PropertyDefinition>>&)
{
}

std::string MetaDataProvider::DebugSerializedXMP() const
{
    const __XMPMeta__* meta = MetaDataAccess();
    if (!meta)
        return {};
    try {
        return meta->Serialize();
    } catch (const XMP_Error&) {
        return {};
    }
}

std::string MetaDataProvider::DebugDescription(bool verbose, int indent) const
{
    // A negative indent is taken as 0; cast to size_t it would become a huge length.
    const std::string lead(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
    const __XMPMeta__* meta = MetaDataAccess();
    std::string text = lead + "metadata provider: ";
    text += meta ? std::to_string(meta->Root().children.size()) + " properties" : "no packet";
    if (verbose && meta) {
        const std::string packet = DebugSerializedXMP();
        size_t start = 0;
        while (start < packet.size()) {
            // Without a further newline, find returns npos and min cuts it to the packet's end.
            // "a\nb" gives lines "a" and "b"; a final newline adds no blank line.
            const size_t end = std::min(packet.find('\n', start), packet.size());
            text += "\n" + lead + packet.substr(start, end - start);
            start = end + 1;
        }
    }
    return text;
}

__XMPMeta__* MetaDataProvider::MetaDataAccess() const { return nullptr; }

void MetaDataProvider::WriteChanges(const std::vector<Path>& paths) { DoWriteChanges(paths); }

void MetaDataProvider::DoWriteChanges(const std::vector<Path>&) {}

} // namespace zvmetadata
