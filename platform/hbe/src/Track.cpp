/*
 * Keeps an ordered list of tracks together with the lookups derived from it. A group holds counted
 * references to its tracks, while a track points back with a plain pointer and caches its own
 * index. Inserting, removing and moving repair the indexes from the first changed place and mark
 * the visible-index tables stale; those are rebuilt at the next query. A map from id to track is
 * kept in step by both classes and tolerates duplicate ids until they are fixed.
 */
#include "hbe/Track.h"

#include <algorithm>
#include <unordered_set>

#include "hbe/MultitrackSequence.h"

namespace hbe {

namespace {
constexpr int kDefaultTrackHeight = 110;
}

Track::Track(const zvcore::UTF16String& name) : name_(name), height_(kDefaultTrackHeight) {}

// The group, the index and the name listeners are not copied: the copy has the same id but has to
// be inserted into a group separately.
Track::Track(const Track& other)
    : RefCountedObject(other),
      id_(other.id_),
      name_(other.name_),
      hue_(other.hue_),
      height_(other.height_),
      minimized_(other.minimized_),
      automationVisible_(other.automationVisible_),
      visible_(other.visible_)
{
}

Track::~Track() = default;

int Track::GetDefaultTrackHeight() { return kDefaultTrackHeight; }

void Track::SetID(int32_t id)
{
    if (id == id_)
        return;
    // RemoveID looks the entry up by the track's current id, so it has to run before id_ changes,
    // and AddID after.
    if (group_)
        group_->RemoveID(*this);
    id_ = id;
    if (group_)
        group_->AddID(*this);
}

void Track::SetName(const zvcore::UTF16String& name)
{
    if (name == name_)
        return;
    // Stored before the signals go out, so a listener that reads the track sees the new name. The
    // group's listeners hear of it before the track's own.
    name_ = name;
    if (group_)
        group_->trackNameChanged_(this, name_);
    nameChanged_(this, name_);
}

void Track::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    if (group_)
        group_->VisibilityChanged();
}

MultitrackSequence* Track::GetSequence() const { return group_ ? group_->GetSequence() : nullptr; }

TrackGroup::TrackGroup(MultitrackSequence* sequence) : sequence_(sequence) {}

TrackGroup::~TrackGroup()
{
    // Tracks can outlive the group through references held elsewhere, so their plain back pointers
    // must be cleared.
    for (auto& track : tracks_) {
        track->group_ = nullptr;
        track->index_ = -1;
    }
}

boost::intrusive_ptr<Track> TrackGroup::GetTrackAtIndex(int index) const
{
    if (index < 0 || index >= int(tracks_.size()))
        return nullptr;
    return tracks_[size_t(index)];
}

// Rebuilds both index tables in one pass. With the middle one of three tracks hidden,
// realToVisible_ becomes 0, -1, 1 and visibleToReal_ becomes 0, 2.
void TrackGroup::UpdateVisible() const
{
    if (!visibleDirty_)
        return;
    visibleToReal_.clear();
    realToVisible_.assign(tracks_.size(), -1);
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (tracks_[i]->visible_) {
            realToVisible_[i] = int(visibleToReal_.size());
            visibleToReal_.push_back(int(i));
        }
    }
    visibleDirty_ = false;
}

int TrackGroup::GetNumVisibleTracks() const
{
    UpdateVisible();
    return int(visibleToReal_.size());
}

boost::intrusive_ptr<Track> TrackGroup::GetTrackAtVisibleIndex(int visibleIndex) const
{
    UpdateVisible();
    if (visibleIndex < 0 || visibleIndex >= int(visibleToReal_.size()))
        return nullptr;
    return tracks_[size_t(visibleToReal_[size_t(visibleIndex)])];
}

int TrackGroup::RealIndexToVisibleIndex(int realIndex) const
{
    UpdateVisible();
    if (realIndex < 0 || realIndex >= int(realToVisible_.size()))
        return -1;
    return realToVisible_[size_t(realIndex)];
}

int TrackGroup::VisibleIndexToRealIndex(int visibleIndex) const
{
    UpdateVisible();
    if (visibleIndex < 0 || visibleIndex > int(visibleToReal_.size()))
        return -1;
    // One past the last visible track is accepted and maps to one past the last real track, which
    // serves as an insertion position at the end.
    if (visibleIndex == int(visibleToReal_.size()))
        return int(tracks_.size());
    return visibleToReal_[size_t(visibleIndex)];
}

