/*
 * Keeps a file's descriptive data together: an XMP packet, the resources that are not XMP, the
 * markers, and a playlist that refers to those markers. Loading fills only the packet and the
 * resource list; the markers are built later, when SetReadyForUse runs InitializeMarkers, which
 * merges chunk and packet markers and then sets up the playlist. From then on the container is the
 * master copy, and UpdateXMPFromMarkers and SerializeOut write it back out. SerializeIn may run
 * before any marker exists, so it parks playlist positions and marker order until that merge.
 * Loading, updating and serializing refuse to run off the main thread.
 */
#include "Metadata/Metadata.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Constants/PropertyListKeys.h"
#include "Metadata/MetadataEditor.h"
#include "hbe/MarkerChunks.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MetadataResourceBuffer.h"
#include "hbe/MetadataResourceFile.h"
#include "hbe/PlayList.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/Threads.h"

namespace app {

namespace {

void TraceMetadata(const std::string& message)
{
    static const zvcore::debug::TraceChannel site("app::Metadata", 3);
    site(message);
}

/// The type the packet gives a marker back as: one of the four, anything else a cue.
uint32_t PacketType(hbe::MarkerType type)
{
    // SerializeOut stores types through this mapping and RestoreMarkerOrder compares through it,
    // so both sides agree even for a marker type that comes back from the packet as a cue.
    switch (type) {
    case hbe::kMarkerType_Track:
    case hbe::kMarkerType_Cart:
    case hbe::kMarkerType_Subclip:
        return type;
    default:
        return hbe::kMarkerType_Cue;
    }
}

// The start is not compared here: InitializeMarkers calls this only for markers it has already
// paired by equal start.
bool Matches(const hbe::Marker& a, const hbe::Marker& b)
{
    return a.GetMarkerType() == b.GetMarkerType() && a.GetName() == b.GetName();
}

// TooLarge is kept apart from Failed because CreateCachedResourceList skips and reports the first
// but gives up on the second. Clone treats both alike and shares the resource.
enum class CopyResult { Copied, TooLarge, Failed };

/// A copy of `source` that needs nothing of it afterwards.
CopyResult CopyResource(const hbe::MetadataResource& source, boost::intrusive_ptr<hbe::MetadataResource>& copy)
{
    // `copy` is assigned only on the two successful paths, so after TooLarge or Failed the
    // caller's pointer is as it was before.
    const int64_t size = source.GetSize();
    if (size < 0)
        return CopyResult::Failed;
    if (size > Metadata::kMaxResourceSize)
        return CopyResult::TooLarge;
    if (size <= Metadata::kMaxMemoryResourceSize) {
        // At least one byte is allocated, so an empty resource still gives ReadBytes and the
        // buffer a real address instead of the possibly null data() of an empty vector.
        std::vector<unsigned char> bytes(static_cast<size_t>(std::max<int64_t>(size, 1)));
        if (!source.ReadBytes(0, size, bytes.data()))
            return CopyResult::Failed;
        // The narrowing to int32_t depends on kMaxMemoryResourceSize fitting that type; keep this
        // in mind when raising the limit.
        boost::intrusive_ptr<hbe::MetadataResourceBuffer> buffer =
            new hbe::MetadataResourceBuffer(source.GetTypeID(), bytes.data(), static_cast<int32_t>(size));
        buffer->SetLocationHint(source.GetLocationHint());
        copy = buffer;
        return CopyResult::Copied;
    }
    // Above the memory limit the copy goes to a file resource through one reused chunk, so memory
    // use does not grow with the resource. With a chunk of C bytes, a resource of 2C + 5 bytes is
    // copied as C, C and 5.
    boost::intrusive_ptr<hbe::MetadataResourceFile> file = new hbe::MetadataResourceFile(source.GetTypeID());
    std::vector<unsigned char> chunk(static_cast<size_t>(Metadata::kResourceCopyChunkSize));
    for (int64_t offset = 0; offset < size;) {
        const int64_t count = std::min(Metadata::kResourceCopyChunkSize, size - offset);
        if (!source.ReadBytes(offset, count, chunk.data()) || !file->WriteBytes(offset, count, chunk.data()))
            return CopyResult::Failed;
        offset += count;
    }
    file->SetLocationHint(source.GetLocationHint());
    copy = file;
    return CopyResult::Copied;
}

} // namespace

// `markers` and `playlist` exist from construction on, while `xmp` stays null until something is
// loaded, which is why the code tests `xmp` alone before use. The pending fields mean something
// only together with the packet they were stored beside.
struct Metadata::Impl {
    // Saved (packet and playlist through the property-list form).
    boost::intrusive_ptr<hbe::XmpMetadata> xmp;
    hbe::MetadataResourceList resources;
    boost::intrusive_ptr<hbe::MarkerContainer> markers = new hbe::MarkerContainer;
    boost::intrusive_ptr<hbe::PlayList> playlist = new hbe::PlayList;

