#pragma once
// Reads a render source at a speed other than 1 on the prefetch worker: forwards or backwards
// along the time line, resampled by the speed (libsoxr) so that each frame heard moves the
// position by the speed.

#include <cstdint>
#include <memory>
#include <vector>

#include "zvplayer/AudioRenderSource.h"

struct soxr;

namespace zvplayer {

class Varispeed {
public:
    Varispeed();
    ~Varispeed();
    Varispeed(const Varispeed&) = delete;
    Varispeed& operator=(const Varispeed&) = delete;

    /// Starts reading at `speed` (not 0) from `position`, within [low, high). False when the
    /// resampler cannot be made.
    bool Reset(int32_t channels, double speed, int64_t position, int64_t low, int64_t high);
    bool IsActive() const { return active_; }
    void Deactivate() { active_ = false; }
    /// Up to `capacity` frames into `out`; the time-line position of the first of them in
    /// `position`. `finished` once the bound is reached and all is out.
    int32_t Fill(AudioRenderSource* source, float* const* out, int32_t capacity, int64_t& position, bool& finished);
    double GetSpeed() const { return speed_; }

private:
    void ReadChunk(AudioRenderSource* source);

    bool active_ = false;
    double speed_ = 1.0;
    int direction_ = 1;
    int32_t channels_ = 1;
    int64_t origin_ = 0;
    int64_t low_ = 0;
    int64_t high_ = 0;
    int64_t readPosition_ = 0;
    int64_t produced_ = 0; // frames out since the reset
    bool flushing_ = false;
    bool finished_ = false;
    std::vector<std::vector<float>> input_;
    std::vector<const float*> inputPlanes_;
    std::vector<float*> outputPlanes_;
    int32_t inputOffset_ = 0;
    int32_t inputLeft_ = 0;
    struct SoxrDeleter {
        void operator()(soxr* s) const;
    };
    std::unique_ptr<soxr, SoxrDeleter> soxr_;
};

} // namespace zvplayer
