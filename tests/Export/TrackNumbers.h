#pragma once
// The numbers the per-track exporter gives the tracks it writes, in the order they are added: from
// 0, passing over those of the session's own master and metronome and of a new session's (a
// written description opens into one, which would take a track of such a number for a duplicate).

#include <cstdint>
#include <set>
#include <vector>

#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"

namespace exporttest {

inline std::vector<uint32_t> WrittenTrackNumbers(const boost::intrusive_ptr<app::MultitrackDocument>& session,
                                                 size_t count)
{
    std::set<uint32_t> taken;
    for (const auto& sequence :
         {session->GetMultitrackSequence(), hbe::MultitrackSequence::Create(u"", {zvmediatypes::kAudioChannel_Left,
                                                                                 zvmediatypes::kAudioChannel_Right},
                                                                            48000)}) {
        taken.insert(uint32_t(sequence->GetAudioTrackGroup()->GetMasterTrack()->GetID()));
        taken.insert(uint32_t(sequence->GetAudioTrackGroup()->GetMetronomeTrack()->GetID()));
    }
    std::vector<uint32_t> numbers;
    for (uint32_t n = 0; numbers.size() < count; ++n)
        if (!taken.count(n))
            numbers.push_back(n);
    return numbers;
}

} // namespace exporttest