    // Transient: what SerializeIn read for a container still empty, for the next InitializeMarkers.
    std::vector<std::pair<uint32_t, uint32_t>> pendingItems; // marker position, loop count
    std::vector<uint32_t> pendingOrder;                      // marker types in their old order
    // Transient: the rate of the last SetReadyForUse.
    int32_t readySampleRate = 0;
    // Transient: markers of the file beyond those read.
    size_t markersLeftOut = 0;

    // Positions and types read for one packet would pick the wrong markers in another, so this
    // runs whenever the packet is replaced and once the pending data has been used.
    void ForgetPending()
    {
        pendingItems.clear();
        pendingOrder.clear();
    }

    /// The packet about to be filled afresh (made when there is none), with nothing pending.
    hbe::XmpMetadata& FreshXmp()
    {
        // An existing packet object is refilled, not replaced, so a pointer obtained earlier from
        // GetXmpMetadata sees the new contents. Initialize differs: it makes a new object.
        if (!xmp)
            xmp = new hbe::XmpMetadata;
        ForgetPending();
        return *xmp;
    }

    /// Puts the markers sharing a start back in the order of `pendingOrder`, when it describes
    /// them; the packet gives them back grouped by type.
    void RestoreMarkerOrder();
    /// The stored pairs resolved against the markers in the container; pairs beyond them dropped.
    hbe::PlayListItemList ResolvePendingItems() const;
};

// Works on runs of markers with the same start and fills each slot of a run with the first unused
// marker whose packet type equals the stored type for that slot. With A (cue), B (cue) and C
// (track) all at 100 and a stored order of track, cue, cue, the result is C, A, B. Markers of the
// same type keep their relative order.
void Metadata::Impl::RestoreMarkerOrder()
{
    const hbe::MarkerList built = markers->GetAllMarkers();
    // A different count means the stored order belongs to another set of markers, so nothing is
    // rearranged.
    if (pendingOrder.empty() || pendingOrder.size() != built.size())
        return;
    hbe::MarkerList ordered;
    ordered.reserve(built.size());
    for (size_t first = 0; first < built.size();) {
        // Finding a run by looking only at neighbours depends on GetAllMarkers returning the
        // markers in start order.
        size_t end = first + 1;
        while (end < built.size() && built[end]->GetStart() == built[first]->GetStart())
            ++end;
        std::vector<bool> taken(end - first, false);
        // `at` counts through the whole list, since `pendingOrder` has one entry for each marker
        // of the container, while `taken` is relative to the start of the run.
        for (size_t at = first; at < end; ++at) {
            size_t pick = first;
            while (pick < end && (taken[pick - first] || PacketType(built[pick]->GetMarkerType()) != pendingOrder[at]))
                ++pick;
            // The container has not been touched yet, so giving up here cannot leave it half
            // reordered.
            if (pick == end) {
                TraceMetadata("the stored marker order does not describe the markers of the packet; order left as read");
                return;
            }
            taken[pick - first] = true;
            ordered.push_back(built[pick]);
        }
        first = end;
    }
    if (ordered == built)
        return;
    // Ties keep their adding order, so adding the whole list again gives its order.
    markers->RemoveMarkers(built);
    markers->AddMarkers(ordered);
}

// Must run after RestoreMarkerOrder, because the stored positions count in the saved order. With
// three markers, the pairs (0, 1) and (5, 2) give one item for the first marker with loop count 1,
// and the second pair is dropped.
hbe::PlayListItemList Metadata::Impl::ResolvePendingItems() const
{
    hbe::PlayListItemList items;
    if (pendingItems.empty())
        return items;
    const hbe::MarkerList all = markers->GetAllMarkers();
    size_t dropped = 0;
    for (const auto& [position, loops] : pendingItems) {
        if (position < all.size())
            items.push_back(new hbe::PlayListItem(all[position], loops));
        else
            ++dropped;
    }
    if (dropped)
        TraceMetadata(std::to_string(dropped) + " stored playlist items name no marker of the packet; left out");
    return items;
}

Metadata::Metadata() : impl_(std::make_unique<Impl>())
{
    // Ties the playlist to the still empty container, so GetPlayList can be used before any marker
    // is built.
    impl_->playlist->Initialize({}, impl_->markers);
}

Metadata::~Metadata() = default;

// Sorts the resources into XMP and the rest. The rest is appended to what is already held, so a
// second call adds to the list. If several XMP resources can be read, the last one supplies the
// packet.
bool Metadata::Initialize(const hbe::MetadataResourceList& resources, bool readXmp)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    const zvcore::utility::Guid xmpType = hbe::MetadataResource::GetXmpMetadataResourceID();
    std::string packet;
    for (const auto& resource : resources) {
        if (!resource)
            continue;
        if (resource->GetTypeID() != xmpType) {
            impl_->resources.push_back(resource);
            continue;
        }
        if (!readXmp)
            continue;
        // A damaged file may declare any size: above the limit the resource does not read.
        const int64_t size = resource->GetSize();
        if (size < 0 || size > kMaxResourceSize) {
            TraceMetadata("an XMP resource of " + std::to_string(size) + " bytes is not read");
            continue;
        }
        // The extra zero byte guarantees an end for the assign below, which reads a C string, even
        // when the resource has no terminator or no bytes at all.
        std::vector<char> bytes(static_cast<size_t>(size) + 1, '\0');
        if (resource->ReadBytes(0, size, bytes.data()))
            packet.assign(bytes.data()); // up to the first zero byte
    }
    impl_->xmp = new hbe::XmpMetadata;
    impl_->ForgetPending();
    return impl_->xmp->Initialize(packet);
}