boost::intrusive_ptr<Track> TrackGroup::GetTrackFromID(int32_t id) const
{
    const auto found = ids_.find(id);
    if (found == ids_.end())
        return nullptr;
    if (found->second.count == 1 && found->second.track)
        return found->second.track;
    // Several tracks share the id (a damaged session before its ids are mended): the first.
    for (const auto& track : tracks_)
        if (track->id_ == id)
            return track;
    return nullptr;
}

// The map is ordered by id, so its last key is the highest. Negative ids count as 0, which makes 1
// the lowest id NextFreeID gives.
int32_t TrackGroup::GetHighestID() const { return ids_.empty() ? 0 : std::max(0, ids_.rbegin()->first); }

int32_t TrackGroup::NextFreeID() const
{
    const int32_t highest = GetHighestID();
    return highest == INT32_MAX ? INT32_MAX : highest + 1;
}

void TrackGroup::AddID(Track& track)
{
    IDEntry& entry = ids_[track.id_];
    // The pointer is kept only while a single track has the id; a second one clears it, and
    // GetTrackFromID then searches the list.
    entry.track = entry.count++ == 0 ? &track : nullptr;
}

void TrackGroup::RemoveID(Track& track)
{
    const auto found = ids_.find(track.id_);
    if (found == ids_.end())
        return;
    if (--found->second.count == 0) {
        ids_.erase(found);
        return;
    }
    // The one left of two is known again; of more, it is found when asked.
    found->second.track = nullptr;
    if (found->second.count == 1)
        for (const auto& other : tracks_)
            if (other.get() != &track && other->id_ == track.id_)
                found->second.track = other.get();
}

bool TrackGroup::InsertTrack(const boost::intrusive_ptr<Track>& track, int index, bool newID, int32_t lowestNewID)
{
    // A track belongs to at most one group, so one that already has a group is refused.
    if (!track || track->group_)
        return false;
    // A missing or taken id is replaced even when no new one was asked for. With 7 as the highest
    // id and 20 as lowestNewID, the track gets 20.
    if (newID || track->id_ <= 0 || GetTrackFromID(track->id_))
        track->id_ = std::max(NextFreeID(), lowestNewID);
    const size_t at = (index < 0 || index > int(tracks_.size())) ? tracks_.size() : size_t(index);
    tracks_.insert(tracks_.begin() + std::ptrdiff_t(at), track);
    track->group_ = this;
    AddID(*track);
    Reindex(at);
    visibleDirty_ = true;
    return true;
}

bool TrackGroup::RemoveTrack(const boost::intrusive_ptr<Track>& track)
{
    if (!Contains(track.get()))
        return false;
    const size_t at = size_t(track->index_);
    tracks_.erase(tracks_.begin() + std::ptrdiff_t(at));
    RemoveID(*track);
    track->group_ = nullptr;
    track->index_ = -1;
    Reindex(at);
    visibleDirty_ = true;
    return true;
}

bool TrackGroup::MoveTrack(const boost::intrusive_ptr<Track>& track, int index)
{
    if (!Contains(track.get()))
        return false;
    const size_t from = size_t(track->index_);
    // The index is the final position after the move: moving A to 2 in A B C D gives B C A D.
    const size_t to = size_t(std::clamp(index, 0, int(tracks_.size()) - 1));
    if (from == to)
        return true;
    // Holds the track through the erase, which drops the list's own reference.
    boost::intrusive_ptr<Track> keep = track;
    tracks_.erase(tracks_.begin() + std::ptrdiff_t(from));
    tracks_.insert(tracks_.begin() + std::ptrdiff_t(to), keep);
    Reindex(std::min(from, to));
    visibleDirty_ = true;
    return true;
}

bool TrackGroup::FixDuplicateIDs()
{
    std::unordered_set<int32_t> seen;
    // Starting above the highest id keeps new ids clear of those further down the list. Ids 3, 3,
    // 0 become 3, 4, 5.
    int32_t next = NextFreeID();
    bool changed = false;
    for (auto& track : tracks_) {
        if (track->id_ <= 0 || !seen.insert(track->id_).second) {
            track->id_ = next++;
            seen.insert(track->id_);
            changed = true;
        }
    }
    if (changed) {
        // The ids were changed without RemoveID, so the map is rebuilt from the list.
        ids_.clear();
        for (const auto& track : tracks_)
            AddID(*track);
    }
    return changed;
}

void TrackGroup::Reindex(size_t from)
{
    for (size_t i = from; i < tracks_.size(); ++i)
        tracks_[i]->index_ = int(i);
}

} // namespace hbe
