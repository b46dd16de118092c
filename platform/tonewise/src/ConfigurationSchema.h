#pragma once
// The property-list form of a section configuration, written for the library's own modes and read
// back (from those, or from a session) into a section definition.
//
//   "SectionKey" text, "DisplayName" UTF-16 text, "EnableParam" int
//   "Params"   { "Count" int, "0".."Count-1" { "ID" int (its index), "Default", "Bound1", "Bound2" float,
//                "Flags" unsigned, "Name", "DisplayName", "ConstantName" text } }
//   "Controls" { "Count" int, "0".. { "ComponentID" UTF-16 text, "ControlKey" text, "EnableParam" int,
//                "CPUIntensive" bool, "Mappings" { "Count" int, "0".. { "Param" int,
//                "ComponentParam" unsigned, "Curve" int, "Points" float array, "ModifierParam" int } } } }
// plus the section's own keys (SectionConfigs.h).

#include <string>
#include <vector>

#include "tonewise/ControlDefinition.h"
#include "tonewise/ParamDefinition.h"
#include "tonewise/SectionDefinition.h"
#include "zvcore/proplist/PropList.h"

namespace tonewise::schema {

/// The most parameters, controls and mappings per control a configuration may hold, and the
/// highest effect parameter index a mapping may name.
inline constexpr int kMaxParams = 256;
inline constexpr int kMaxControls = 32;
inline constexpr int kMaxMappings = 256;
inline constexpr uint32_t kMaxComponentParam = 1024;

/// Writes the section's entries into `out` (other keys stay).
void WriteSection(zvcore::proplist::PropList& out, const std::string& sectionKey,
                  const zvcore::UTF16String& displayName, int32_t enableParam,
                  const std::vector<ParamDefinition>& params, const std::vector<ControlDefinition>& controls);

/// Reads a definition of model `model`; false on any missing, mistyped or out-of-range entry.
bool ReadSection(const std::string& model, const zvcore::proplist::PropList& configuration, SectionDefinition& out);

} // namespace tonewise::schema