bool Metadata::InitializeFromFile(const zvcore::UTF16String& path, bool& unreadable)
{
    // Set before the thread check, so the caller finds a defined value on every return. False from
    // both the result and `unreadable` therefore covers the refused call too.
    unreadable = false;
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    return impl_->FreshXmp().ReadFromFile(path, unreadable);
}

bool Metadata::InitializeXmp(const std::string& packet)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    return impl_->FreshXmp().Initialize(packet);
}

bool Metadata::InitializeXmp(const hbe::XmpMetadata& saved)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (impl_->FreshXmp().InitializeFromExisting(saved))
        return true;
    // A read-only packet refuses the copy; from its text it takes the saved one all the same.
    std::string packet;
    saved.GetPayload(packet);
    return impl_->xmp->Initialize(packet);
}

boost::intrusive_ptr<hbe::XmpMetadata> Metadata::GetXmpMetadata() const { return impl_->xmp; }

__XMPMeta__* Metadata::GetXMPMetaRef() const
{
    if (!impl_->xmp) {
        TraceMetadata("GetXMPMetaRef without XMP metadata");
        return nullptr;
    }
    return impl_->xmp->GetXMPMetaRef();
}

boost::intrusive_ptr<hbe::MarkerContainer> Metadata::GetMarkerContainer() const { return impl_->markers; }

hbe::PlayList& Metadata::GetPlayList() { return *impl_->playlist; }

const hbe::PlayList& Metadata::GetPlayList() const { return *impl_->playlist; }

void Metadata::GetUnknownMetadata(hbe::MetadataResourceList& resources) const
{
    // The caller's list is overwritten, not extended, and receives pointers to the same resource
    // objects.
    if (&resources != &impl_->resources)
        resources = impl_->resources;
}

int64_t Metadata::GetEstimatedSize() const
{
    // Only the packet and the other resources count; markers and playlist add nothing. A size
    // reported as negative counts as zero, so it cannot lower the total.
    int64_t total = impl_->xmp ? std::max<int64_t>(impl_->xmp->GetEstimatedSize(), 0) : 0;
    for (const auto& resource : impl_->resources) {
        const int64_t size = resource ? std::max<int64_t>(resource->GetSize(), 0) : 0;
        // On overflow the built-in leaves a wrapped value in `total`, so the maximum is returned
        // at once instead of going on with the sum.
        if (__builtin_add_overflow(total, size, &total))
            return std::numeric_limits<int64_t>::max();
    }
    return total;
}

