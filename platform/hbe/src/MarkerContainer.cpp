/*
 * Keeps a set of shared markers, hands them out in start order and answers searches by time.
 * Because owners can move a held marker without telling the container, order is not maintained on
 * insertion; readers that depend on it sort first. Membership lives in a map from marker address
 * to adding order, which has to change together with the list. Removal updates both, then tells
 * the bound playlists, then fires the removal signal.
 */
#include "hbe/MarkerContainer.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "hbe/PlayList.h"

namespace hbe {

namespace {

// Adds and stops at the int64_t limits. Overflow needs both operands to have the same sign, so the
// sign of b tells which limit was passed.
int64_t Saturated(int64_t a, int64_t b)
{
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r))
        return r;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// The lowest int64_t has no positive counterpart, so its negation is given as the maximum.
int64_t Negated(int64_t a) { return a == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -a; }

} // namespace

struct MarkerContainer::Impl {
    // Kept in start order lazily: a held marker may be moved at any time by its owner.
    mutable MarkerList markers;
    // Holds exactly the markers in the list. The list's references keep these raw addresses valid,
    // and Before throws through at() if a listed marker is absent here.
    std::unordered_map<const Marker*, uint64_t> added; // marker to its adding order
    uint64_t nextOrder = 0;
    // Not owned: a playlist has to be unbound before it is destroyed, or the next removal calls
    // into a dead object.
    std::vector<PlayList*> playlists;
    MarkerChangedSignal markerChanged;
    MarkersRemovedSignal markersRemoved;

    // Equal starts fall back to adding order. std::sort is not stable, so without this, markers at
    // one position could swap places between calls.
    bool Before(const boost::intrusive_ptr<Marker>& a, const boost::intrusive_ptr<Marker>& b) const
    {
        if (a->GetStart() != b->GetStart())
            return a->GetStart() < b->GetStart();
        return added.at(a.get()) < added.at(b.get());
    }

    void Sort() const
    {
        auto less = [this](const auto& a, const auto& b) { return Before(a, b); };
        if (!std::is_sorted(markers.begin(), markers.end(), less))
            std::sort(markers.begin(), markers.end(), less);
    }

    // Skips null and foreign markers. Lengths stay as they are, a start may become negative, and
    // no change signal is fired.
    void Shift(const MarkerList& list, int64_t amount)
    {
        for (const auto& m : list)
            if (m && added.count(m.get()))
                m->SetStartAndLength(Saturated(m->GetStart(), amount), m->GetLength(), false);
    }

    void TellPlaylists(const MarkerList& removed)
    {
        if (removed.empty())
            return;
        for (PlayList* p : playlists)
            p->DropItemsOf(removed);
    }
};

MarkerContainer::MarkerContainer() : impl_(std::make_unique<Impl>()) {}

MarkerContainer::~MarkerContainer() = default;

bool MarkerContainer::Empty() const { return impl_->markers.empty(); }

void MarkerContainer::Clear()
{
    MarkerList removed;
    // Emptied before anyone is told, so playlists and signal handlers already see an empty
    // container. The local list keeps the markers alive until they have been told.
    removed.swap(impl_->markers);
    impl_->added.clear();
    impl_->TellPlaylists(removed);
    if (!removed.empty())
        impl_->markersRemoved(removed);
}

void MarkerContainer::AddMarkers(const MarkerList& markers)
{
    for (const auto& m : markers) {
        // The insertion fails for a marker already held, which then keeps its first adding order.
        // No signal is fired for additions.
        if (!m || !impl_->added.emplace(m.get(), impl_->nextOrder).second)
            continue;
        ++impl_->nextOrder;
        impl_->markers.push_back(m);
    }
}

void MarkerContainer::RemoveMarkers(const MarkerList& markers)
{
    MarkerList removed;
    // Erasing from the map doubles as the membership test, so a marker listed twice is reported
    // once and a foreign one not at all.
    for (const auto& m : markers)
        if (m && impl_->added.erase(m.get()))
            removed.push_back(m);
    if (removed.empty())
        return;
    auto& held = impl_->markers;
    held.erase(std::remove_if(held.begin(), held.end(), [this](const auto& m) { return !impl_->added.count(m.get()); }),
               held.end());
    impl_->TellPlaylists(removed);
    impl_->markersRemoved(removed);
}

bool MarkerContainer::HasMarker(const boost::intrusive_ptr<Marker>& marker) const
{
    return marker && impl_->added.count(marker.get()) > 0;
}

void MarkerContainer::NotifyMarkerChanged(const boost::intrusive_ptr<Marker>& marker)
{
    if (HasMarker(marker))
        impl_->markerChanged(marker);
}

