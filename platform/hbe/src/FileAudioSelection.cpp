/*
 * Turns a whole audio file into a selection by making block references for its channels and
 * pairing each with the file's sample rate and that channel's description.
 */
#include "FileAudioSelection.h"

#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hbe::detail {

void SelectWholeFile(const boost::intrusive_ptr<afs::VirtualAudioFile>& file, AudioSelection& audio)
{
    // Cleared before the early return, so entries from an earlier call do not remain.
    audio.clear();
    const int64_t frames = file ? file->GetSampleCount() : 0;
    if (frames <= 0)
        return;
    const AudioFormat format = file->GetFormat();
    auto refs = AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, frames, 0, file);
    for (size_t c = 0; c < refs.size(); ++c)
        audio[unsigned(c)] = AudioSourceChannelSelectionInfo(0, format.GetSampleRate(), std::move(refs[c]),
                                                             format.GetChannelDescription(int(c)));
}

} // namespace hbe::detail
