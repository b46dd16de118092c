// The copies of a sequence that renders hear: deep copies of the tracks (and their clips and
// racks) cut down to one signal path, keeping ids, routing, clip selection marks and what is
// silent now.

#include <map>
#include <set>

#include "hbe/AudioFaderComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/MultitrackSequence.h"

namespace hbe {

namespace {

// Clones of a track's clips that keep only the listed ones; source clip -> clone for all kept.
void KeepListedClips(const AudioClipTrack& source, AudioClipTrack& copy, const std::set<const Clip*>* listed,
                     std::map<const AudioClip*, AudioClip*>& clones)
{
    // Source clips and copies are paired by position, so this relies on the track's clone having
    // its clips in the source's order. The list is a local one, so removing a clip from the track
    // leaves the later indices in step.
    auto from = source.ClipBegin();
    ClipContainer::ClipList copies = copy.GetClips();
    for (size_t i = 0; i < copies.size() && from != source.ClipEnd(); ++i, ++from) {
        // A null list keeps every clip. With source clips A, B, C and only B listed, the first and
        // third copies are removed and B maps to the second.
        if (listed && !listed->count(from->get())) {
            copy.RemoveClip(copies[i]);
            continue;
        }
        // Clips of other kinds stay in the copy but get no entry, so they take no part in
        // relinking crossfades.
        if (auto* audio = dynamic_cast<const AudioClip*>(from->get()))
            clones[audio] = static_cast<AudioClip*>(copies[i].get());
    }
}

} // namespace

boost::intrusive_ptr<MultitrackSequence>
MultitrackSequence::CloneForBusMixdown(const boost::intrusive_ptr<BusTrack>& bus) const
{
    // The bus has to belong to this sequence's own group; for null or a foreign bus the caller
    // gets null.
    if (!bus || bus->GetTrackGroup() != audioTracks_.get())
        return nullptr;
    return CloneFor(CloneKind::Bus, bus.get(), {});
}

boost::intrusive_ptr<MultitrackSequence> MultitrackSequence::Clone(bool full) const
{
    // Without `full` the result still has the name, format, duration, master and metronome, but no
    // other tracks.
    return CloneFor(full ? CloneKind::Whole : CloneKind::Empty, nullptr, {});
}

boost::intrusive_ptr<MultitrackSequence>
MultitrackSequence::CloneForClipTrackMixdown(const boost::intrusive_ptr<AudioClipTrack>& track) const
{
    if (!track || track->GetTrackGroup() != audioTracks_.get())
        return nullptr;
    return CloneFor(CloneKind::ClipTrack, track.get(), {});
}

boost::intrusive_ptr<MultitrackSequence>
MultitrackSequence::CloneForClipsMixdown(const std::vector<boost::intrusive_ptr<Clip>>& clips) const
{
    // Clips that are not on a track of this group are ignored, not refused: if none qualifies, the
    // copy holds just the master and any metronome.
    return CloneFor(CloneKind::Clips, nullptr, clips);
}

boost::intrusive_ptr<MultitrackSequence>
MultitrackSequence::CloneForClipsMerge(const std::vector<boost::intrusive_ptr<Clip>>& clips) const
{
    return CloneFor(CloneKind::Merge, nullptr, clips);
}

// Picks the tracks by kind, clones them into a new group around a cloned master, then relinks
// crossfades, repairs routing and finally sets what is silent. Routing waits until all tracks are
// in, because a route can only be judged once its destination had its chance to be copied.
boost::intrusive_ptr<MultitrackSequence>
MultitrackSequence::CloneFor(CloneKind kind, const AudioTrack* target,
                             const std::vector<boost::intrusive_ptr<Clip>>& clips) const
{
    const AudioTrackGroup& group = *audioTracks_;
    boost::intrusive_ptr<AudioTrack> master = group.GetMasterTrack();
    boost::intrusive_ptr<AudioTrack> targetPtr(const_cast<AudioTrack*>(target));

    std::set<const Clip*> listed;
    std::set<const Track*> holders;
    for (const auto& clip : clips)
        if (boost::intrusive_ptr<Track> track = TrackForClip(clip); track && track->GetTrackGroup() == &group) {
            listed.insert(clip.get());
            holders.insert(track.get());
        }

    // Which tracks of this sequence the copy holds besides the master and the metronome.
    auto wanted = [&](const boost::intrusive_ptr<AudioTrack>& track) {
        switch (kind) {
        case CloneKind::Bus:
            // The bus and whatever feeds it, directly or through other buses.
            return track == targetPtr || group.IsUpStream(track, targetPtr);
        case CloneKind::ClipTrack:
            return track == targetPtr;
        case CloneKind::Whole:
            return true;
        case CloneKind::Empty:
            return false;
        case CloneKind::Merge:
            return holders.count(track.get()) != 0;
        case CloneKind::Clips:
            if (holders.count(track.get()))
                return true;
            // The test runs the other way from the bus case: here the track must lie downstream of
            // a clip's track. If T and U both feed bus B and the clip is on T, then T and B are
            // kept and U is not.
            for (const Track* holder : holders)
                if (group.IsUpStream(boost::intrusive_ptr<AudioTrack>(static_cast<AudioTrack*>(const_cast<Track*>(holder))),
                                     track))
                    return true;
            return false;
        }
        return false;
    };

    boost::intrusive_ptr<MultitrackSequence> copy = new MultitrackSequence(GetName(), format_);
    copy->duration_ = duration_;
    boost::intrusive_ptr<MasterTrack> masterCopy =
        boost::static_pointer_cast<MasterTrack>(group.GetMasterTrack()->Clone());
    boost::intrusive_ptr<MetronomeTrack> metronomeCopy =
        group.GetMetronomeTrack() ? group.GetMetronomeTrack()->Clone() : nullptr;
    copy->audioTracks_ = new AudioTrackGroup(copy.get(), masterCopy, metronomeCopy);

    // Silence as it is now; the copy's solo switches are off so that the missing tracks change
    // nothing about what sounds.
    std::vector<std::pair<boost::intrusive_ptr<AudioTrack>, bool>> silence;
    silence.emplace_back(masterCopy, master->IsMuting());
    if (metronomeCopy)
        silence.emplace_back(metronomeCopy, group.GetMetronomeTrack()->IsMuting());

    std::map<const AudioClip*, AudioClip*> clones;
    const bool cutClips = kind == CloneKind::Clips || kind == CloneKind::Merge;
    for (auto it = group.TrackBegin(); it != group.TrackEnd(); ++it) {
        auto track = boost::static_pointer_cast<AudioTrack>(*it);
        // The master and metronome were cloned above to build the group; taking them here would
        // add them twice.
        if (track == master || track == group.GetMetronomeTrack() || !wanted(track))
            continue;
        boost::intrusive_ptr<AudioTrack> trackCopy;
        if (auto clipTrack = boost::dynamic_pointer_cast<AudioClipTrack>(track)) {
            boost::intrusive_ptr<AudioClipTrack> clipCopy = clipTrack->Clone();
            KeepListedClips(*clipTrack, *clipCopy, cutClips ? &listed : nullptr, clones);
            trackCopy = clipCopy;
        } else if (auto bus = boost::dynamic_pointer_cast<BusTrack>(track)) {
            trackCopy = bus->Clone();
        } else {
            continue;
        }
        // The master's index is read anew for each insertion, so every track goes in at the
        // master's current place and the source order is kept.
        copy->audioTracks_->Insert(trackCopy, masterCopy->GetIndex(), false);
        // Merged clips must be heard even when their track is silent now.
        silence.emplace_back(trackCopy, kind != CloneKind::Merge && track->IsMuting());
    }

    // Crossfade links between the copied clips.
    for (const auto& [source, clone] : clones) {
        // A clip without a crossfade partner looks up null, which is never a key, and a partner
        // that was cut is not found either; in both cases no link is set.
        auto head = clones.find(source->GetHeadCrossfadeClip().get());
        if (head != clones.end())
            clone->SetHeadCrossfadeClip(head->second);
        auto tail = clones.find(source->GetTailCrossfadeClip().get());
        if (tail != clones.end())
            clone->SetTailCrossfadeClip(tail->second);
    }

    AudioTrackGroup& copyGroup = *copy->audioTracks_;
    const int32_t masterID = masterCopy->GetID();
    // Clones keep their source's ID, so the stored route numbers can be looked up directly in the
    // copied group.
    for (auto it = copyGroup.TrackBegin(); it != copyGroup.TrackEnd(); ++it) {
        auto* track = static_cast<AudioTrack*>(it->get());
        track->solo_ = false;
        // Routes into tracks the copy left out end nowhere.
        if (track->outputTrack_ > 0 && !copyGroup.GetTrackFromID(track->outputTrack_))
            track->outputTrack_ = -1;
        // Resetting a send empties its slot without moving the others.
        for (auto& send : track->sends_)
            if (send && !copyGroup.GetTrackFromID(send->GetDestinationTrackID()))
                send.reset();
        // Runs after the missing route check, so it has the last word: a target whose output bus
        // was left out is first set to -1, then sent straight to the master. The match is by ID
        // since the clone is another object.
        const bool isTarget = target && track->GetID() == target->GetID();
        if (isTarget && track != masterCopy.get())
            track->outputTrack_ = masterID;
        if (kind == CloneKind::Merge && track != masterCopy.get() && track != metronomeCopy.get()) {
            // The clips as they are: no processing of the tracks they sit on.
            track->rack_->ClearRack();
            track->SetMute(false);
            track->SetMixerStageBypass(AudioTrack::kMixerStage_Fader, true);
            if (track->eq_) // a flat one not yet made processes nothing already
                track->eq_->SetBypass(true);
            track->phaseInvert_ = false;
            for (auto& send : track->sends_)
                send.reset();
            track->outputTrack_ = masterID;
        }
    }
    // Applied last, after the solo and mute switches have been changed above, so the recorded
    // state is what stays.
    for (const auto& [track, muting] : silence)
        track->SetMuting(muting);
    return copy;
}

} // namespace hbe
