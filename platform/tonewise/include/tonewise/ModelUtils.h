#pragma once
// Conversions between a parameter's normalised value and its physical value: linear between the
// parameter's two bounds (normalised 0 is the first bound, 1 the second).

namespace tonewise::modelutils {

/// (value - bound1) / (bound2 - bound1); 0 when the bounds are equal.
float ToNormalized(float bound1, float bound2, float value);
/// bound1 + (bound2 - bound1) * normalized.
float ToPhysical(float bound1, float bound2, float normalized);

} // namespace tonewise::modelutils
