#pragma once
// Performance switches of the back end, process-wide and safe to read on any thread.

namespace hbe::perf {

/// Whether effects that are bypassed still process audio during playback (so that un-bypassing
/// them is heard at once, at the cost of the processing time). Off until set.
bool GetShouldProcessEffectsWhenBypassed();
void SetShouldProcessEffectsWhenBypassed(bool process);

/// Threads an offline mix renders the tracks of a block on: 0 (the default) one per core, 1 the
/// operation's own thread alone. The bits of a mix are the same whatever the count.
unsigned GetMixerThreadCount();
void SetMixerThreadCount(unsigned threads);

/// The largest block, in samples, a sequence renderer hands out at once (AudioSourceSequenceRenderer):
/// what a caller that renders a range chunk by chunk takes as its chunk size and tells the
/// component it renders through.
int GetSequenceRendererBlockSize();

} // namespace hbe::perf
