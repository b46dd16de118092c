#pragma once
// Finding clicks and pops: where a sample departs from what the samples before it predict, by
// far more than the residual's running floor.

#include <cstdint>
#include <memory>
#include <vector>

namespace dsp::clicks {

/// One click: its sample and how far its prediction residual stands above the floor there.
struct ClickEvent {
    int64_t position = 0;
    float levelDb = 0.0f;
};

/// What the click remover's threshold search reads.
struct ClickLevels {
    /// Detection threshold, dB above the running floor: the clicks found lie above it, and
    /// everything that is not a click below.
    double thresholdDb = 0.0;
    /// The residual's floor over the range, dB of full scale.
    double floorDb = 0.0;
    /// Clicks above the threshold; 0 when the range has none.
    int64_t clickCount = 0;
};

/// Scans one channel in chunks, in order.
class ClickScanner {
public:
    /// Candidates start this far above the floor; the loudest kMaxEvents are kept.
    static constexpr double kMinEventDb = 9.0;
    static constexpr size_t kMaxEvents = 8192;

    ClickScanner();
    ~ClickScanner();
    ClickScanner(const ClickScanner&) = delete;
    ClickScanner& operator=(const ClickScanner&) = delete;

    void Process(const float* samples, int64_t count);
    /// Scans what is still held back; Process takes nothing after it.
    void Finish();

    /// The candidates kept, by position.
    std::vector<ClickEvent> GetEvents() const;
    /// The floors of the blocks scanned (linear), for the floor of several channels.
    const std::vector<float>& GetBlockFloors() const;

    /// Positions of the candidates at or above `thresholdDb`.
    std::vector<int64_t> Detect(double thresholdDb) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// The threshold search over the channels of a range: the widest step down in level among the
/// loudest candidates (at least kMinGapDb) separates the clicks from everything else; without
/// one the threshold lies above every candidate.
ClickLevels FindClickLevels(const std::vector<const ClickScanner*>& channels);

constexpr double kMinGapDb = 6.0;

} // namespace dsp::clicks
