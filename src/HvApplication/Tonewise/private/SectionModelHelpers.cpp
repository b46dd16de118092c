/*
 * Builds the delimiter-joined paths under which section settings are kept in a clip's property
 * list, and reads, writes and remaps the component entries stored there. The longer path builders
 * nest the two-part one, and the component functions take their keys from them. Cloning uses most
 * of this together: an observer registered for one section and control reads the component UUID
 * from the source clip and points the clone's entry at the clone's own component. The float
 * comparison and the path prefix and suffix tests stand apart and keep no state.
 */
#include "Tonewise/SectionModelHelpers.h"

#include <cstdio>

#include "Tonewise/ClipProperties.h"
#include "Tonewise/TonewiseKeys.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/Clip.h"
#include "hbe/PropertyList.h"

namespace app::Tonewise {

std::string MakeNestedPath(std::string a, std::string b)
{
    return std::move(a) + hbe::kStdPropertyDelimiter + std::move(b);
}

std::string MakeNestedPath(std::string a, std::string b, std::string c)
{
    return MakeNestedPath(MakeNestedPath(std::move(a), std::move(b)), std::move(c));
}

std::string MakeNestedPath(std::string a, std::string b, std::string c, std::string d)
{
    return MakeNestedPath(MakeNestedPath(std::move(a), std::move(b), std::move(c)), std::move(d));
}

std::string IntToString(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%i", value);
    return text;
}

std::string MakeComponentUuidPath(std::string sectionKey, std::string controlKey)
{
    return MakeNestedPath(std::move(sectionKey), std::move(controlKey), kUUIDKey);
}

// The result is true even when the clip has no such entry, so it does not tell whether one was
// stored.
bool ReadComponentEnabledProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& sectionKey,
                                  const std::string& controlKey, bool& enabled)
{
    enabled = false;
    GetClipProperty(clip, MakeNestedPath(sectionKey, controlKey, kEnabledKey), enabled);
    return true;
}

// A missing entry reads as off, so writing false to a clip without one returns false and stores
// nothing.
bool WriteComponentEnabledProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& sectionKey,
                                   const std::string& controlKey, bool enabled)
{
    bool current = false;
    ReadComponentEnabledProperty(clip, sectionKey, controlKey, current);
    if (current == enabled)
        return false;
    return SetClipProperty(clip, MakeNestedPath(sectionKey, controlKey, kEnabledKey), enabled);
}

zvcore::utility::Guid ReadComponentUuidProperty(const boost::intrusive_ptr<hbe::Clip>& clip,
                                                const std::string& sectionKey, const std::string& controlKey)
{
    zvcore::utility::Guid guid;
    std::string text;
    if (GetClipProperty(clip, MakeComponentUuidPath(sectionKey, controlKey), text))
        zvcore::utility::Guid::StringToGUID(text, guid);
    return guid;
}

// The tolerance is a share of the larger magnitude: for -23.0, -23.02 and 0.001, the limit is
// 23.02 * 0.001 = 0.02302, the gap is 0.02, and the two match.
bool IsNearlyEqual(float a, float b, float relativeTolerance)
{
    if (a == b)
        return true;
    float hi = a > b ? a : b, lo = a > b ? b : a;
    // If the larger value is negative, both are. Swapping them with the sign change keeps hi the
    // larger magnitude; otherwise the product below would be negative and no unequal pair could
    // match.
    if (hi < 0.0f) {
        const float magnitudeHi = -lo, magnitudeLo = -hi;
        hi = magnitudeHi;
        lo = magnitudeLo;
    }
    if (relativeTolerance == 0.0f)
        return hi - lo == 0.0f;
    return hi * relativeTolerance > hi - lo;
}

bool PathStartsWith(const std::string& path, const std::string& prefix)
{
    return !path.empty() && path.find(prefix) == 0;
}

bool PathEndsWith(const std::string& path, const std::string& suffix)
{
    if (suffix.empty() || suffix.size() > path.size())
        return false;
    // The last occurrence is enough, since a suffix that ends the path has no later match.
    const size_t at = path.rfind(suffix);
    return at != std::string::npos && at + suffix.size() == path.size();
}

void RemapComponentUuidOnClipClone(const boost::intrusive_ptr<hbe::Clip>& source,
                                   const boost::intrusive_ptr<hbe::Clip>& clone, const std::string& sectionKey,
                                   const std::string& controlKey)
{
    const auto* from = dynamic_cast<const hbe::AudioSourceSequenceClip*>(source.get());
    const auto* to = dynamic_cast<const hbe::AudioSourceSequenceClip*>(clone.get());
    if (!from || !to)
        return;
    const zvcore::utility::Guid stored = ReadComponentUuidProperty(source, sectionKey, controlKey);
    if (stored.IsNil())
        return;
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = from->GetAudioHvCompRack();
    const boost::intrusive_ptr<hbe::AudioHvCompRack> copy = to->GetAudioHvCompRack();
    if (!rack)
        return;
    // Racks are paired by slot number: the source slot holding the stored UUID picks the clone's
    // slot. If that slot is empty in the clone, its entry stays as it was.
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot) {
        const boost::intrusive_ptr<hbe::AudioHvComp> component = rack->GetSlotInfo(slot).component;
        if (!component || component->GetGuid() != stored || !copy)
            continue;
        if (const boost::intrusive_ptr<hbe::AudioHvComp> copied = copy->GetSlotInfo(slot).component)
            clone->GetPropertyList()->SetNestedProperty(tonewise::kBasicAdjustmentsProperty,
                                                        MakeComponentUuidPath(sectionKey, controlKey),
                                                        copied->GetGuid().AsStdString());
    }
}

void ObserveClipCloningFor(const std::string& sectionKey, const std::string& controlKey)
{
    // The keys are captured by value because the observer outlives this call and its reference
    // arguments.
    hbe::Clip::ObserveClipCloning(
        [sectionKey, controlKey](const boost::intrusive_ptr<hbe::Clip>& source,
                                 const boost::intrusive_ptr<hbe::Clip>& clone) {
            RemapComponentUuidOnClipClone(source, clone, sectionKey, controlKey);
        });
}

} // namespace app::Tonewise
