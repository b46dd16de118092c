// The caches of script objects: a cached object is never replaced, keys are whole Guids, a null
// object is an entry, removal invalidates only when asked; the registry is up only between the
// initializer's steps, and a proxy of a closed document is dropped and invalidated.

#include <gtest/gtest.h>

#include "DocumentScriptTestSupport.h"
#include "Scripting/Application/ScriptObjectCache.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptConstants.h"

namespace {

using namespace documentscripts;
using hsc::dom::GenericScriptObjectCache;
using zvcore::utility::Guid;

using GuidCache = GenericScriptObjectCache<Guid>;

// Sets only bytes 0 and 8 and leaves the other fourteen zero, so a test can vary one half of the
// key at a time: GuidOf(1, 1) and GuidOf(1, 2) agree in their first eight bytes and differ in the
// ninth.
Guid GuidOf(uint8_t first, uint8_t ninth)
{
    std::array<uint8_t, 16> bytes{};
    bytes[0] = first;
    bytes[8] = ninth;
    return Guid(bytes);
}

ScriptObjectPtr NewObject() { return new zvscripting::ScriptObject("Cached"); }

TEST(GenericScriptObjectCache, TheFirstObjectStays)
{
    boost::intrusive_ptr<GuidCache> cache(new GuidCache());
    const Guid key = Guid::Create();
    const ScriptObjectPtr first = NewObject();
    EXPECT_FALSE(cache->IsCached(key));
    EXPECT_FALSE(cache->GetObject(key));
    // The second AddObject for the same key has no effect: the lookup below still yields the first
    // object. Callers that want a new object under a used key have to remove the old entry first.
    cache->AddObject(key, first);
    cache->AddObject(key, NewObject());
    EXPECT_EQ(cache->GetObject(key), first);
}

TEST(GenericScriptObjectCache, KeysAreWholeGuids)
{
    boost::intrusive_ptr<GuidCache> cache(new GuidCache());
    // Equal first halves, different second halves; and a first half that reads as negative.
    const Guid a = GuidOf(1, 1), b = GuidOf(1, 2), c = GuidOf(0x80, 1);
    const ScriptObjectPtr objects[] = {NewObject(), NewObject(), NewObject()};
    cache->AddObject(a, objects[0]);
    cache->AddObject(b, objects[1]);
    cache->AddObject(c, objects[2]);
    EXPECT_EQ(cache->GetObject(a), objects[0]);
    EXPECT_EQ(cache->GetObject(b), objects[1]);
    EXPECT_EQ(cache->GetObject(c), objects[2]);
    // This key shares its first half with a and b, so a lookup that compared just the first eight
    // bytes would wrongly report it as cached.
    EXPECT_FALSE(cache->IsCached(GuidOf(1, 3)));
}

TEST(GenericScriptObjectCache, ANullObjectIsAnEntry)
{
    boost::intrusive_ptr<GuidCache> cache(new GuidCache());
    const Guid key = Guid::Create();
    cache->AddObject(key, nullptr);
    // GetObject returns null both for a missing key and for a null entry, so IsCached is what
    // tells the two apart.
    EXPECT_TRUE(cache->IsCached(key));
    EXPECT_FALSE(cache->GetObject(key));
    // Still never replaced.
    cache->AddObject(key, NewObject());
    EXPECT_FALSE(cache->GetObject(key));
}

TEST(GenericScriptObjectCache, RemovalInvalidatesOnlyWhenAsked)
{
    boost::intrusive_ptr<GuidCache> cache(new GuidCache());
    const Guid kept = Guid::Create(), dropped = Guid::Create();
    const ScriptObjectPtr keptObject = NewObject(), droppedObject = NewObject();
    cache->AddObject(kept, keptObject);
    cache->AddObject(dropped, droppedObject);
    // Three removals with three outcomes: dropped without invalidation, dropped with it, and a key
    // that was never added, which has to pass without an error.
    cache->RemoveObject(kept, false);
    cache->RemoveObject(dropped, true);
    cache->RemoveObject(Guid::Create(), true);
    EXPECT_FALSE(cache->IsCached(kept));
    EXPECT_FALSE(cache->IsCached(dropped));
    EXPECT_TRUE(keptObject->IsValid());
    EXPECT_FALSE(droppedObject->IsValid());

    // The keys are free again after removal, so they are reused here. One entry is null, so
    // RemoveAll also has to cope with an entry that has no object.
    const ScriptObjectPtr a = NewObject(), b = NewObject();
    cache->AddObject(kept, a);
    cache->AddObject(dropped, nullptr);
    cache->RemoveAll(false);
    EXPECT_FALSE(cache->IsCached(kept));
    EXPECT_TRUE(a->IsValid());
    // Since a came through RemoveAll(false) still valid, it can go back in. It is the argument
    // true that now invalidates both objects.
    cache->AddObject(kept, a);
    cache->AddObject(dropped, b);
    cache->RemoveAll(true);
    EXPECT_FALSE(a->IsValid());
    EXPECT_FALSE(b->IsValid());
    // Destroying a cache releases its objects without invalidating them.
    const ScriptObjectPtr held = NewObject();
    cache->AddObject(kept, held);
    cache.reset();
    EXPECT_TRUE(held->IsValid());
    // A count of 1 means held is the last reference, so the destroyed cache has given up its own.
    EXPECT_EQ(held->RefCount(), 1);
}

TEST(ScriptObjectCacheManager, UpOnlyBetweenTheInitializersSteps)
{
    zvcore::threads::RegisterMainThread();
    // The registry is static state shared by the whole process. If an earlier test had left it up,
    // the check for the error before Initialize would mean nothing, so the test stops here.
    ASSERT_FALSE(hsc::dom::ScriptObjectCacheManager::IsInitialized());
    EXPECT_EQ(ErrorType([] { hsc::dom::GetDocumentCache(); }), zvscripting::kScriptException_NotAvailable);
    hsc::dom::ScriptObjectCacheManager::Initialize();
    // Both pointers are held past Terminate, so the caches outlive the registry that handed them
    // out.
    const auto documents = hsc::dom::GetDocumentCache();
    const auto application = hsc::dom::GetAppCache();
    ASSERT_TRUE(documents && application);
    EXPECT_NE(documents, application);
    EXPECT_EQ(hsc::dom::GetDocumentCache(), documents);
    EXPECT_EQ(hsc::dom::GetAppCache(), application);
    const ScriptObjectPtr held = NewObject();
    application->AddObject(Guid::Create(), held);
    hsc::dom::ScriptObjectCacheManager::Terminate();
    EXPECT_FALSE(hsc::dom::ScriptObjectCacheManager::IsInitialized());
    // After Terminate the accessor throws the same error as before Initialize; it does not hand
    // out the old cache or a null pointer.
    EXPECT_EQ(ErrorType([] { hsc::dom::GetAppCache(); }), zvscripting::kScriptException_NotAvailable);
    // Its caches are still whole for whoever holds one; the objects were not invalidated.
    EXPECT_TRUE(held->IsValid());
}

using DocumentCache = DocumentScripts;

TEST_F(DocumentCache, OneProxyPerDocumentUntilItCloses)
{
    opentest::DocumentPtr other = OpenOne(Wav("other.wav", 1, 1000));
    const ScriptObjectPtr proxy = Proxy(document_);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(Proxy(document_), proxy);
    EXPECT_NE(Proxy(other), proxy);
    // A null document gives a null proxy, not an error.
    EXPECT_FALSE(Proxy(nullptr));
    // Asking for a proxy also files it in the document cache, under the document's unique ID.
    EXPECT_EQ(hsc::dom::GetDocumentCache()->GetObject(document_->GetUniqueDocID()), proxy);

    manager.RemoveDocument(document_);
    EXPECT_FALSE(proxy->IsValid());
    // The fixture's document_ still holds the closed document, so its ID can be read to look for
    // the dropped entry.
    EXPECT_FALSE(hsc::dom::GetDocumentCache()->IsCached(document_->GetUniqueDocID()));
    // Closing one document leaves the proxies of the others valid.
    EXPECT_TRUE(Proxy(other)->IsValid());
}

TEST_F(DocumentCache, AnotherExclusionSettingEmptiesItWithoutInvalidating)
{
    const ScriptObjectPtr proxy = Proxy(document_);
    // The switch of the flag makes the next request build a new proxy. While the flag stays as it
    // is, the second request below finds that same proxy again.
    zvscripting::SetIgnoreDOMExcludeFlag(true);
    const ScriptObjectPtr underAll = Proxy(document_);
    EXPECT_EQ(Proxy(document_), underAll);
    // Putting the flag back is a second change of setting, so the cache is emptied once more; the
    // last check relies on that.
    zvscripting::SetIgnoreDOMExcludeFlag(false);
    // The test still holds the old proxy, so its address cannot be reused, and different pointers
    // do mean different objects.
    EXPECT_NE(underAll, proxy);
    EXPECT_TRUE(proxy->IsValid());
    EXPECT_TRUE(underAll->IsValid());
    EXPECT_NE(Proxy(document_), underAll);
}

TEST_F(DocumentCache, ScriptsGetTheSameObjectsEveryTime)
{
    opentest::DocumentPtr other = OpenOne(Wav("other.wav", 1, 1000));
    // app.documents is read twice to get its elements by two separate routes. They compare equal
    // with === because both reads find the same cached objects. The document opened last is the
    // active one, at index 1.
    const Lines lines = RunAll(R"(
        var first = app.documents, second = app.documents;
        console.log(first.length, first[0] === second[0], first[1] === second[1], first[0] === first[1]);
        console.log(app.activeDocument === first[1], first[0].displayName, first[1].displayName);
    )");
    EXPECT_EQ(lines, (Lines{"2 true true false", "true a other"}));
    EXPECT_EQ(hsc::dom::GetDocumentCache()->GetObject(other->GetUniqueDocID()), Proxy(other));
}

} // namespace
