/*
 * Keeps an ordered list of items, each pairing a marker with a loop count, and binds the list to
 * the container that holds the markers. Items are told apart by pointer: Insert keeps one from
 * appearing twice, while two items may share a marker. Group edits turn a selection into a map
 * from position to item, which can then be removed, put back or reordered. A free function copies
 * a container and its list together.
 */
#include "hbe/PlayList.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace hbe {

PlayListItem::PlayListItem(boost::intrusive_ptr<Marker> marker, uint32_t numLoops)
    : marker_(std::move(marker)), numLoops_(numLoops)
{
}

PlayList::PlayList() = default;

PlayList::~PlayList()
{
    // The container was given a raw pointer to this list by Bind, so it has to be told before the
    // list goes away.
    if (container_)
        container_->Unbind(this);
}

void PlayList::Initialize(const PlayListItemList& items, const boost::intrusive_ptr<MarkerContainer>& container)
{
    // Binding changes only when the container does. The old container is released before the
    // pointer to it is overwritten; a null container leaves the list unbound.
    if (container_ != container) {
        if (container_)
            container_->Unbind(this);
        container_ = container;
        if (container_)
            container_->Bind(this);
    }
    items_.clear();
    AddPlayListItems(items, -1);
}

int PlayList::PositionOf(const PlayListItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// A negative position appends, and one past the end is cut back to the end: 5 in a list of two
// inserts at 2. Null items and items already in the list are ignored without a report.
void PlayList::Insert(int position, const boost::intrusive_ptr<PlayListItem>& item)
{
    if (!item || PositionOf(item.get()) >= 0)
        return;
    const size_t at = position < 0 ? items_.size() : std::min(static_cast<size_t>(position), items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), item);
}

void PlayList::AddPlayListItems(const PlayListItemList& items, int position)
{
    for (const auto& item : items) {
        const size_t before = items_.size();
        Insert(position, item);
        // The position moves on only when the item really went in, which keeps the new items
        // together and in order. Adding X, null, Y at 1 to A B gives A X Y B.
        if (position >= 0 && items_.size() != before)
            ++position;
    }
}

PlayListItemList PlayList::CreatePlayListItemsFromMarkers(const MarkerList& markers)
{
    PlayListItemList items;
    // Null markers and markers that are not ranges are passed over, so the result can be shorter
    // than the input. Each new item plays once.
    for (const auto& m : markers)
        if (m && m->IsRange())
            items.push_back(new PlayListItem(m, 1));
    return items;
}

namespace {

/// The positions of `items` in `list`, ascending; false when any item is missing.
bool Positions(const PlayListItemList& list, const PlayListItemList& items, std::vector<size_t>& positions)
{
    std::unordered_map<const PlayListItem*, size_t> at;
    for (size_t i = 0; i < list.size(); ++i)
        at.emplace(list[i].get(), i);
    std::unordered_set<size_t> seen;
    // Each list position is recorded once even if the caller names an item twice; a repeated
    // position would make the move functions swap the same item twice. The results are appended,
    // so callers pass an empty vector.
    for (const auto& item : items) {
        auto it = at.find(item.get());
        if (it == at.end())
            return false;
        if (seen.insert(it->second).second)
            positions.push_back(it->second);
    }
    std::sort(positions.begin(), positions.end());
    // An empty selection counts as a failure, which lets callers use front() and back() without a
    // test of their own.
    return !positions.empty();
}

// A null marker goes into the set like any other pointer and then matches items whose marker is
// null.
std::unordered_set<const Marker*> MarkerSet(const MarkerList& markers)
{
    std::unordered_set<const Marker*> set;
    for (const auto& m : markers)
        set.insert(m.get());
    return set;
}

} // namespace

bool PlayList::CanMoveItemsUp(const PlayListItemList& items) const
{
    std::vector<size_t> positions;
    return Positions(items_, items, positions) && positions.front() > 0;
}

bool PlayList::CanMoveItemsDown(const PlayListItemList& items) const
{
    std::vector<size_t> positions;
    return Positions(items_, items, positions) && positions.back() + 1 < items_.size();
}

bool PlayList::MoveItemsUp(const PlayListItemList& items)
{
    std::vector<size_t> positions;
    if (!Positions(items_, items, positions) || positions.front() == 0)
        return false;
    // Ascending order matters, since each swap needs the place above to be settled. Moving B and C
    // in A B C D swaps 0 with 1 and then 1 with 2, giving B C A D; the other order would give C A
    // B D.
    for (size_t p : positions)
        std::swap(items_[p - 1], items_[p]);
    return true;
}

