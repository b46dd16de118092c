#pragma once
// What the edit commands of the waveform document share: the marker edit that follows a deletion
// from every channel, and what a finished render hands its completion.

#include <cstdint>
#include <optional>

#include <boost/intrusive_ptr.hpp>

#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AsyncOperation;
class AsyncSequenceRenderOperation;
}

namespace zvundo {
class Action;
}

namespace app {

/// The marker edit of deleting `length` samples at `start` from a file of `duration` samples:
/// at `start`, or at the end of the file when markers are locked to the time line, so only the
/// markers in the samples that go from the end are touched. Null when no marker is touched or the
/// asset has no metadata.
boost::intrusive_ptr<zvundo::Action> CreateDeleteTimeMarkerAction(WaveDocument& document, int64_t start,
                                                                  int64_t length, int64_t duration, bool locked);

/// What a finished render of a range hands its completion: the range rendered (after a cancel
/// whose partial audio is kept, the part that was), its audio, and the document's sequence with
/// an editor of it.
struct RenderedRange {
    hbe::AsyncSequenceRenderOperation* render = nullptr; ///< the operation, for what its kind adds
    WaveDocument::SequencePtr sequence;
    boost::intrusive_ptr<AudioSourceSequenceEditor> editor;
    int64_t start = 0;
    int64_t length = 0;
    hbe::AudioSelection audio;
};

/// The range a render finished with. Nothing without an asset or an operation, for a failed
/// result (which CheckAsyncOperationResult reports, and only then), another kind of operation,
/// nothing rendered, or without a sequence.
std::optional<RenderedRange> TakeRenderedRange(WaveDocument& document,
                                               const boost::intrusive_ptr<hbe::AsyncOperation>& operation);

/// An editor's action that puts audio of a range's length in its place.
using BuildInPlace = boost::intrusive_ptr<zvundo::Action> (AudioSourceSequenceEditor::*)(
    int64_t, int64_t, const hbe::AudioSelection&) const;

/// The shared completion of the edits that replace the rendered range by audio of the same
/// length: one history entry, named `name` (the action's own name when empty), the selection
/// kept in length at the range's start. The rendered range is what is replaced: after a cancel
/// whose partial audio is kept, only the part that was rendered. Nothing when TakeRenderedRange
/// gives nothing.
void CompleteInPlaceEdit(WaveDocument& document, const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                         BuildInPlace build, const zvcore::UTF16String& name = {});

} // namespace app
