// Process-wide tuning of the players and renderers; read by whichever thread builds a player.

#include <atomic>

#include "hbe/AudioTrackGroupRenderer.h"
#include "hbe/NewPlayerFactory.h"

namespace hbe {

namespace {
// Each value is its own atomic, so a reader gets a whole number without a lock, but two values set
// one after the other can be seen with only the first changed.
std::atomic<int32_t> gPrefetchBuffers{8};
std::atomic<int32_t> gPrefetchBuffersToStart{8};
std::atomic<int32_t> gScrubbingFadeLength{128};
} // namespace

void NewPlayerFactory::SetNumOfflineProcessPrefetchBuffers(int32_t count) { gPrefetchBuffers = count; }
int32_t NewPlayerFactory::GetNumOfflineProcessPrefetchBuffers() { return gPrefetchBuffers; }

// The count is stored as given, without comparison against the number of prefetch buffers, which
// also starts at 8.
void NewPlayerFactory::SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback(int32_t count)
{
    gPrefetchBuffersToStart = count;
}
int32_t NewPlayerFactory::GetNumOfflineProcessPrefetchBuffersNeededToStartPlayback() { return gPrefetchBuffersToStart; }

void AudioTrackGroupRenderer::SetScrubbingFadeLength(int32_t frames) { gScrubbingFadeLength = frames; }
int32_t AudioTrackGroupRenderer::GetScrubbingFadeLength() { return gScrubbingFadeLength; }

} // namespace hbe
