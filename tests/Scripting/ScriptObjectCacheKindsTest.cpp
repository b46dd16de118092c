// The per-document caches: one proxy per track and clip, made once; the session's removals and
// moves reach the cached clip and track proxies; closing a document drops what stood for it and
// leaves the effect caches alone; registry keys of different kinds never meet.

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Effects/EffectRackSlotProxy.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "hbe/ClipMove.h"
#include "hbe/scripting/ScriptUtility.h"

namespace {

using namespace sessionscripts;
using hsc::dom::ScriptObjectCacheManager;

// The cast is to a reference, so an object of another kind throws std::bad_cast and fails the test
// instead of giving a meaningless ID.
int TrackIDOf(const ScriptObjectPtr& clip) { return dynamic_cast<hsc::dom::AudioClipProxy&>(*clip).GetTrackID(); }

using ScriptObjectCaches = SessionScripts;

TEST_F(ScriptObjectCaches, OneTrackProxyPerPairMadeOnce)
{
    int made = 0;
    // The cache hands the creator an object that already exists; the creator only binds it to its
    // session and track. Counting the calls shows whether the second request found the stored
    // proxy.
    const auto creator = [&](const int& key, ScriptObjectPtr& object) {
        ++made;
        dynamic_cast<hsc::dom::AudioTrackProxy&>(*object).Initialize(id_, key);
    };
    const auto cache = hsc::dom::GetAudioTrackCache(id_);
    const ScriptObjectPtr first = cache->GetCreateObject(first_->GetID(), creator);
    const ScriptObjectPtr again = cache->GetCreateObject(first_->GetID(), creator);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    EXPECT_EQ(made, 1);
    // The fixture's own lookup returns the same object, so proxies obtained that way share this
    // cache.
    EXPECT_EQ(Track(first_), first);
    // Another track, another session: other objects.
    EXPECT_NE(Track(second_), first);
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const sessiontest::TrackPtr otherTrack = sessiontest::AddTrack(other);
    // Track IDs repeat between sessions. Only because the two IDs are equal does the next check
    // prove that the session's identifier is part of the key.
    EXPECT_EQ(otherTrack->GetID(), first_->GetID());
    EXPECT_NE(hsc::dom::GetCreateCachedAudioTrack(other->GetUniqueDocID(), first_->GetID()), first);
    // No session has the identifier: the proxy's binding raises, and nothing is kept.
    const Guid none = Guid::Create();
    EXPECT_EQ(ErrorType([&] { hsc::dom::GetCreateCachedAudioTrack(none, 3); }), 2);
    EXPECT_FALSE(hsc::dom::GetAudioTrackCache(none)->IsCached(3));
    const auto& proxy = dynamic_cast<hsc::dom::AudioTrackProxy&>(*first);
    EXPECT_EQ(proxy.GetID(), first_->GetID());
    EXPECT_EQ(proxy.GetDocumentUID(), id_);
}

TEST_F(ScriptObjectCaches, ACreatorThatThrowsStoresNothing)
{
    const auto cache = hsc::dom::GetAudioTrackCache(id_);
    // The creator fails after the cache has made an object for it, so this covers the case where a
    // half-made proxy could be left behind under key 7.
    EXPECT_THROW(cache->GetCreateObject(7, [](const int&, ScriptObjectPtr&) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_FALSE(cache->IsCached(7));
    // An empty creator raises boost's own error when it is called, and the key must stay free
    // after that as well.
    EXPECT_THROW(cache->GetCreateObject(7, {}), boost::bad_function_call);
    EXPECT_FALSE(cache->IsCached(7));
}

TEST_F(ScriptObjectCaches, ACachedClipKeepsItsTrackID)
{
    const Guid clip = hsc::dom::utility::GetAudioClipID(clip_);
    const ScriptObjectPtr proxy = hsc::dom::GetCreateCachedAudioClip(id_, first_->GetID(), clip);
    ASSERT_TRUE(proxy);
    // A clip is found by document and clip identifier. The track ID serves only when the proxy is
    // first made, so asking with the second track returns the same object, still with the first
    // track's ID.
    EXPECT_EQ(hsc::dom::GetCreateCachedAudioClip(id_, second_->GetID(), clip), proxy);
    EXPECT_EQ(TrackIDOf(proxy), first_->GetID());
}

TEST_F(ScriptObjectCaches, ARemovedClipsProxyIsInvalidAndMadeAnew)
{
    const Guid clip = hsc::dom::utility::GetAudioClipID(clip_);
    const ScriptObjectPtr proxy = hsc::dom::GetCreateCachedAudioClip(id_, first_->GetID(), clip);
    const ScriptObjectPtr track = Track(first_);
    // The cache is not told directly: the sequence's own removal has to reach it and invalidate
    // the clip's proxy. The proxy of the track that held the clip is unaffected.
    ASSERT_TRUE(Sequence()->RemoveAudioClip(clip_, first_));
    EXPECT_FALSE(proxy->IsValid());
    EXPECT_TRUE(track->IsValid());
    // The old proxy is still held here, so its address cannot be reused and the comparison below
    // is meaningful. A new one is made and is valid although the clip has left the session.
    const ScriptObjectPtr next = hsc::dom::GetCreateCachedAudioClip(id_, first_->GetID(), clip);
    ASSERT_TRUE(next);
    EXPECT_NE(next, proxy);
    EXPECT_TRUE(next->IsValid());
}

TEST_F(ScriptObjectCaches, MovesTellCachedClipsTheirTrack)
{
    const sessiontest::ClipPtr other = sessiontest::AddClip(session_, second_, 2000, 3000);
    const sessiontest::ClipPtr uncached = sessiontest::AddClip(session_, second_, 4000, 5000);
    const ScriptObjectPtr moved = hsc::dom::GetCreateCachedAudioClip(id_, first_->GetID(), clip_->GetUID());
    const ScriptObjectPtr lost = hsc::dom::GetCreateCachedAudioClip(id_, second_->GetID(), other->GetUID());

    // The new track counts first, then the previous destination, then the old track.
    const boost::intrusive_ptr<hbe::ClipMove> toSecond(new hbe::ClipMove(clip_, first_));
    toSecond->previousDestinationTrack = first_;
    toSecond->newTrack = second_;
    const boost::intrusive_ptr<hbe::ClipMove> toNone(new hbe::ClipMove(other, second_));
    // With none of the three tracks set, the cached proxy is told -1 as its track ID.
    toNone->oldTrack = toNone->previousDestinationTrack = toNone->newTrack = nullptr;
    const boost::intrusive_ptr<hbe::ClipMove> notCached(new hbe::ClipMove(uncached, second_));
    // The signal is raised by hand and the session's clips do not move, so any change in the
    // proxies comes from what listens to the signal. One call carries all three moves, so the
    // entry without a cached proxy must not disturb the others.
    Sequence()->GetClipsMovedSignal()({toSecond, toNone, notCached});
    EXPECT_EQ(TrackIDOf(moved), second_->GetID());
    EXPECT_EQ(TrackIDOf(lost), -1);
    // A move only updates proxies that exist; it must not create one for a clip that no script has
    // asked for.
    EXPECT_FALSE(hsc::dom::GetAudioClipCache(id_)->IsCached(uncached->GetUID()));

    // Only the previous destination set: it counts.
    const boost::intrusive_ptr<hbe::ClipMove> back(new hbe::ClipMove(clip_, second_));
    // The order of preference shows again: with no new track the first track is taken from the
    // previous destination, although the move was built with the second.
    back->newTrack = nullptr;
    back->previousDestinationTrack = first_;
    Sequence()->GetClipsMovedSignal()({back});
    EXPECT_EQ(TrackIDOf(moved), first_->GetID());
    EXPECT_TRUE(moved->IsValid());
}

TEST_F(ScriptObjectCaches, ClosingASessionInvalidatesWhatStoodForIt)
{
    const ScriptObjectPtr document = Proxy(session_);
    const ScriptObjectPtr track = Track(first_);
    const ScriptObjectPtr clip = hsc::dom::GetCreateCachedAudioClip(id_, first_->GetID(), clip_->GetUID());
    const ScriptObjectPtr slot = hsc::dom::GetCreateCachedTrackEffectSlot(id_, first_->GetID(), 0);
    const ScriptObjectPtr clipSlot = hsc::dom::GetCreateCachedClipEffectSlot(id_, first_->GetID(), clip_->GetUID(), 1);
    // The identifier is freshly made and belongs to no effect in the rack; the proxy is created
    // and cached all the same.
    const ScriptObjectPtr effect = hsc::dom::GetCreateCachedTrackRackEffect(id_, first_->GetID(), Guid::Create());
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const ScriptObjectPtr otherTrack =
        hsc::dom::GetCreateCachedAudioTrack(other->GetUniqueDocID(), sessiontest::AddTrack(other)->GetID());
    ASSERT_TRUE(document && track && clip && slot && clipSlot && effect);
    EXPECT_EQ(dynamic_cast<hsc::dom::EffectRackSlotProxy&>(*clipSlot).GetSlot(), 1);

    manager.RemoveDocument(session_);
    for (const ScriptObjectPtr& gone : {document, track, clip})
        EXPECT_FALSE(gone->IsValid());
    // Slots and effects of the closed session stay valid, as does the track of the other session,
    // which shows that the purge goes by document.
    for (const ScriptObjectPtr& kept : {slot, clipSlot, effect, otherTrack})
        EXPECT_TRUE(kept->IsValid());
    // Invalidating the proxies is not enough: their keys must leave the caches too, or a later
    // request would get a dead object back. The slot cache below still has its entry under the
    // same document.
    EXPECT_FALSE(hsc::dom::GetAudioTrackCache(id_)->IsCached(first_->GetID()));
    EXPECT_FALSE(hsc::dom::GetAudioClipCache(id_)->IsCached(clip_->GetUID()));
    EXPECT_TRUE(hsc::dom::GetTrackEffectSlotCache(id_, first_->GetID())->IsCached(0));
}

TEST_F(ScriptObjectCaches, RemovingATrackInvalidatesOnlyItsProxy)
{
    const ScriptObjectPtr removed = Track(first_);
    const ScriptObjectPtr kept = Track(second_);
    const ScriptObjectPtr clip = hsc::dom::GetCreateCachedAudioClip(id_, first_->GetID(), clip_->GetUID());
    const ScriptObjectPtr slot = hsc::dom::GetCreateCachedTrackEffectSlot(id_, first_->GetID(), 0);
    const ScriptObjectPtr gain = hsc::dom::GetCreateCachedTrackRackEffect(id_, first_->GetID(), Guid::Create());
    RemoveTrack(first_);
    EXPECT_FALSE(removed->IsValid());
    // The clip, slot and effect all belong to the removed track and still stay valid: removing a
    // track does not spread to what was on it.
    for (const ScriptObjectPtr& other : {kept, clip, slot, gain, Proxy(session_)})
        EXPECT_TRUE(other->IsValid());
    // Asking again must not hand back the invalidated proxy, so its entry has left the cache.
    EXPECT_NE(Track(first_), removed);
}

TEST_F(ScriptObjectCaches, AWaveformDocumentsProxyIsPurgedOnClose)
{
    const ScriptObjectPtr proxy = Proxy(document_);
    // The document's slot and effect proxies are made beforehand to show that, as with a session,
    // closing purges the document's own proxy and spares these two.
    const ScriptObjectPtr slot = hsc::dom::GetCreateCachedWaveDocumentEffectSlot(document_->GetUniqueDocID(), 2);
    const ScriptObjectPtr effect = hsc::dom::GetCreateCachedWaveDocumentRackEffect(document_->GetUniqueDocID(), Guid::Create());
    ASSERT_TRUE(proxy && slot && effect);
    manager.RemoveDocument(document_);
    EXPECT_FALSE(proxy->IsValid());
    EXPECT_TRUE(slot->IsValid());
    EXPECT_TRUE(effect->IsValid());
}

TEST_F(ScriptObjectCaches, DocumentsOpenBeforeTheManagerAreFollowed)
{
    // The order matters: the script classes are shut down, a session is opened while nothing
    // follows it, and only then are they started again. Starting must pick up the documents
    // already open, both this one and the fixture's session.
    hsc::dom::TerminateScriptClasses();
    const sessiontest::SessionPtr early = NewListedSession(u"Early.hvsx");
    const sessiontest::TrackPtr track = sessiontest::AddTrack(early);
    hsc::dom::InitializeScriptClasses();
    const ScriptObjectPtr sessionTrack = Track(first_);
    const ScriptObjectPtr earlyTrack = hsc::dom::GetCreateCachedAudioTrack(early->GetUniqueDocID(), track->GetID());
    ASSERT_TRUE(earlyTrack);
    int index = 0;
    // Tracks are removed by position, so the index is counted by walking the group. The loop has
    // no end check and relies on the track being in the group, which it is because it was added
    // above.
    for (auto it = early->GetMultitrackSequence()->GetAudioTrackGroup()->TrackBegin(); *it != track; ++it)
        ++index;
    ASSERT_TRUE(early->GetMultitrackSequence()->RemoveAudioTrack(index));
    EXPECT_FALSE(earlyTrack->IsValid());
    RemoveTrack(first_);
    EXPECT_FALSE(sessionTrack->IsValid());
}

// Needs no fixture, since the keys are built by static functions from the values passed in.
TEST(ScriptObjectCacheKeys, KindsAndIdentifiersNeverMeet)
{
    const Guid document = Guid::Create(), clip = Guid::Create();
    EXPECT_EQ(ScriptObjectCacheManager::KeyOf(1), u"1");
    EXPECT_EQ(ScriptObjectCacheManager::KeyOf(4), u"4");
    // A key is the kind's number followed directly by its parts as text, with no separator. Kind 1
    // has no parts, so its key "1" is only the beginning of a kind 10 key and not equal to it.
    EXPECT_EQ(ScriptObjectCacheManager::KeyOf(10, document, clip), u"10" + document.AsString() + clip.AsString());
    EXPECT_EQ(ScriptObjectCacheManager::KeyOf(6, document, -1), u"6" + document.AsString() + u"-1");
    // Chosen for near misses: kinds 1 and 10 begin with the same digit, kind 6 is used with 1 and
    // 11 for one document, and kinds 6 and 9 share both document and number.
    const std::vector<std::u16string> keys = {
        ScriptObjectCacheManager::KeyOf(1),           ScriptObjectCacheManager::KeyOf(10, document, clip),
        ScriptObjectCacheManager::KeyOf(2, document), ScriptObjectCacheManager::KeyOf(3, document),
        ScriptObjectCacheManager::KeyOf(6, document, 1), ScriptObjectCacheManager::KeyOf(6, document, 11),
        ScriptObjectCacheManager::KeyOf(9, document, 1), ScriptObjectCacheManager::KeyOf(7, document, clip)};
    // The inner loop starts after the outer index, so the eight keys give 28 pairs, none compared
    // twice or with itself.
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(keys[i], keys[j]) << i << " " << j;
}

TEST_F(ScriptObjectCaches, KindsAreCachesOfTheirOwn)
{
    zvcore::threads::RegisterMainThread();
    const auto documents = hsc::dom::GetDocumentCache();
    const auto clipEffects = hsc::dom::GetClipRackEffectCache(id_, clip_->GetUID());
    const auto trackEffects = hsc::dom::GetTrackRackEffectCache(id_, first_->GetID());
    ASSERT_TRUE(documents && clipEffects && trackEffects);
    // The two caches may have different key types, so they are compared by bare address.
    EXPECT_NE(static_cast<void*>(documents.get()), static_cast<void*>(clipEffects.get()));
    // Asking twice gives the same cache object. The two checks after it change one thing at a
    // time: first the track under the same kind, then the kind under the same document identifier.
    EXPECT_EQ(hsc::dom::GetClipRackEffectCache(id_, clip_->GetUID()), clipEffects);
    EXPECT_NE(hsc::dom::GetTrackRackEffectCache(id_, second_->GetID()), trackEffects);
    EXPECT_NE(hsc::dom::GetWaveDocumentRackEffectCache(id_), trackEffects);
}

} // namespace
