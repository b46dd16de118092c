#pragma once
// Speech alignment: makes a target recording follow the timing of a source (reference)
// recording. The operation reads both inputs block by block, finds the time map between them
// (hbe/VoxmatchAnalysis.h: features, a banded warping path, a smoothed map every 100 ms) and
// renders the target stretched piece by piece to that map, pitch kept (an offline stretcher
// given the map's points as key frames), into the destination, front to back from position
// 0 on. Progress goes by frames read and written; a cancel is seen between
// blocks. A failure (missing or mismatched inputs, an unreadable input, a refused write) ends it
// as failed with the reason. Deterministic: the same inputs give the same output.
//
// The parameters:
// - option1: the width of the band the path may use around the diagonal, in percent of the
//   longer recording (10 for 0 or less; at most 100). Wider finds larger timing differences, at
//   proportionally more time and memory.
// - option2, option3: kept and reported (GetOption2, GetOption3); this analysis does not use them.
// - flag1: the output ends exactly at the source's length (cut, or padded with silence);
//   without it the output is all the stretcher gives for the target.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/VoxmatchAnalysis.h"

namespace hbe {

class AudioSourceSequenceInterface;
class BasicOAudioInterface;

class VoxmatchAnalyzeOperation final : public AsyncOperation {
public:
    /// Aligns `targetDuration` frames of the target from its start to `sourceDuration` frames of
    /// the source from its start. Both inputs must have one rate; the destination has the target's
    /// channels.
    VoxmatchAnalyzeOperation(const boost::intrusive_ptr<AudioSourceSequenceInterface>& source,
                             const boost::intrusive_ptr<AudioSourceSequenceInterface>& target,
                             const boost::intrusive_ptr<BasicOAudioInterface>& destination, int64_t sourceDuration,
                             int64_t targetDuration, int32_t option1, int32_t option2, int32_t option3, bool flag1);
    ~VoxmatchAnalyzeOperation() override;

    int64_t GetSourceDuration() const { return sourceDuration_; }
    int64_t GetTargetDuration() const { return targetDuration_; }
    int32_t GetOption1() const { return option1_; }
    int32_t GetOption2() const { return option2_; }
    int32_t GetOption3() const { return option3_; }
    bool GetFlag1() const { return flag1_; }
    const boost::intrusive_ptr<BasicOAudioInterface>& GetDestination() const { return destination_; }

    /// After the end: frames written to the destination.
    int64_t GetOutputLength() const;
    /// After a completed run: the time map found (source time to target time, in samples).
    std::vector<voxmatch::TimeMapPoint> GetTimeMap() const;

protected:
    void Process() override;

private:
    struct Result;
    boost::intrusive_ptr<AudioSourceSequenceInterface> source_;
    boost::intrusive_ptr<AudioSourceSequenceInterface> target_;
    boost::intrusive_ptr<BasicOAudioInterface> destination_;
    int64_t sourceDuration_;
    int64_t targetDuration_;
    int32_t option1_;
    int32_t option2_;
    int32_t option3_;
    bool flag1_;
    std::unique_ptr<Result> result_;
};

} // namespace hbe
