#pragma once
// How every DSP test object ends its run: the processed range is written chunk by chunk into a
// new temporary audio file (32-bit float at the sequence's rate and layout), its peaks gathered in
// the same pass, and the file spliced into the active waveform document's sequence in place of the
// range, in one main-thread step. The splice makes no history entry; a splice that took marks the
// document explicitly dirty, so that closing it asks and a save writes the new audio.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"

namespace hsc::dom::dsptests {

/// The run's target: the active waveform document's sequence and the range to process (the
/// selection, or the whole sequence without one).
struct WriteBackTarget {
    boost::intrusive_ptr<app::WaveDocument> document;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence;
    int channels = 0;
    int sampleRate = 0;
    int64_t start = 0;
    int64_t length = 0;
};

/// The active document as a target; none without an active waveform document, its sequence, or
/// audio in the range (an empty sequence without selection).
std::optional<WriteBackTarget> FindTarget();

/// 32-bit float at the sequence's rate and layout.
hbe::AudioFormat OutputFormat(const hbe::AudioSourceSequence& sequence);

enum class Insertion {
    kReplace,   ///< the range removed and the new audio inserted there (the length may change)
    kOverwrite, ///< the new audio written over the sequence at its positions
    kWhole,     ///< the new audio the sequence's whole content, at the file's rate (a whole-file
                ///< run that changes the rate; the sequence's sample type and layout kept)
};

struct WriteBackSettings {
    int64_t chunk = 0;             ///< samples per chunk, at least 1
    int64_t skip = 0;              ///< samples at the file's head that are not used (a delay)
    bool writeBeforePeaks = false; ///< order of the two steps of each chunk
    Insertion insertion = Insertion::kReplace;
    bool writeFailureEndsRun = true; ///< a failed write ends the run with false, the document unchanged
};

/// Fills `buffers` (one pointer per channel, pointing at `count` samples the producer owns) with
/// the processed audio of [position, position + count) of the sequence. False ends the run.
using Producer = std::function<bool(int64_t position, int64_t count, std::vector<float*>& buffers)>;

/// Writes `length` samples (the range's, or more for a test that writes a delayed tail) from the
/// producer, then splices [start, start + length - skip) on the main thread. The splice's result
/// is the run's.
bool WriteBack(const WriteBackTarget& target, const WriteBackSettings& settings, const Producer& producer,
               int64_t length);

/// The result file of a run and its peaks, for a run whose chunks are not those of its range
/// (WriteBack is this with one chunk per producer call). The frames of the skipped head are
/// dropped as they come, so the file and its peaks begin with the first frame used.
class ResultWriter {
public:
    /// A new temporary file in `format` (32-bit float; OutputFormat, or another rate), its peaks
    /// at the rate's block size. Check IsOpen.
    ResultWriter(const WriteBackTarget& target, const hbe::AudioFormat& format, int64_t skip);
    ~ResultWriter();
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    bool IsOpen() const;
    /// Appends `count` frames of every channel (the skipped head not written). False when the
    /// write failed (a run that goes on splices a file shorter than it was told).
    bool Write(const std::vector<float*>& buffers, int64_t count, bool writeBeforePeaks);
    /// Frames given to Write, the skipped head included.
    int64_t GetWritten() const;
    /// Splices what was written after the skip in place of the range, on the main thread; false
    /// (the document unchanged) when nothing lies past the skip or the back end refuses the
    /// splice.
    bool Splice(Insertion insertion);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The splice alone, on the calling thread (the back end refuses any thread but the main one).
/// kWhole takes `sampleRate` as the sequence's new rate.
bool Splice(const WriteBackTarget& target, Insertion insertion, const hbe::AudioSelection& selection,
            int sampleRate = 0);

} // namespace hsc::dom::dsptests