bool Metadata::IsReadOnly() const { return impl_->xmp && impl_->xmp->IsReadOnly(); }

void Metadata::SetReadOnly(bool readOnly)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    if (!impl_->xmp) {
        TraceMetadata("SetReadOnly without XMP metadata: nothing to mark");
        return;
    }
    impl_->xmp->SetReadOnly(readOnly);
}

// The editor holds a counted reference to this object, so the object must itself be owned through
// an intrusive_ptr; otherwise releasing the last editor would delete it.
boost::intrusive_ptr<MetadataEditor> Metadata::GetEditor() { return MetadataEditor::Create(this); }

boost::intrusive_ptr<Metadata> Metadata::Clone() const
{
    boost::intrusive_ptr<Metadata> copy = new Metadata;
    if (impl_->xmp)
        copy->impl_->xmp = impl_->xmp->Clone();
    // Resources are never written in place, so one that cannot be copied is shared instead.
    for (const auto& resource : impl_->resources) {
        if (!resource)
            continue;
        boost::intrusive_ptr<hbe::MetadataResource> cached;
        if (CopyResource(*resource, cached) == CopyResult::Copied)
            copy->impl_->resources.push_back(cached);
        else
            copy->impl_->resources.push_back(resource);
    }
    // Playlist items point at marker objects, so container and playlist are cloned in one call to
    // let the new items refer to the new markers.
    auto [markers, playlist] = hbe::CloneMarkerContainerAndPlayList(impl_->markers, impl_->playlist);
    copy->impl_->markers = markers;
    copy->impl_->playlist = playlist;
    // A copy made before SetReadyForUse still has its markers waiting in the packet, so it needs
    // the pending positions and order for its own InitializeMarkers.
    copy->impl_->pendingItems = impl_->pendingItems;
    copy->impl_->pendingOrder = impl_->pendingOrder;
    copy->impl_->readySampleRate = impl_->readySampleRate;
    return copy;
}

// `destination` is cleared before `source` is read, so the two must be different lists. A resource
// over the limit is skipped and flagged while the rest goes on, and the result is still true. A
// failed copy returns false and leaves the copies made so far in `destination`.
bool Metadata::CreateCachedResourceList(const hbe::MetadataResourceList& source, hbe::MetadataResourceList& destination,
                                        bool& tooLarge)
{
    destination.clear();
    tooLarge = false;
    for (const auto& resource : source) {
        if (!resource)
            continue;
        boost::intrusive_ptr<hbe::MetadataResource> cached;
        switch (CopyResource(*resource, cached)) {
        case CopyResult::Copied:
            destination.push_back(cached);
            break;
        case CopyResult::TooLarge:
            tooLarge = true;
            break;
        case CopyResult::Failed:
            return false;
        }
    }
    return true;
}

void Metadata::SetReadyForUse(int32_t sampleRate)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    // SerializeOut takes a rate above zero as the sign that the container, and no longer the
    // packet, is the master copy of the markers.
    impl_->readySampleRate = sampleRate;
    InitializeMarkers(sampleRate);
    // Runs on every call, also when InitializeMarkers returned early because the container already
    // had markers.
    impl_->markers->EnforceMarkerTypeRulesIfNeeded(sampleRate);
    if (impl_->xmp)
        impl_->xmp->SetReadyForUse();
    else
        TraceMetadata("SetReadyForUse without XMP metadata: markers only");
}

int32_t Metadata::GetReadyForUseSampleRate() const { return impl_->readySampleRate; }

size_t Metadata::GetMarkersLeftOut() const { return impl_->markersLeftOut; }

