#pragma once
// Shows a time in samples as text in one of the time display formats.

#include <cstdint>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/utility/TimecodeFormat.h"

namespace zvmediatypes::utility {

struct BeatInfo;

/// Writes `samples` at `sampleRate` into `out` in `format` (TimecodeFormat.h). Every format
/// counts whole units down (a frame is shown once it has fully begun); a negative time is shown
/// as "-" and the text of its magnitude (no sign when that text is zero).
/// - `framesPerSecond` is used by kTimecodeFormat_SMPTE and kTimecodeFormat_Frames only.
/// - `beatInfo` is used by kTimecodeFormat_BarsBeats only: tempo in beats of `noteLength` (4 a
///   quarter note) a minute, `beatsPerBar` of them to a bar, `ticksPerQuarterNote` ticks to a
///   quarter note, and bar 1 beginning `offset` seconds into the time line.
/// - `isDuration`: the value is a length rather than a position. Bars and beats of a length count
///   from 0 ("0:0.00") and ignore the offset; positions count from bar 1, beat 1 ("1:1.00").
/// Returns false, with `out` empty, for an unknown format, a sample rate below 1, a frame rate below
/// 1 where one is used, or missing or unusable beat information for bars and beats.
bool ConvertSamplesToTimecode(zvcore::UTF16String& out, int64_t samples, int32_t sampleRate, TimecodeFormat format,
                              int32_t framesPerSecond, const BeatInfo* beatInfo, bool isDuration);

} // namespace zvmediatypes::utility
