#pragma once
// What the commands over the selection start from: the sequence, the range and the selected
// channels, gathered in the order the commands check them.

#include <cstdint>
#include <optional>

#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"

namespace app {

/// The sequence a command over the selection edits or reads, its range and its channels.
struct SelectionTarget {
    WaveDocument::SequencePtr sequence;
    int64_t start = 0;
    int64_t length = 0;
    WaveDocument::ChannelGroup group;
};

/// What a command does with an empty time selection.
enum class EmptySelection {
    Ends,             ///< the command ends
    SelectsWholeFile, ///< the whole file is selected first; an empty file ends the command
    MeansWholeFile,   ///< the command takes the whole file, the selection left as it is; an empty file ends it
    IsKept,           ///< the command takes the empty range at the selection's left
};

/// Whether the document's action region becomes the range before the command goes on.
enum class ActionRegion { Set, Untouched };

/// The document's sequence, range and selected channels. Nothing, and nothing else done, without
/// an asset; otherwise the empty selection is handled as `empty` says (the only step that may
/// change the document), then nothing for an empty range (unless kept), no selected channel or no
/// sequence. With ActionRegion::Set, the action region is the range when something is returned.
std::optional<SelectionTarget> GatherSelectionTarget(WaveDocument& document, EmptySelection empty,
                                                     ActionRegion region);

} // namespace app