MarkerContainer::MarkerChangedSignal& MarkerContainer::GetMarkerChangedSignal() { return impl_->markerChanged; }

MarkerContainer::MarkersRemovedSignal& MarkerContainer::GetMarkersRemovedSignal() { return impl_->markersRemoved; }

MarkerList MarkerContainer::GetAllMarkers() const
{
    impl_->Sort();
    return impl_->markers;
}

// The iterators point into the live list: adding or removing markers invalidates them, and a later
// sort can reorder what they see.
MarkerContainer::const_iterator MarkerContainer::MarkerBegin() const
{
    impl_->Sort();
    return impl_->markers.cbegin();
}

MarkerContainer::const_iterator MarkerContainer::MarkerEnd() const { return impl_->markers.cend(); }

void MarkerContainer::Traverse(const std::function<void(const boost::intrusive_ptr<Marker>&)>& visit, bool reverse,
                               bool rangesOnly) const
{
    // Walks a copy, so visit may add, remove or move markers without disturbing the loop.
    MarkerList snapshot = GetAllMarkers();
    if (reverse)
        std::reverse(snapshot.begin(), snapshot.end());
    for (const auto& m : snapshot)
        if (!rangesOnly || m->IsRange())
            visit(m);
}

void MarkerContainer::ShiftMarkersLeft(const MarkerList& markers, int64_t amount) { impl_->Shift(markers, Negated(amount)); }

void MarkerContainer::ShiftMarkersRight(const MarkerList& markers, int64_t amount) { impl_->Shift(markers, amount); }

void MarkerContainer::EnforceMarkerTypeRulesIfNeeded(int32_t sampleRate)
{
    for (const auto& m : impl_->markers)
        m->EnforceMarkerTypeRulesIfNeeded(sampleRate);
}

MarkerList MarkerContainer::FindMarkersThatOverlapRange(int64_t start, int64_t end) const
{
    MarkerList found;
    impl_->Sort();
    for (const auto& m : impl_->markers) {
        const int64_t s = m->GetStart();
        // Sorted by start, so no later marker can begin before end.
        if (s >= end)
            break;
        // Ranges are half open: one at 100 with length 50 ends at 150 and does not overlap a
        // search from 150. A point marker counts at start but not at end.
        if (m->IsRange() ? Saturated(s, m->GetLength()) > start : s >= start)
            found.push_back(m);
    }
    return found;
}

// Finds the earliest time after position and up to limit. If there is none, marker is null and
// limit is returned. With range ends included, a range at 50 of length 100 gives 150 when searched
// from 100.
int64_t MarkerContainer::FindTimeOfNextMarker(int64_t position, int64_t limit, bool includeRangeEnds,
                                              boost::intrusive_ptr<Marker>& marker) const
{
    marker.reset();
    int64_t best = limit;
    impl_->Sort();
    for (const auto& m : impl_->markers) {
        const int64_t times[2] = {m->GetStart(), Saturated(m->GetStart(), m->GetLength())};
        const int count = includeRangeEnds && m->IsRange() ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const int64_t t = times[i];
            if (t > position && t <= limit && (!marker || t < best)) {
                best = t;
                marker = m;
            }
        }
    }
    return best;
}

int64_t MarkerContainer::FindTimeOfPreviousMarker(int64_t position, bool includeRangeEnds,
                                                  boost::intrusive_ptr<Marker>& marker) const
{
    marker.reset();
    int64_t best = 0;
    impl_->Sort();
    for (const auto& m : impl_->markers) {
        const int64_t times[2] = {m->GetStart(), Saturated(m->GetStart(), m->GetLength())};
        const int count = includeRangeEnds && m->IsRange() ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            const int64_t t = times[i];
            // The null test accepts the first candidate even at 0 or below, where it could not
            // beat the initial best. A result of 0 with a null marker means nothing was found.
            if (t < position && (!marker || t > best)) {
                best = t;
                marker = m;
            }
        }
    }
    return best;
}

void MarkerContainer::Bind(PlayList* playlist)
{
    // Binding twice has no further effect, so each playlist hears of a removal once and a single
    // Unbind is enough.
    if (std::find(impl_->playlists.begin(), impl_->playlists.end(), playlist) == impl_->playlists.end())
        impl_->playlists.push_back(playlist);
}

void MarkerContainer::Unbind(PlayList* playlist)
{
    auto& p = impl_->playlists;
    p.erase(std::remove(p.begin(), p.end(), playlist), p.end());
}

} // namespace hbe