// Builds the container in order of precedence: RIFF chunk markers, then AIFF markers merged with
// the packet's primary ones, then the packet's secondary markers. Afterwards it restores the saved
// order and resolves the playlist. It has no thread check of its own and relies on the one in
// SetReadyForUse.
void Metadata::InitializeMarkers(int32_t sampleRate)
{
    Impl& d = *impl_;
    if (!d.markers->Empty()) {
        d.ForgetPending(); // stored pairs belong to markers built from the packet, not to these
        return;
    }

    hbe::MarkerList riffMarkers;
    hbe::PlayListItemList riffItems;
    // The chunk reader puts its own count of skipped markers into `markersLeftOut`, and `bounded`
    // adds to that count, so this call has to come first.
    hbe::ExtractMarkersFromRiffData(d.resources, riffMarkers, riffItems, &d.markersLeftOut);
    if (!riffMarkers.empty())
        d.markers->AddMarkers(riffMarkers);
    // The packet's markers fill what room the chunks left: one file gives hbe::kMaxMarkersRead
    // at most.
    size_t room = hbe::kMaxMarkersRead - std::min(riffMarkers.size(), hbe::kMaxMarkersRead);
    // Cuts a list to the remaining room and charges what is left to it. With room for 10, four
    // tracks leave 6; a following list of 9 is cut to 6 and adds 3 to `markersLeftOut`, and any
    // later list is then left out whole. Callers therefore pass the more important lists first.
    auto bounded = [&](hbe::MarkerList& list) -> hbe::MarkerList& {
        if (list.size() > room) {
            d.markersLeftOut += list.size() - room;
            list.resize(room);
        }
        room -= list.size();
        return list;
    };

    // AIFF chunks are consulted only when the RIFF chunks gave no marker, so the two sources are
    // not mixed.
    hbe::MarkerList aiffMarkers;
    if (riffMarkers.empty())
        hbe::ExtractMarkersFromAiffData(d.resources, aiffMarkers);

    hbe::MarkerList primary;
    if (d.xmp)
        d.xmp->GetPrimaryMarkers(primary, sampleRate);

    if (!aiffMarkers.empty()) {
        hbe::MarkerList cues, tracks;
        for (const auto& m : primary) {
            if (m->GetMarkerType() == hbe::kMarkerType_Cue)
                cues.push_back(m);
            else if (m->GetMarkerType() == hbe::kMarkerType_Track)
                tracks.push_back(m);
        }
        d.markers->AddMarkers(bounded(tracks));
        // The index holds plain pointers, which stay valid because `cues` keeps the markers alive
        // until the merge is done.
        std::unordered_multimap<int64_t, const hbe::Marker*> cuesByStart;
        for (const auto& m : cues)
            cuesByStart.emplace(m->GetStart(), m.get());
        // The packet's cues come first, so they win over AIFF markers when room runs short. If the
        // packet has cue A at 100 and the chunk has cues A and B at 100, only B is added.
        hbe::MarkerList result = cues;
        for (const auto& aiff : aiffMarkers) {
            auto [from, to] = cuesByStart.equal_range(aiff->GetStart());
            const bool known = std::any_of(from, to, [&](const auto& entry) { return Matches(*entry.second, *aiff); });
            if (!known)
                result.push_back(aiff);
        }
        d.markers->AddMarkers(bounded(result));
    } else {
        // Indexed only when the packet has markers to match: the chunks may hold very many.
        std::set<std::pair<uint32_t, zvcore::UTF16String>> inRiff;
        // Only type and name are compared here, not the start. A packet cue with the name of a
        // RIFF cue is left out even if it stands elsewhere, so the chunk's position wins.
        if (!primary.empty())
            for (const auto& m : riffMarkers)
                inRiff.emplace(m->GetMarkerType(), m->GetName());
        hbe::MarkerList collected;
        for (const auto& m : primary)
            if (!inRiff.count({m->GetMarkerType(), m->GetName()}))
                collected.push_back(m);
        d.markers->AddMarkers(bounded(collected));
    }

    if (d.xmp) {
        hbe::MarkerList secondary;
        d.xmp->GetSecondaryMarkers(secondary, sampleRate);
        d.markers->AddMarkers(bounded(secondary));
    }

    // The order of these steps matters: positions count in the saved order, so the order is
    // restored before they are resolved, and the cart rule runs last because removing a marker
    // would shift every position behind it.
    d.RestoreMarkerOrder();
    hbe::PlayListItemList restored = d.ResolvePendingItems();
    d.ForgetPending();

    FixMarkersForHv3CartBehavior();

    // Items whose marker the cart rule just removed have nothing left to play.
    hbe::PlayListItemList items;
    // Plain pointers are enough for this lookup, as the container keeps the markers alive.
    std::unordered_set<const hbe::Marker*> held;
    for (const auto& m : d.markers->GetAllMarkers())
        held.insert(m.get());
    for (const auto* list : {&riffItems, &restored})
        for (const auto& item : *list)
            if (item && held.count(item->GetMarker().get()))
                items.push_back(item);
    d.playlist->Initialize(items, d.markers);
}

