#pragma once
// The small functions every section model shares: nested paths of the panel's values in a clip,
// a component's stored on/off flag and GUID, a relative near-equality of floats, two path tests,
// and the handler that keeps a section's stored component GUIDs right in copies of a clip.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/Guid.h"

namespace hbe {
class Clip;
}

namespace app::Tonewise {

/// The elements joined by hbe::kStdPropertyDelimiter; nothing is escaped.
std::string MakeNestedPath(std::string a, std::string b);
std::string MakeNestedPath(std::string a, std::string b, std::string c);
std::string MakeNestedPath(std::string a, std::string b, std::string c, std::string d);
/// Decimal text.
std::string IntToString(int value);
/// section, control, "UUID".
std::string MakeComponentUuidPath(std::string sectionKey, std::string controlKey);

/// Always true; `enabled` is the stored flag, false when none is stored.
bool ReadComponentEnabledProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& sectionKey,
                                  const std::string& controlKey, bool& enabled);
/// True when it wrote; false when the stored flag (false when absent) already equals `enabled`.
bool WriteComponentEnabledProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& sectionKey,
                                   const std::string& controlKey, bool enabled);
/// The stored GUID; the zero GUID when none is stored or the clip is null.
zvcore::utility::Guid ReadComponentUuidProperty(const boost::intrusive_ptr<hbe::Clip>& clip,
                                                const std::string& sectionKey, const std::string& controlKey);

/// Equal, or hi * tolerance > hi - lo of the two (of their magnitudes when both are negative);
/// with tolerance 0 only equality. 0 and a non-zero value are never nearly equal.
bool IsNearlyEqual(float a, float b, float relativeTolerance);
/// The prefix opens a non-empty path (an empty prefix opens every non-empty path).
bool PathStartsWith(const std::string& path, const std::string& prefix);
/// The path ends with a non-empty suffix.
bool PathEndsWith(const std::string& path, const std::string& suffix);

/// The clip-cloning handler of one (section, control) pair: a copy's rack holds new components,
/// so the GUID the section stored for its control is moved to the copy's component in the slot
/// where the source's named one sits. Audio-source-sequence clips only; a GUID naming no slot, or
/// a copy with nothing in that slot, keeps the copied GUID.
void RemapComponentUuidOnClipClone(const boost::intrusive_ptr<hbe::Clip>& source,
                                   const boost::intrusive_ptr<hbe::Clip>& clone, const std::string& sectionKey,
                                   const std::string& controlKey);
/// Installs RemapComponentUuidOnClipClone for the pair with the back end's clone observers.
void ObserveClipCloningFor(const std::string& sectionKey, const std::string& controlKey);

} // namespace app::Tonewise