bool PlayList::MoveItemsDown(const PlayListItemList& items)
{
    std::vector<size_t> positions;
    if (!Positions(items_, items, positions) || positions.back() + 1 >= items_.size())
        return false;
    // Works from the last position back for the mirrored reason: moving A and B in A B C D swaps 1
    // with 2 and then 0 with 1, giving C A B D.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        std::swap(items_[*it], items_[*it + 1]);
    return true;
}

// The keys are the positions at the time of the call, so the map describes the list only until its
// next change.
IndexedPlayListMap PlayList::CreateIndexedPlayListMapFromMarkers(const MarkerList& markers) const
{
    const auto wanted = MarkerSet(markers);
    IndexedPlayListMap map;
    for (size_t i = 0; i < items_.size(); ++i)
        if (wanted.count(items_[i]->GetMarker().get()))
            map.emplace(static_cast<int>(i), items_[i]);
    return map;
}

IndexedPlayListMap PlayList::CreateIndexedPlayListMapFromPlayListItems(const PlayListItemList& items) const
{
    std::unordered_set<const PlayListItem*> wanted;
    for (const auto& item : items)
        wanted.insert(item.get());
    IndexedPlayListMap map;
    for (size_t i = 0; i < items_.size(); ++i)
        if (wanted.count(items_[i].get()))
            map.emplace(static_cast<int>(i), items_[i]);
    return map;
}

PlayListItemList PlayList::FindPlayListItemsFromMarkers(const MarkerList& markers) const
{
    const auto wanted = MarkerSet(markers);
    PlayListItemList found;
    for (const auto& item : items_)
        if (wanted.count(item->GetMarker().get()))
            found.push_back(item);
    return found;
}

// Each key is the final position, which works when lower positions go in first. After B and D are
// removed from A B C D, the map 1:B, 3:D rebuilds the list from A C through A B C. Negative keys
// go to the front instead of the end.
void PlayList::InsertIndexedPlayListItems(const IndexedPlayListMap& map)
{
    for (const auto& [position, item] : map)
        Insert(std::max(position, 0), item);
}

// Removal goes by item pointer and disregards the keys, so a map with outdated positions still
// removes the right items.
void PlayList::RemovePlayListItems(const IndexedPlayListMap& map)
{
    std::unordered_set<const PlayListItem*> gone;
    for (const auto& [position, item] : map)
        gone.insert(item.get());
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& i) { return gone.count(i.get()) != 0; }),
                 items_.end());
}

// The keys here are target positions. All items leave first, because Insert ignores one that is
// still listed. With A B C D and the map 0:C, 2:A, removal leaves B D and insertion gives C B A D.
void PlayList::ReorderIndexedPlayListItems(const IndexedPlayListMap& map)
{
    RemovePlayListItems(map);
    InsertIndexedPlayListItems(map);
}

PlayListItemList PlayList::IndexedPlayListMapToPlayListItemVector(const IndexedPlayListMap& map)
{
    PlayListItemList items;
    items.reserve(map.size());
    for (const auto& [position, item] : map)
        items.push_back(item);
    return items;
}

// Drops every item that refers to one of the markers, including several items on the same marker.
void PlayList::DropItemsOf(const MarkerList& removed)
{
    const auto gone = MarkerSet(removed);
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const auto& i) { return gone.count(i->GetMarker().get()) != 0; }),
                 items_.end());
}

std::pair<boost::intrusive_ptr<MarkerContainer>, boost::intrusive_ptr<PlayList>>
CloneMarkerContainerAndPlayList(const boost::intrusive_ptr<MarkerContainer>& container,
                                const boost::intrusive_ptr<PlayList>& playlist)
{
    boost::intrusive_ptr<MarkerContainer> newContainer = new MarkerContainer;
    boost::intrusive_ptr<PlayList> newPlaylist = new PlayList;
    // Maps each original marker to its clone, so that the new items refer to markers of the new
    // container and not of the old one.
    std::unordered_map<const Marker*, boost::intrusive_ptr<Marker>> copies;
    if (container) {
        MarkerList clones;
        for (auto it = container->MarkerBegin(); it != container->MarkerEnd(); ++it) {
            clones.push_back((*it)->Clone());
            copies.emplace(it->get(), clones.back());
        }
        newContainer->AddMarkers(clones);
    }
    PlayListItemList items;
    if (playlist) {
        for (auto it = playlist->GetItemsBegin(); it != playlist->GetItemsEnd(); ++it) {
            auto copy = copies.find((*it)->GetMarker().get());
            // An item whose marker is not in the container has no clone to refer to and is left
            // out of the copy.
            if (copy != copies.end())
                items.push_back(new PlayListItem(copy->second, (*it)->GetNumLoops()));
        }
    }
    // Initialize also runs without a source container or list, so the result is always a bound
    // pair, if an empty one.
    newPlaylist->Initialize(items, newContainer);
    return {newContainer, newPlaylist};
}

} // namespace hbe
