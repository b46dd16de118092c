#pragma once
// The playlist of a media file: ordered items over the markers of one marker container. An item
// object is held at most once. Once bound to its container, items leave the playlist with the
// markers they refer to; so the owner of both binds them as soon as it makes them (Initialize
// with no items).

#include <utility>

#include "hbe/MarkerContainer.h"
#include "hbe/PlayListItem.h"

namespace hbe {

class PlayList : public zvcore::utility::RefCountedObject {
public:
    using const_iterator = PlayListItemList::const_iterator;

    PlayList();
    ~PlayList() override;
    PlayList(const PlayList&) = delete;
    PlayList& operator=(const PlayList&) = delete;

    /// Replaces the items and binds the playlist to `container` (null unbinds it).
    void Initialize(const PlayListItemList& items, const boost::intrusive_ptr<MarkerContainer>& container);
    /// Inserts the items in order at `position` (-1, or a position past the end, appends).
    void AddPlayListItems(const PlayListItemList& items, int position);

    const_iterator GetItemsBegin() const { return items_.begin(); }
    const_iterator GetItemsEnd() const { return items_.end(); }
    size_t Size() const { return items_.size(); }

    /// One item, played once, per range marker among `markers`, in their order.
    static PlayListItemList CreatePlayListItemsFromMarkers(const MarkerList& markers);

    /// Whether every item is in the playlist and none is at the first (last) position, so the
    /// whole set can move.
    bool CanMoveItemsUp(const PlayListItemList& items) const;
    bool CanMoveItemsDown(const PlayListItemList& items) const;
    /// Moves each item one position up (down) when the set can move; false when nothing moved.
    bool MoveItemsUp(const PlayListItemList& items);
    bool MoveItemsDown(const PlayListItemList& items);

    /// The items that refer to any of `markers`, with their positions.
    IndexedPlayListMap CreateIndexedPlayListMapFromMarkers(const MarkerList& markers) const;
    /// The positions of those of `items` that are in the playlist.
    IndexedPlayListMap CreateIndexedPlayListMapFromPlayListItems(const PlayListItemList& items) const;
    /// The items that refer to any of `markers`, in playlist order.
    PlayListItemList FindPlayListItemsFromMarkers(const MarkerList& markers) const;

    /// Puts each item in at its position, in ascending order of positions (a position past the end
    /// appends); items already held are skipped.
    void InsertIndexedPlayListItems(const IndexedPlayListMap& map);
    /// Takes the map's items out, wherever they are now.
    void RemovePlayListItems(const IndexedPlayListMap& map);
    /// Brings the map's items to the map's positions.
    void ReorderIndexedPlayListItems(const IndexedPlayListMap& map);
    static PlayListItemList IndexedPlayListMapToPlayListItemVector(const IndexedPlayListMap& map);

private:
    friend class MarkerContainer;
    void DropItemsOf(const MarkerList& removed);
    int PositionOf(const PlayListItem* item) const;
    void Insert(int position, const boost::intrusive_ptr<PlayListItem>& item);

    PlayListItemList items_;
    boost::intrusive_ptr<MarkerContainer> container_;
};

/// A new container holding copies of the markers, and a new playlist bound to it whose items
/// refer to the copies; items whose marker the container does not hold are left out. Null
/// arguments give empty ones.
std::pair<boost::intrusive_ptr<MarkerContainer>, boost::intrusive_ptr<PlayList>>
CloneMarkerContainerAndPlayList(const boost::intrusive_ptr<MarkerContainer>& container,
                                const boost::intrusive_ptr<PlayList>& playlist);

} // namespace hbe