// Removes the cue that doubles a cart marker. A cue qualifies if its name begins with a digit from
// 1 to 8, a colon and a space, and its start equals the cart's. "3: Intro" qualifies; "9: Intro"
// and "3:Intro" do not.
void Metadata::FixMarkersForHv3CartBehavior()
{
    static constexpr char16_t kTimerDigits[] = u"12345678";
    hbe::MarkerList carts;
    std::vector<boost::intrusive_ptr<hbe::Marker>> candidates;
    for (auto it = impl_->markers->MarkerBegin(); it != impl_->markers->MarkerEnd(); ++it) {
        const auto& m = *it;
        if (m->GetMarkerType() == hbe::kMarkerType_Cart) {
            carts.push_back(m);
        } else if (m->GetMarkerType() == hbe::kMarkerType_Cue) {
            const zvcore::UTF16String name = m->GetName();
            if (name.size() >= 3 && std::char_traits<char16_t>::find(kTimerDigits, 8, name[0]) && name[1] == u':' &&
                name[2] == u' ')
                candidates.push_back(m);
        }
    }
    // The cues to remove are gathered first and removed after the walk, so the container does not
    // change while it is being iterated.
    hbe::MarkerList doomed;
    for (const auto& cart : carts) {
        auto it = std::find_if(candidates.begin(), candidates.end(),
                               [&](const auto& cue) { return cue->GetStart() == cart->GetStart(); });
        if (it == candidates.end())
            continue;
        doomed.push_back(*it);
        // A cue that has been matched leaves the candidates, so two carts at the same start remove
        // two different cues, and one cart removes at most one.
        candidates.erase(it);
    }
    if (!doomed.empty())
        impl_->markers->RemoveMarkers(doomed);
}

void Metadata::UpdateMarkersFromXMP(int32_t sampleRate)
{
    if (!HV_ASSERT_MAIN_THREAD() || !impl_->xmp)
        return;
    // Primary markers are taken only into an empty container; one that already has markers keeps
    // them, and just the packet's secondary markers are added.
    if (impl_->markers->Empty()) {
        impl_->markers->Clear();
        hbe::MarkerList primary;
        impl_->xmp->GetPrimaryMarkers(primary, sampleRate);
        impl_->markers->AddMarkers(primary);
    }
    hbe::MarkerList secondary;
    impl_->xmp->GetSecondaryMarkers(secondary, sampleRate);
    impl_->markers->AddMarkers(secondary);
}

void Metadata::UpdateXMPFromMarkers(int32_t sampleRate)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    const hbe::MarkerList markers = impl_->markers->GetAllMarkers();
    // The chunk data below is rewritten even without a packet. The RIFF chunks receive markers and
    // playlist items, the AIFF chunks markers only.
    if (impl_->xmp)
        impl_->xmp->SetMarkers(markers, sampleRate);
    const hbe::PlayListItemList items(impl_->playlist->GetItemsBegin(), impl_->playlist->GetItemsEnd());
    hbe::InsertMarkersIntoRiffData(impl_->resources, markers, items);
    hbe::InsertMarkersIntoAiffData(impl_->resources, markers);
}

