#pragma once
// Makes the players of the back end, and keeps the process-wide tuning they are made with.

#include <cstdint>

namespace hbe {

class NewPlayerFactory {
public:
    /// How many buffers of offline-processed audio are fetched ahead of playback; kept as given,
    /// 8 until set.
    static void SetNumOfflineProcessPrefetchBuffers(int32_t count);
    static int32_t GetNumOfflineProcessPrefetchBuffers();
    /// How many of those buffers must be ready before playback starts; kept as given, 8 until set.
    static void SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback(int32_t count);
    static int32_t GetNumOfflineProcessPrefetchBuffersNeededToStartPlayback();

    NewPlayerFactory() = delete;
};

} // namespace hbe
