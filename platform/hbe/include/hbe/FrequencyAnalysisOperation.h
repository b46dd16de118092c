#pragma once
// The averaged spectrum of a range of some channels: frames of a power-of-two size, half
// overlapping, windowed, their power averaged per bin (a range shorter than a frame is one
// zero-padded frame). The blocks of the range are captured from the channels when the operation
// is made (main thread); the rate is that of the sequence the channels belong to.

#include <cstdint>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"

namespace hbe {

/// FFT sizes by code: 2^(code + 5), 32 to 65536.
enum FFTSize : int {
    kFFTSize_32 = 0,
    kFFTSize_64 = 1,
    kFFTSize_128 = 2,
    kFFTSize_256 = 3,
    kFFTSize_512 = 4,
    kFFTSize_1024 = 5,
    kFFTSize_2048 = 6,
    kFFTSize_4096 = 7,
    kFFTSize_8192 = 8,
    kFFTSize_16384 = 9,
    kFFTSize_32768 = 10,
    kFFTSize_65536 = 11,
};

/// Analysis windows by code.
enum WindowType : int {
    kWindowType_Rectangular = 0,
    kWindowType_Triangular = 1,
    kWindowType_Hann = 2,
    kWindowType_Hamming = 3,
    kWindowType_BlackmanHarris = 4,
    kWindowType_Blackman = 5,
    kWindowType_Welch = 6,
    kWindowType_FlatTop = 7,
};

/// The result of a frequency analysis. Immutable once made.
class FrequencyAnalysisResultData : public zvcore::utility::RefCountedObject {
public:
    FrequencyAnalysisResultData(int fftSize, int sampleRate, int64_t frames, std::map<int, std::vector<float>> levels);

    int GetFFTSize() const { return fftSize_; }
    int GetSampleRate() const { return sampleRate_; }
    /// Frames averaged.
    int64_t GetFrameCount() const { return frames_; }
    /// Levels per channel: fftSize / 2 + 1 bins, bin k at k * rate / fftSize Hz.
    int GetBinCount() const { return fftSize_ / 2 + 1; }
    double GetBinFrequency(int bin) const { return double(bin) * sampleRate_ / fftSize_; }
    /// The channel indices analysed, ascending.
    std::vector<int> GetChannelIndices() const;
    /// The levels of a channel in dB (a full-scale sine centred on a bin reads 0 dB there, -300
    /// where nothing was heard); empty for a channel not analysed.
    const std::vector<float>& GetChannelLevels(int channelIndex) const;

private:
    int fftSize_;
    int sampleRate_;
    int64_t frames_;
    std::map<int, std::vector<float>> levels_;
};

class FrequencyAnalysisOperation final : public AsyncOperation {
public:
    FrequencyAnalysisOperation(const zvcore::UTF16String& progressDescription,
                               const zvcore::UTF16String& generalDescription, const AudioSourceChannelGroup& channels,
                               int64_t start, int64_t length);
    ~FrequencyAnalysisOperation() override;

    /// Before the start: the FFT size and window codes (others fail the analysis).
    void Initialize(FFTSize fftSize, WindowType windowType);

    int64_t GetStart() const { return start_; }
    int64_t GetLength() const { return length_; }
    /// The result once the analysis completed; null before and after a failure or a cancel.
    boost::intrusive_ptr<FrequencyAnalysisResultData> GetResultData() const;

protected:
    void Process() override;

private:
    struct Input;
    int64_t start_;
    int64_t length_;
    std::unique_ptr<Input> input_;
};

} // namespace hbe
