/*
 * Checks that a provider edits a private copy of an asset's XMP packet and writes back just the
 * paths it is asked for, as a single undoable step when it was given an undoer. SetAsset clones
 * the packet and listens to it, edits go into the packet from MetaDataAccess(), and WriteChanges
 * carries them over to the asset. A change made to the asset's packet from outside reloads the
 * copy and drops pending edits, while the provider's own write does not. The resets list records
 * this: false for attaching or clearing, true for a reload of the same document.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetMetadataProvider.h"
#include "Metadata/Metadata.h"
#include "TestAssets.h"
#include "Undo/MultiUndoer.h"
#include "hbe/XmpMetadata.h"
#include "xmp/XMPMeta.h"
#include "xmp/XMPNamespaces.h"
#include "zvmetadata/PathValues.h"

using zvmetadata::Path;

namespace {

// Each XmpAsset starts with values for kTitle, kCreator and kSubject and with none for kRights and
// kSource. The cases for added and absent paths rely on that split.
const Path kTitle(xmp::ns::kDC, "title");
const Path kCreator(xmp::ns::kDC, "creator");
const Path kSubject(xmp::ns::kDC, "subject");
const Path kRights(xmp::ns::kDC, "rights");
const Path kSource(xmp::ns::kDC, "source");

/// The provider with its protected slots reachable, and the resets the library was told of.
class Provider : public app::AssetMetadataProvider {
public:
    using AssetMetadataProvider::OnXmpChanged;
    using AssetMetadataProvider::QueryPathStatus;
    using AssetMetadataProvider::WriteChanges;

    Provider()
    {
        // Connected in the constructor, so the reset caused by the first SetAsset is recorded too.
        ConnectMetaDataReset([this](bool sameDocument) { resets.push_back(sameDocument); });
    }
    // The path is the same for each call; the cases that use this differ in the asset and the
    // read-only flag.
    bool Editable() const { return QueryPathStatus(kTitle, zvmetadata::kPathStatus_Editable); }

    std::vector<bool> resets;
};

std::string Value(const __XMPMeta__* meta, const Path& path)
{
    std::string value;
    return zvmetadata::GetValue(meta, path, value) ? value : "<none>";
}

/// An asset whose metadata holds a packet with a title, a creator and a subject list.
struct XmpAsset {
    XmpAsset()
    {
        auto metadata = boost::intrusive_ptr<app::Metadata>(new app::Metadata);
        EXPECT_TRUE(metadata->InitializeXmp(""));
        xmp = metadata->GetXmpMetadata();
        EXPECT_TRUE(xmp);
        // Paths and values are paired by position, so the two subject items become "rock" and
        // "live". The title holds a non-ASCII character in UTF-8, so comparing it also shows that
        // its bytes come through unchanged.
        EXPECT_TRUE(xmp->SetItems({kTitle, kCreator, Path(kSubject).AppendItem(1), Path(kSubject).AppendItem(2)},
                                  {"Caf\xC3\xA9", "Ann", "rock", "live"}));
        asset->SetMetadata(metadata);
    }
    // The asset's own packet and not a copy, so its address can be compared with that of the
    // provider's working packet.
    __XMPMeta__* Packet() const { return xmp->GetXMPMetaRef(); }
    std::string Value(const Path& path) const { return ::Value(Packet(), path); }

    boost::intrusive_ptr<assettest::TestAsset> asset = new assettest::TestAsset;
    boost::intrusive_ptr<hbe::XmpMetadata> xmp;
};

// The pointer returned is the sole reference, so a later RefCount() of 1 shows that the provider
// has let go of the undoer.
app::MultiUndoerPtr NewUndoer() { return new app::MultiUndoer(1000); }

} // namespace

TEST(AssetMetadataProvider, NothingToAttachShowsEmptyMetadataAndKeepsOnlyTheFlag)
{
    XmpAsset first;
    boost::intrusive_ptr<assettest::TestAsset> withoutMetadata = new assettest::TestAsset;
    boost::intrusive_ptr<assettest::TestAsset> withoutXmp = new assettest::TestAsset;
    withoutXmp->SetMetadata(new app::Metadata);
    // Three ways of having nothing to attach: no asset, an asset without metadata, and metadata
    // without a packet.
    for (const auto& asset : {boost::intrusive_ptr<assettest::TestAsset>(), withoutMetadata, withoutXmp}) {
        Provider provider;
        // A usable asset comes first, so each case also shows that switching away from it detaches
        // it. That makes two resets, both false.
        provider.SetAsset(first.asset, NewUndoer(), false);
        const auto undoer = NewUndoer();
        provider.SetAsset(asset, undoer, true);
        EXPECT_EQ(provider.resets, (std::vector<bool>{false, false}));
        ASSERT_TRUE(provider.MetaDataAccess());
        EXPECT_TRUE(provider.MetaDataAccess()->Empty());
        EXPECT_EQ(undoer->RefCount(), 1) << "the undoer given is dropped";
        EXPECT_FALSE(provider.Editable()) << "the read-only flag given is kept";

        ASSERT_TRUE(first.xmp->SetItems({kTitle}, {"Changed"}));
        EXPECT_EQ(provider.resets.size(), 2u) << "the first asset is no longer listened to";
        provider.WriteChanges({kTitle}); // nothing held: nothing written
        EXPECT_EQ(first.Value(kTitle), "Changed");
        EXPECT_TRUE(undoer->empty());
    }
}

TEST(AssetMetadataProvider, EditQuery)
{
    XmpAsset writable, readOnly;
    readOnly.xmp->SetReadOnly(true);
    // A path is editable when the flag is clear and the packet is not read-only. With no asset the
    // flag alone decides, so "no asset" without the flag is still editable.
    struct Case {
        const char* what;
        XmpAsset* asset;
        bool readOnlyFlag;
        bool editable;
    } cases[] = {
        {"no asset", nullptr, false, true},
        {"no asset, flag", nullptr, true, false},
        {"writable", &writable, false, true},
        {"writable, flag", &writable, true, false},
        {"read-only packet", &readOnly, false, false},
        {"read-only packet, flag", &readOnly, true, false},
    };
    for (const Case& c : cases) {
        Provider provider;
        provider.SetAsset(c.asset ? c.asset->asset : nullptr, NewUndoer(), c.readOnlyFlag);
        EXPECT_EQ(provider.Editable(), c.editable) << c.what;
    }

    // Every other question is the library's: present is whether the shown packet has the value.
    Provider provider;
    // The read-only flag is set here, and presence is answered all the same.
    provider.SetAsset(writable.asset, NewUndoer(), true);
    EXPECT_TRUE(provider.QueryPathStatus(kTitle, zvmetadata::kPathStatus_Present));
    EXPECT_FALSE(provider.QueryPathStatus(kRights, zvmetadata::kPathStatus_Present));
}

TEST(AssetMetadataProvider, ClearAssetKeepsTheFlag)
{
    XmpAsset asset;
    Provider provider;
    const auto undoer = NewUndoer();
    provider.SetAsset(asset.asset, undoer, true);
    EXPECT_EQ(Value(provider.MetaDataAccess(), kCreator), "Ann");
    provider.ClearAsset();
    // One false comes from SetAsset and one from ClearAsset, so clearing tells the listeners just
    // as attaching does.
    EXPECT_EQ(provider.resets, (std::vector<bool>{false, false}));
    EXPECT_TRUE(provider.MetaDataAccess()->Empty());
    EXPECT_FALSE(provider.Editable());
    // The provider's reference to the undoer went with the asset; the local one remains.
    EXPECT_EQ(undoer->RefCount(), 1);
    ASSERT_TRUE(asset.xmp->SetItems({kTitle}, {"Changed"}));
    EXPECT_EQ(provider.resets.size(), 2u) << "detached";
}

TEST(AssetMetadataProvider, WorksOnACopyAndReloadsOnOutsideChanges)
{
    XmpAsset asset;
    Provider provider;
    provider.SetAsset(asset.asset, NewUndoer(), false);
    ASSERT_EQ(provider.resets, std::vector<bool>{false});
    __XMPMeta__* shown = provider.MetaDataAccess();
    EXPECT_NE(shown, asset.Packet()) << "never the asset's own packet";
    EXPECT_EQ(Value(shown, kTitle), "Caf\xC3\xA9");
    EXPECT_EQ(Value(shown, kSubject), asset.Value(kSubject));

    // An edit of the working copy stays there.
    ASSERT_TRUE(zvmetadata::SetValue(shown, kTitle, "Draft"));
    EXPECT_EQ(asset.Value(kTitle), "Caf\xC3\xA9");

    // A change made elsewhere replaces the working copy, pending edits and all.
    ASSERT_TRUE(asset.xmp->SetItems({kCreator}, {"Bo"}));
    // The reload replaces the packet that shown points to, so from here on the pointer is fetched
    // anew from MetaDataAccess().
    EXPECT_EQ(provider.resets, (std::vector<bool>{false, true}));
    EXPECT_EQ(Value(provider.MetaDataAccess(), kCreator), "Bo");
    // The "Draft" title is gone, though the outside change touched just the creator: the whole
    // packet is cloned again, not merged.
    EXPECT_EQ(Value(provider.MetaDataAccess(), kTitle), "Caf\xC3\xA9");
    EXPECT_NE(provider.MetaDataAccess(), asset.Packet());
}

TEST(AssetMetadataProvider, ReattachingListensOnlyToTheNewAsset)
{
    XmpAsset first, second;
    ASSERT_TRUE(second.xmp->SetItems({kTitle}, {"Second"}));
    Provider provider;
    provider.SetAsset(first.asset, NewUndoer(), false);
    provider.SetAsset(second.asset, NewUndoer(), false);
    EXPECT_EQ(Value(provider.MetaDataAccess(), kTitle), "Second");
    ASSERT_TRUE(first.xmp->SetItems({kTitle}, {"First again"}));
    EXPECT_EQ(provider.resets, (std::vector<bool>{false, false}));
    ASSERT_TRUE(second.xmp->SetItems({kTitle}, {"Second again"}));
    // The two false entries are the two attaches. The true one comes from the change to second;
    // the change to first added nothing.
    EXPECT_EQ(provider.resets, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Value(provider.MetaDataAccess(), kTitle), "Second again");

    // Attaching to the same asset again clones again.
    __XMPMeta__* before = provider.MetaDataAccess();
    provider.SetAsset(second.asset, NewUndoer(), false);
    EXPECT_NE(provider.MetaDataAccess(), before);
    ASSERT_TRUE(second.xmp->SetItems({kTitle}, {"Once"}));
    // Five entries: two attaches, one outside change, the repeated attach, and one more outside
    // change. A connection left over from the earlier attach would add a sixth.
    EXPECT_EQ(provider.resets, (std::vector<bool>{false, false, true, false, true})) << "one connection, not two";
}

TEST(AssetMetadataProvider, DestroyedProviderIsNoLongerCalled)
{
    XmpAsset asset;
    auto provider = std::make_unique<Provider>();
    provider->SetAsset(asset.asset, NewUndoer(), false);
    provider.reset();
    EXPECT_TRUE(asset.xmp->SetItems({kTitle}, {"After"})); // ASan: no call into the freed provider
}

// Which paths a write posts, one path per request.
TEST(AssetMetadataProviderWrite, PostsChangedAndRemovedPathsOnly)
{
    struct Case {
        const char* what;
        Path path;
        const char* workingValue; // null: removed from the working copy
        bool posted;
        const char* assetAfter;
        // Checked for posted cases alone, as the others leave nothing to undo.
        const char* assetAfterUndo;
        // Stays false for rows that leave it out, so just the last two start from an empty value.
        bool emptyInAsset = false; // the path held an empty value before
    } cases[] = {
        {"changed", kTitle, "New", true, "New", "Caf\xC3\xA9"},
        {"added", kRights, "Mine", true, "Mine", "<none>"},
        {"deleted", kCreator, nullptr, true, "<none>", "Ann"},
        {"in neither packet", kSource, nullptr, true, "<none>", "<none>"},
        {"unchanged", kCreator, "Ann", false, "Ann", "Ann"},
        // Undo gives an empty property back empty, not deleted.
        {"filled from empty", kSource, "Filled", true, "Filled", "", true},
        {"deleted while empty", kSource, nullptr, true, "<none>", "", true},
    };
    for (const Case& c : cases) {
        XmpAsset asset;
        // The empty value has to be in place before SetAsset clones the packet, so that the
        // working copy starts out with it as well.
        if (c.emptyInAsset) {
            ASSERT_TRUE(asset.xmp->SetItems({c.path}, {""})) << c.what;
        }
        Provider provider;
        const auto undoer = NewUndoer();
        provider.SetAsset(asset.asset, undoer, false);
        // The result of DeleteValue is left unchecked because one case removes a path that has no
        // value to delete.
        if (c.workingValue)
            ASSERT_TRUE(zvmetadata::SetValue(provider.MetaDataAccess(), c.path, c.workingValue)) << c.what;
        else
            zvmetadata::DeleteValue(provider.MetaDataAccess(), c.path);

        provider.WriteChanges({c.path});
        EXPECT_EQ(undoer->size(), c.posted ? 1u : 0u) << c.what;
        EXPECT_EQ(asset.Value(c.path), c.assetAfter) << c.what;
        if (c.posted) {
            ASSERT_TRUE(undoer->Undo());
            EXPECT_EQ(asset.Value(c.path), c.assetAfterUndo) << c.what;
        }
    }
}

TEST(AssetMetadataProviderWrite, OneRequestSetsAndDeletesAndUndoRestoresEachFormerValue)
{
    XmpAsset asset;
    // Read before the write, as the undo is compared with these texts.
    const std::string title = asset.Value(kTitle), creator = asset.Value(kCreator), subject = asset.Value(kSubject);
    Provider provider;
    const auto undoer = NewUndoer();
    provider.SetAsset(asset.asset, undoer, false);
    __XMPMeta__* working = provider.MetaDataAccess();
    ASSERT_TRUE(zvmetadata::SetValue(working, kTitle, "Title two"));
    ASSERT_TRUE(zvmetadata::SetValue(working, kRights, "All mine")); // never in the asset's packet
    ASSERT_TRUE(zvmetadata::DeleteValue(working, kSubject));          // a whole list
    ASSERT_TRUE(zvmetadata::DeleteValue(working, kCreator));
    // A pending edit whose path is missing from the request below, to show that it is neither
    // written nor lost.
    ASSERT_TRUE(zvmetadata::SetValue(working, kSource, "Not asked for"));

    provider.WriteChanges({kTitle, kSubject, kRights, kCreator});
    // Two paths are set and two deleted, yet they make up one history entry, so a single Undo
    // brings all four back.
    ASSERT_EQ(undoer->size(), 1u);
    EXPECT_EQ(asset.Value(kTitle), "Title two");
    EXPECT_EQ(asset.Value(kRights), "All mine");
    EXPECT_EQ(asset.Value(kSubject), "<none>");
    EXPECT_EQ(asset.Value(kCreator), "<none>");
    EXPECT_EQ(asset.Value(kSource), "<none>") << "only the paths asked for";
    EXPECT_EQ(provider.resets, std::vector<bool>{false}) << "its own post reloads nothing";
    EXPECT_EQ(Value(provider.MetaDataAccess(), kSource), "Not asked for") << "pending edits stay";

    ASSERT_TRUE(undoer->Undo());
    EXPECT_EQ(asset.Value(kTitle), title);
    EXPECT_EQ(asset.Value(kCreator), creator);
    EXPECT_EQ(asset.Value(kSubject), subject) << "byte for byte";
    EXPECT_EQ(asset.Value(kRights), "<none>") << "a path that had no value is absent again";
    // Undo is an outside change: it reloads (once per path it restores), as the same document.
    ASSERT_GT(provider.resets.size(), 1u);
    // The first entry is the false from SetAsset and is skipped; the rest must all be true. With
    // resets of {false, true, true}, for example, the count is 2 and so is the size less one.
    EXPECT_EQ(std::count(provider.resets.begin() + 1, provider.resets.end(), true), provider.resets.size() - 1);
    // The reload has replaced the packet that working points to, so the copy is fetched again. The
    // pending kSource edit went with the old one.
    EXPECT_EQ(Value(provider.MetaDataAccess(), kSubject), subject);

    ASSERT_TRUE(undoer->Redo());
    EXPECT_EQ(asset.Value(kTitle), "Title two");
    EXPECT_EQ(asset.Value(kSubject), "<none>");
}

TEST(AssetMetadataProviderWrite, WithoutAnUndoerEverythingIsWritten)
{
    XmpAsset asset;
    Provider provider;
    // Without an undoer the write goes straight to the asset's packet and leaves no history.
    provider.SetAsset(asset.asset, nullptr, false);
    __XMPMeta__* working = provider.MetaDataAccess();
    ASSERT_TRUE(zvmetadata::SetValue(working, kTitle, "Direct"));
    ASSERT_TRUE(zvmetadata::DeleteValue(working, kCreator));
    // Declared before the scoped connection, so it is still there when that connection is cut at
    // the end of the test.
    int changes = 0;
    boost::signals2::scoped_connection counting =
        asset.xmp->GetXmpMetadataChangedSignal().connect([&changes] { ++changes; });

    provider.WriteChanges({kTitle, kCreator});
    EXPECT_EQ(asset.Value(kTitle), "Direct");
    EXPECT_EQ(asset.Value(kCreator), "<none>");
    // The number of signals is left open; listeners may not count on one signal per write.
    EXPECT_GT(changes, 0) << "the packet's listeners hear of it";
    EXPECT_EQ(provider.resets, std::vector<bool>{false}) << "its own write reloads nothing";
}

TEST(AssetMetadataProviderWrite, NothingIsWrittenToAReadOnlyPacket)
{
    XmpAsset asset;
    Provider provider;
    const auto undoer = NewUndoer();
    provider.SetAsset(asset.asset, undoer, false);
    ASSERT_TRUE(zvmetadata::SetValue(provider.MetaDataAccess(), kTitle, "Refused"));
    ASSERT_TRUE(zvmetadata::DeleteValue(provider.MetaDataAccess(), kCreator));
    // Made read-only after the attach and the edits, so it is the state at the time of the write
    // that counts and not the one SetAsset found.
    asset.xmp->SetReadOnly(true);
    provider.WriteChanges({kTitle, kCreator});
    EXPECT_TRUE(undoer->empty()) << "no history entry that changes nothing";
    EXPECT_EQ(asset.Value(kTitle), "Caf\xC3\xA9");
    EXPECT_EQ(asset.Value(kCreator), "Ann");
}
