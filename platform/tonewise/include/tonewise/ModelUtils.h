#pragma once
// Conversions between a parameter's normalised value and its physical value: linear between the
// parameter's two bounds (normalised 0 is the first bound, 1 the second); and the settings that a
// set of clips shares.

#include <string>

#include "tonewise/MixTypeClipModelInterface.h"
#include "zvcore/utility/Guid.h"

namespace tonewise::modelutils {

/// (value - bound1) / (bound2 - bound1); 0 when the bounds are equal.
float ToNormalized(float bound1, float bound2, float value);
/// bound1 + (bound2 - bound1) * normalized.
float ToPhysical(float bound1, float bound2, float normalized);

/// The adjustments mode every clip has: 0 and the mode; kResult_ModelsDiffer when two clips have
/// different modes, kResult_ValueNotRetrievable for an empty list or a null model, else the first
/// clip model's own non-zero code. `mode` is written only on 0.
int GetAdjustmentsMode(const ClipModelList& clipModels, std::string& mode);
/// The same for the user preset GUID (the null GUID for clips without one): non-zero, `guid` left
/// alone, when the clips carry different presets.
int GetUserPresetGuid(const ClipModelList& clipModels, zvcore::utility::Guid& guid);

} // namespace tonewise::modelutils