void Metadata::SerializeOut(zvcore::proplist::PropList& list, int32_t sampleRate) const
{
    // Cleared before the thread check, so a refused call leaves an empty list and not stale
    // values.
    list.Clear();
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    const hbe::MarkerList markers = impl_->markers->GetAllMarkers();
    if (impl_->xmp) {
        std::string payload;
        // Once made ready the container is the master copy: a container emptied by the user
        // stores a packet without markers, or rebuilding from it would bring them back. Before,
        // an empty container says nothing: the markers still wait in the packet.
        const bool ready = impl_->readySampleRate > 0;
        if (markers.empty() && !ready) {
            impl_->xmp->GetPayload(payload);
        } else {
            // The stored copy carries the container's markers (none once the user removed them
            // all), also beside a read-only packet. They are written into it straight from the
            // container: a file of many markers gets no packet node for each, and the live packet
            // and its listeners are left alone.
            impl_->xmp->GetPayloadWithMarkers(markers, sampleRate > 0 ? sampleRate : impl_->readySampleRate, payload);
        }
        list.SetValue(kMetadataKey_Xmp, std::move(payload));

        // The packet returns markers grouped by type, which loses the order only where neighbours
        // at the same start differ in packet type. Starts 0, 100, 100 with types cue, track, cue
        // make the last two a mixed tie, so the types of all three are stored. Without such a tie
        // no order is written.
        bool mixedTies = false;
        for (size_t i = 1; i < markers.size() && !mixedTies; ++i)
            mixedTies = markers[i]->GetStart() == markers[i - 1]->GetStart() &&
                        PacketType(markers[i]->GetMarkerType()) != PacketType(markers[i - 1]->GetMarkerType());
        if (mixedTies) {
            std::vector<uint32_t> order;
            order.reserve(markers.size());
            for (const auto& m : markers)
                order.push_back(PacketType(m->GetMarkerType()));
            list.SetValue(kMetadataKey_MarkerOrder, order);
        }
    }

    // Positions of the playlist's markers only: a file of very many markers has few items.
    constexpr uint32_t kNotHeld = std::numeric_limits<uint32_t>::max();
    // Maps each marker the playlist uses to its position in the container. Entries start as
    // kNotHeld, and the first match sets the position.
    std::unordered_map<const hbe::Marker*, uint32_t> positions;
    for (auto it = impl_->playlist->GetItemsBegin(); it != impl_->playlist->GetItemsEnd(); ++it)
        positions.emplace((*it)->GetMarker().get(), kNotHeld);
    for (size_t i = 0; i < markers.size() && !positions.empty(); ++i)
        if (auto found = positions.find(markers[i].get()); found != positions.end() && found->second == kNotHeld)
            found->second = static_cast<uint32_t>(i);
    // A flat list of pairs, position then loop count. Items for marker 2 with one loop and marker
    // 0 with three give 2, 1, 0, 3. Items whose marker is no longer in the container are omitted.
    std::vector<uint32_t> numbers;
    for (auto it = impl_->playlist->GetItemsBegin(); it != impl_->playlist->GetItemsEnd(); ++it) {
        auto found = positions.find((*it)->GetMarker().get());
        if (found == positions.end() || found->second == kNotHeld)
            continue;
        numbers.push_back(found->second);
        numbers.push_back((*it)->GetNumLoops());
    }
    // Written even when there are no pairs, because SerializeIn returns false if this key is
    // absent.
    list.SetValue(kMetadataKey_PlayList, numbers);
}

// Takes in what SerializeOut wrote. The packet is replaced before the playlist key is looked up,
// so a false result does not mean that the old packet is still in place.
bool Metadata::SerializeIn(const zvcore::proplist::PropList& list)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    std::string payload;
    if (!list.GetValue(kMetadataKey_Xmp, payload))
        return false;
    if (!impl_->FreshXmp().Initialize(payload))
        return false;

    const hbe::MarkerList markers = impl_->markers->GetAllMarkers();
    std::vector<uint32_t> numbers;
    if (!list.GetValue(kMetadataKey_PlayList, numbers))
        return false;

    if (markers.empty()) {
        // A metadata being restored: its markers come from the packet at SetReadyForUse, so the
        // positions can only be resolved then.
        std::vector<uint32_t> order;
        if (list.GetValue(kMetadataKey_MarkerOrder, order))
            impl_->pendingOrder = std::move(order);
        // An odd count cannot be split into pairs, so the whole playlist is ignored while the
        // packet is still accepted.
        if (numbers.size() % 2 == 0)
            for (size_t i = 0; i < numbers.size(); i += 2)
                impl_->pendingItems.emplace_back(numbers[i], numbers[i + 1]);
        return true;
    }
    if (numbers.size() % 2 != 0)
        return true;

    // Markers are already present, so positions are resolved at once. With three markers, the
    // values 0, 1, 7, 2 add one item for the first marker, and the result is false because
    // position 7 names none.
    bool allResolved = true;
    hbe::PlayListItemList items;
    for (size_t i = 0; i < numbers.size(); i += 2) {
        if (numbers[i] < markers.size())
            items.push_back(new hbe::PlayListItem(markers[numbers[i]], numbers[i + 1]));
        else
            allResolved = false;
    }
    impl_->playlist->AddPlayListItems(items, -1);
    return allResolved;
}

} // namespace app
