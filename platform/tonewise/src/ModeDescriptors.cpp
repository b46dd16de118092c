/*
 * Answers questions about the adjustments modes: their clip type, display name and the
 * configuration of each model. One ModeDescriptorCache serves the process, and its lookups read
 * the modes through GetDescriptors, which gives the installed set or, with none installed, the
 * library's defaults. Installing a set replaces the former one as a whole; nothing is merged.
 */
#include "tonewise/ModeDescriptors.h"

#include "Internal.h"
#include "tonewise/TonewiseConstants.h"
#include "zvcore/config/Localizer.h"

namespace tonewise {

AdjustmentsModeDescriptor::AdjustmentsModeDescriptor(std::string modeID, ClipType clipType,
                                                     std::string displayNameKey, std::vector<std::string> sections,
                                                     std::map<std::string, zvcore::proplist::PropList> configurations)
    : modeID_(std::move(modeID)), clipType_(clipType), displayNameKey_(std::move(displayNameKey)),
      sections_(std::move(sections)), configurations_(std::move(configurations))
{
}

// Copies the configuration into out; when the model has none, out keeps what it held.
bool AdjustmentsModeDescriptor::GetModelConfiguration(const std::string& model, zvcore::proplist::PropList& out) const
{
    const auto it = configurations_.find(model);
    if (it == configurations_.end())
        return false;
    out = it->second;
    return true;
}

ModeDescriptorCache::ModeDescriptorCache() = default;

ModeDescriptorCache& ModeDescriptorCache::Get()
{
    static ModeDescriptorCache cache;
    return cache;
}

const AdjustmentsModeDescriptors& detail::DefaultModes()
{
    static const AdjustmentsModeDescriptors defaults = GetDefaultAdjustmentsModeDescriptors();
    return defaults;
}

const AdjustmentsModeDescriptors& ModeDescriptorCache::GetDescriptors() const
{
    // A null pointer stands for the defaults, whereas an installed empty set is used as it is and
    // has no modes.
    return descriptors_ ? *descriptors_ : detail::DefaultModes();
}

// The first of two descriptors with the same ID wins. The pointer leads into the current set, so
// do not keep it across SetDescriptors or UseDefaultDescriptors, which may free that set.
const AdjustmentsModeDescriptor* ModeDescriptorCache::FindDescriptor(const std::string& mode) const
{
    for (const AdjustmentsModeDescriptor& descriptor : GetDescriptors())
        if (descriptor.GetModeID() == mode)
            return &descriptor;
    return nullptr;
}

std::set<std::string> ModeDescriptorCache::GetAdjustmentsModes() const
{
    std::set<std::string> modes;
    for (const AdjustmentsModeDescriptor& descriptor : GetDescriptors())
        modes.insert(descriptor.GetModeID());
    return modes;
}

bool ModeDescriptorCache::IsValidMode(const std::string& mode) const { return FindDescriptor(mode) != nullptr; }

zvcore::UTF16String ModeDescriptorCache::GetAdjustmentsModeDisplayNameFromModeId(const std::string& mode) const
{
    const AdjustmentsModeDescriptor* descriptor = FindDescriptor(mode);
    // An unknown mode gives an empty string, not an error; IsValidMode tells whether the mode
    // exists.
    return descriptor ? zvcore::config::Localizer::Get()->GetLocalizedString(descriptor->GetDisplayNameKey().c_str())
                      : zvcore::UTF16String();
}

bool ModeDescriptorCache::GetClipTypeFromAdjustmentsMode(const std::string& mode, ClipType& type) const
{
    // A clip whose mode is taken back to none is a clip of no type.
    if (mode == kAdjustmentsModeUnknown) {
        // Answered before the search, so it succeeds without a descriptor for this ID.
        type = kClipType_NotSet;
        return true;
    }
    const AdjustmentsModeDescriptor* descriptor = FindDescriptor(mode);
    if (!descriptor)
        return false;
    type = descriptor->GetClipType();
    return true;
}

void ModeDescriptorCache::SetDescriptors(AdjustmentsModeDescriptors descriptors)
{
    descriptors_ = std::make_shared<const AdjustmentsModeDescriptors>(std::move(descriptors));
}

void ModeDescriptorCache::UseDefaultDescriptors() { descriptors_.reset(); }

void ModeDescriptorCache::SetDescriptors(std::shared_ptr<const AdjustmentsModeDescriptors> descriptors)
{
    // Null becomes an empty set, since storing it as null would bring back the defaults. No mode
    // then has a descriptor until another set is installed or the defaults are restored.
    if (!descriptors)
        descriptors = std::make_shared<const AdjustmentsModeDescriptors>();
    descriptors_ = std::move(descriptors);
}

} // namespace tonewise
