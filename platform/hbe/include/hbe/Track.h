#pragma once
// A track of a multitrack sequence and the ordered group that holds it. A track knows its group
// and its position there (its real index), so index and group lookups cost nothing; a track not in
// a group has index -1. Model objects of the main thread.

#include <cstdint>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/ModelSignal.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class MultitrackSequence;
class TrackGroup;

class Track : public zvcore::utility::RefCountedObject {
public:
    /// (track, new name), after the change. Main thread.
    using NameChangedSignal = ModelSignal<void(Track*, const zvcore::UTF16String&)>;

    static constexpr double kDefaultHue = 200.0;

    /// Position in its group, -1 when in none.
    int GetIndex() const { return index_; }
    /// Unique among the tracks of one sequence's group once the group took it; 0 until then.
    int32_t GetID() const { return id_; }
    /// Kept as given; the group mends duplicates (FixDuplicateTrackIDs).
    void SetID(int32_t id);

    const zvcore::UTF16String& GetName() const { return name_; }
    /// Fires the name signal when the name differs.
    void SetName(const zvcore::UTF16String& name);
    NameChangedSignal& GetNameChangedSignal() { return nameChanged_.Get(); }

    /// Degrees; kept as given (-1 marks a track without a colour of its own).
    double GetHue() const { return hue_; }
    void SetHue(double hue) { hue_ = hue; }

    int GetHeight() const { return height_; }
    /// A height below 1 counts as 1.
    void SetHeight(int height) { height_ = height < 1 ? 1 : height; }
    static int GetDefaultTrackHeight();

    bool IsMinimized() const { return minimized_; }
    void SetMinimized(bool minimized) { minimized_ = minimized; }

    bool GetAutomationVisibilityState() const { return automationVisible_; }
    void SetAutomationVisibilityState(bool visible) { automationVisible_ = visible; }

    /// Hidden tracks have no visible index.
    bool GetVisible() const { return visible_; }
    void SetVisible(bool visible);

    /// The group holding the track (not owned); null when in none.
    TrackGroup* GetTrackGroup() const { return group_; }
    /// The sequence whose group holds the track; null when in none.
    MultitrackSequence* GetSequence() const;

protected:
    explicit Track(const zvcore::UTF16String& name);
    /// A copy of the settings (name, id, hue, height, switches) outside any group.
    Track(const Track& other);
    ~Track() override;

private:
    friend class TrackGroup;

    TrackGroup* group_ = nullptr;
    int index_ = -1;
    int32_t id_ = 0;
    zvcore::UTF16String name_;
    double hue_ = kDefaultHue;
    int height_;
    bool minimized_ = false;
    bool automationVisible_ = false;
    bool visible_ = true;
    LazyModelSignal<void(Track*, const zvcore::UTF16String&)> nameChanged_;
};

/// Tracks in order. Visible indexes count the visible tracks only; conversions give -1 for none.
class TrackGroup : public zvcore::utility::RefCountedObject {
public:
    using TrackList = std::vector<boost::intrusive_ptr<Track>>;
    using ConstTrackIterator = TrackList::const_iterator;

    ConstTrackIterator TrackBegin() const { return tracks_.begin(); }
    ConstTrackIterator TrackEnd() const { return tracks_.end(); }
    int GetNumTracks() const { return int(tracks_.size()); }
    /// Null outside the group.
    boost::intrusive_ptr<Track> GetTrackAtIndex(int index) const;
    bool Contains(const Track* track) const { return track && track->group_ == this; }

    int GetNumVisibleTracks() const;
    /// Null outside the visible range.
    boost::intrusive_ptr<Track> GetTrackAtVisibleIndex(int visibleIndex) const;
    /// -1 for a hidden track or an index outside the group.
    int RealIndexToVisibleIndex(int realIndex) const;
    /// The real index of the visible track; one past the last visible track gives the track count
    /// (where a track appended below them goes); -1 below 0 or further out.
    int VisibleIndexToRealIndex(int visibleIndex) const;

    /// Null when no track has the id; the first in order when several have it.
    boost::intrusive_ptr<Track> GetTrackFromID(int32_t id) const;
    /// The highest id of the group's tracks; 0 when there is none above 0.
    int32_t GetHighestID() const;

    /// The sequence that owns the group (not owned); null for a free group.
    MultitrackSequence* GetSequence() const { return sequence_; }

    /// The name signal of every track here, fired before the track's own: one connection hears
    /// them all, where one to each of a large session's tracks would cost more than the track.
    Track::NameChangedSignal& GetTrackNameChangedSignal() { return trackNameChanged_.Get(); }

protected:
    explicit TrackGroup(MultitrackSequence* sequence);
    ~TrackGroup() override;

    /// Inserts before `index` (past the end or negative appends). A track with id 0, or with one a
    /// track here has, gets a new id, above every id here and at least `lowestNewID` (so does any
    /// track when `newID`). False, changing nothing, for a null track or one in a group already.
    bool InsertTrack(const boost::intrusive_ptr<Track>& track, int index, bool newID, int32_t lowestNewID = 1);
    /// False when the track is not here.
    bool RemoveTrack(const boost::intrusive_ptr<Track>& track);
    /// Moves the track to `index` (clamped to the group). False when it is not here.
    bool MoveTrack(const boost::intrusive_ptr<Track>& track, int index);
    /// Gives every track that shares an id with an earlier track a new one. True when one changed.
    bool FixDuplicateIDs();
    /// One above GetHighestID (at most INT32_MAX).
    int32_t NextFreeID() const;

private:
    friend class Track;

    /// The tracks of one id: the track when it is the only one (null when unknown), and how many.
    struct IDEntry {
        Track* track = nullptr;
        int count = 0;
    };
    void AddID(Track& track);
    void RemoveID(Track& track);
    void Reindex(size_t from);
    void VisibilityChanged() { visibleDirty_ = true; }
    void UpdateVisible() const;

    MultitrackSequence* sequence_;
    TrackList tracks_;
    // Every id of the tracks here, so that a lookup by id, or of the highest, walks no tracks
    // (a session of 30,000 tracks asks for each one it adds).
    std::map<int32_t, IDEntry> ids_;
    mutable bool visibleDirty_ = true;
    mutable std::vector<int> visibleToReal_;
    mutable std::vector<int> realToVisible_;
    LazyModelSignal<void(Track*, const zvcore::UTF16String&)> trackNameChanged_;
};

} // namespace hbe
