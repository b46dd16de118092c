/*
 * Covers assets from their identity and creation options through the factory that makes them to
 * the containers that hold them. When a file is opened, AssetManager asks AssetFactory, which
 * picks a function by extension or falls back to the one under the empty key, and the resulting
 * assets are added together with one signal. AssetFactory::Get() and AssetManager::Get() are
 * shared by the whole test process. The factory test therefore works on a copy, and the manager
 * tests empty the manager after each run.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetFactory.h"
#include "Asset/AssetManager.h"
#include "Asset/AssetSignals.h"
#include "Asset/TimedRecording.h"
#include "Metadata/Metadata.h"
#include "TempFolders.h"
#include "TestAssets.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/VideoFormat.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::Asset;
using app::AssetCreationParams;
using app::AssetSpecifier;
using assettest::MakeAsset;
using assettest::TestAsset;
using AssetList = std::vector<boost::intrusive_ptr<Asset>>;

// The narrow form of the path is taken to be UTF-8, so names used in these tests have to fit that.
zvcore::UTF16String U16(const std::filesystem::path& path) { return zvcore::UTF8to16(path.string()); }

// Identity and creation options.

TEST(AssetSpecifier, TheGuidFormTakesNoFileTypeAndAClonesIsAnEqualNewObject)
{
    const zvcore::utility::Guid handler = zvcore::utility::Guid::Create();
    const boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier(u"/m/a.wav", handler, u"<settings/>"));
    EXPECT_EQ(specifier->GetPlioxHandlerID().handlerID, handler);
    EXPECT_EQ(specifier->GetPlioxHandlerID().fileTypeID, u"");

    const boost::intrusive_ptr<AssetSpecifier> clone = specifier->Clone();
    ASSERT_TRUE(clone);
    // Compares the pointers, so it asks for a separate object; the fields are compared one by one
    // below.
    EXPECT_NE(clone, specifier);
    EXPECT_EQ(clone->GetPath(), u"/m/a.wav");
    EXPECT_EQ(clone->GetPlioxHandlerID(), specifier->GetPlioxHandlerID());
    EXPECT_EQ(clone->GetPrivateSettings(), u"<settings/>");

    // The clone stands on its own.
    clone->SetPath(u"/m/b.wav");
    clone->SetPlioxHandlerID(hbe::PlioxHandlerID(handler, u"WAVE"));
    EXPECT_EQ(specifier->GetPath(), u"/m/a.wav");
    EXPECT_EQ(specifier->GetPlioxHandlerID().fileTypeID, u"");

    const boost::intrusive_ptr<AssetSpecifier> empty(new AssetSpecifier);
    EXPECT_FALSE(empty->HasPath());
    EXPECT_EQ(empty->GetPlioxHandlerID(), hbe::PlioxHandlerID());
}

// A new field needs a row in the table below, or its part in equality goes unchecked.
TEST(AssetCreationParams, EveryFieldTakesPartInEquality)
{
    const AssetCreationParams defaults;
    EXPECT_EQ(defaults.handlerSearchLevel, 2);
    EXPECT_TRUE(defaults.createVideoAsset && defaults.interactiveOpen && defaults.searchHandlers);
    EXPECT_FALSE(defaults.extractEmbeddedProject || defaults.appendToActiveDocument);

    AssetCreationParams browsing;
    // Set before the call because its default is already false; otherwise the check below could
    // not tell a reset from a field left alone.
    browsing.extractEmbeddedProject = true;
    browsing.SetParametersForBrowsing();
    EXPECT_FALSE(browsing.createVideoAsset || browsing.interactiveOpen || browsing.extractEmbeddedProject);
    // Browsing leaves these two on, so handlers are still searched, though at level 1 in place of
    // the default 2.
    EXPECT_TRUE(browsing.searchHandlers && browsing.createAudioAssetForVideo);
    EXPECT_EQ(browsing.handlerSearchLevel, 1);

    // One row per field: changed alone, it makes the params unequal.
    const std::vector<void (*)(AssetCreationParams&)> changes = {
        [](AssetCreationParams& p) { p.searchHandlers = false; },
        [](AssetCreationParams& p) { p.createAudioAssetForVideo = false; },
        [](AssetCreationParams& p) { p.createVideoAsset = false; },
        [](AssetCreationParams& p) { p.extractEmbeddedProject = true; },
        [](AssetCreationParams& p) { p.interactiveOpen = false; },
        [](AssetCreationParams& p) { p.appendToActiveDocument = true; },
        [](AssetCreationParams& p) { p.handlerSearchLevel = -1; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        AssetCreationParams changed;
        changes[i](changed);
        EXPECT_FALSE(changed == defaults) << "field " << i;
        // Starts out with the defaults, so a field that the assignment skipped would keep its
        // default and make the two unequal.
        AssetCreationParams assigned;
        assigned = changed;
        EXPECT_TRUE(assigned == changed) << "field " << i;
    }
}

TEST(TimedRecording, ACopyIsANewRecordOfTheSameTimes)
{
    const boost::posix_time::ptime start(boost::gregorian::date(2024, 3, 1), boost::posix_time::hours(21));
    const boost::intrusive_ptr<app::TimedRecording> recording(new app::TimedRecording(start, boost::posix_time::minutes(90)));
    const boost::intrusive_ptr<app::TimedRecording> copy(new app::TimedRecording(*recording));
    EXPECT_EQ(copy->GetStartTime(), start);
    EXPECT_EQ(copy->GetDuration(), boost::posix_time::minutes(90));
    // The count belongs to the object and is not copied. Had the copy taken over the 1 of its
    // source, the pointer holding it would have made it 2.
    EXPECT_EQ(copy->RefCount(), 1);
}

TEST(AssetDisplayName, ComesFromTheSpecifiersPath)
{
    // Has no specifier at all, unlike the last row below, whose specifier has an empty path. Both
    // give an empty name.
    const boost::intrusive_ptr<TestAsset> none(new TestAsset);
    EXPECT_EQ(none->GetDisplayName(true), u"");
    EXPECT_EQ(none->GetDisplayName(false), u"");

    struct Row {
        const char16_t* path;
        const char16_t* withExtension;
        const char16_t* withoutExtension;
    };
    // Just the last dot starts the extension, so "song.take1.wav" loses ".wav" and keeps ".take1".
    const Row rows[] = {
        {u"/m/song.take1.wav", u"song.take1.wav", u"song.take1"},
        // A leading dot starts no extension: the title is the whole name.
        {u"/m/.hidden", u".hidden", u".hidden"},
        {u"", u"", u""},
    };
    for (const Row& row : rows) {
        const boost::intrusive_ptr<TestAsset> asset = MakeAsset(row.path);
        EXPECT_EQ(asset->GetDisplayName(true), row.withExtension);
        EXPECT_EQ(asset->GetDisplayName(false), row.withoutExtension);
    }

    // Renaming goes through the specifier; without one there is nothing to rename.
    const boost::intrusive_ptr<TestAsset> asset = MakeAsset(u"/m/a.wav");
    asset->SetFullPath(u"/m/b.aif");
    EXPECT_EQ(asset->GetDisplayName(false), u"b");
    // A silent no-op: no specifier is created to hold the path.
    none->SetFullPath(u"/m/c.wav");
    EXPECT_EQ(none->GetDisplayName(true), u"");
}

TEST(AssetBase, DefaultsAndMetadata)
{
    const boost::intrusive_ptr<TestAsset> asset(new TestAsset);
    EXPECT_TRUE(asset->IsEditable());
    EXPECT_FALSE(asset->HasAudio());
    EXPECT_FALSE(asset->HasVideo());
    // Filled with values other than the defaults, so the check shows that GetVideoFormat
    // overwrites its argument even for an asset without video.
    hbe::VideoFormat format(boost::rational<int64_t>(25), 720, 576);
    asset->GetVideoFormat(format);
    EXPECT_EQ(format, hbe::VideoFormat());

    EXPECT_EQ(asset->GetMetadata(), nullptr);
    const boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
    asset->SetMetadata(metadata);
    EXPECT_EQ(asset->GetMetadata(), metadata);
    asset->SetMetadata(nullptr);
    EXPECT_EQ(asset->GetMetadata(), nullptr);
    // Setting null makes the asset drop its reference, which leaves the local one.
    EXPECT_EQ(metadata->RefCount(), 1);
}

// The registry.

void MadeByWav(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams&, AssetList& assets,
               hbe::ExtendedErrorInfo&)
{
    // The clone is renamed and not the specifier passed in, so the caller can use the same
    // specifier again. The suffix on the path tells which function made the asset.
    assets.push_back(new TestAsset(specifier->Clone()));
    assets.back()->SetFullPath(specifier->GetPath() + u"#wav");
}
// Besides marking the path, it turns interactiveOpen into a warning text, which shows that the
// params and the error object given to CreateAsset reach the function.
void MadeByFallBack(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams& params, AssetList& assets,
                    hbe::ExtendedErrorInfo& error)
{
    assets.push_back(new TestAsset(specifier->Clone()));
    assets.back()->SetFullPath(specifier->GetPath() + u"#fallback");
    error.AddWarning(params.interactiveOpen ? u"interactive" : u"quiet", false);
}

TEST(AssetFactory, CreatesThroughTheExtensionsFunctionElseTheFallBack)
{
    // A moved-from registry is empty, so this test does not depend on what others registered.
    app::AssetFactory source(app::AssetFactory::Get());
    // source is itself a copy of the shared factory, so emptying it here and registering in it
    // below leave the shared one as it was.
    app::AssetFactory copy(std::move(source));
    app::AssetFactory& factory = source;

    const boost::intrusive_ptr<AssetSpecifier> song(new AssetSpecifier(u"/m/song.wav"));
    // A leftover entry, to show that CreateAsset empties the list even when it finds no function
    // to call.
    AssetList assets{MakeAsset(u"/left/over.wav")};
    // Filled in beforehand: with nothing registered, no function runs and the error object keeps
    // its contents, so an empty list comes without an error.
    hbe::ExtendedErrorInfo error(7, u"prepared");
    factory.CreateAsset(song, AssetCreationParams(), assets, error);
    EXPECT_TRUE(assets.empty());
    EXPECT_EQ(error, hbe::ExtendedErrorInfo(7, u"prepared"));

    // The empty key holds the fallback, used when no function is registered for the extension.
    factory.RegisterFactoryFunction(u"", &MadeByFallBack);
    factory.CreateAsset(song, AssetCreationParams(), assets, error);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->GetAssetSpecifier()->GetPath(), u"/m/song.wav#fallback");
    EXPECT_EQ(error.GetWarningText(0), u"interactive");

    // The extension is looked up upper-cased; the first registration of a key stays.
    factory.RegisterFactoryFunction(u".wav", &MadeByWav);
    factory.RegisterFactoryFunction(u".WAV", &MadeByFallBack);
    factory.CreateAsset(new AssetSpecifier(u"/m/SONG.Wav"), AssetCreationParams(), assets, error);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->GetAssetSpecifier()->GetPath(), u"/m/SONG.Wav#wav");

    // A null specifier does not reach the fallback: the list is emptied and nothing is made.
    factory.CreateAsset(nullptr, AssetCreationParams(), assets, error);
    EXPECT_TRUE(assets.empty());

    // A copy keeps what was registered when it was made.
    const app::AssetFactory later(factory);
    // The path comes out with a single suffix although song has been through the factory before,
    // as the functions rename clones.
    later.CreateAsset(song, AssetCreationParams(), assets, error);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->GetAssetSpecifier()->GetPath(), u"/m/song.wav#wav");
}

// Containers.

class AssetContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        // One entry per signal, holding the list as it was sent. Signals can thus be counted and
        // their contents compared separately from what the container holds.
        container_.GetAssetsAddedSignal().connect([this](const AssetList& list) { added_.push_back(list); });
        container_.GetAssetsRemovedSignal().connect([this](const AssetList& list) { removed_.push_back(list); });
    }

    AssetList Held() const { return AssetList(container_.AssetBegin(), container_.AssetEnd()); }

    app::AssetContainer container_;
    std::vector<AssetList> added_;
    std::vector<AssetList> removed_;
};

TEST_F(AssetContainerTest, AddingAHeldAssetKeepsOneCopyAndStillSignals)
{
    const boost::intrusive_ptr<Asset> a = MakeAsset(u"/m/a.wav"), b = MakeAsset(u"/m/b.wav");
    EXPECT_TRUE(container_.Empty());
    container_.AddAssets({a});
    // a is already held and b is given twice, so just one b is added. The signal still carries the
    // list as given, with its duplicates, and listeners must not take it for the list of new
    // assets.
    container_.AddAssets({b, a, b});
    EXPECT_EQ(Held(), (AssetList{a, b}));
    EXPECT_EQ(added_, (std::vector<AssetList>{{a}, {b, a, b}}));
    EXPECT_EQ(AssetList(std::as_const(container_).AssetRBegin(), std::as_const(container_).AssetREnd()), (AssetList{b, a}));

    container_.AddAssets({});
    // Adding an empty list signals as well, which makes this the third entry.
    EXPECT_EQ(added_.size(), 3u);

    const boost::intrusive_ptr<Asset> stranger = MakeAsset(u"/m/c.wav");
    // The asset that was never held is skipped without an error, yet it appears in the removed
    // signal.
    container_.RemoveAssets({stranger, a});
    EXPECT_EQ(Held(), (AssetList{b}));
    EXPECT_EQ(removed_, (std::vector<AssetList>{{stranger, a}}));
}

TEST_F(AssetContainerTest, FindAssetComparesPathsExactly)
{
    const boost::intrusive_ptr<Asset> upper = MakeAsset(u"/m/A.wav");
    // The asset without a specifier stands in front of the match, so the search has to get past
    // it.
    container_.AddAssets({new TestAsset, upper});
    EXPECT_EQ(container_.FindAsset(u"/m/a.wav"), nullptr);
    EXPECT_EQ(container_.FindAsset(u"/m/A.wav"), upper);
    // An asset without a specifier has no path, not even the empty one.
    EXPECT_EQ(container_.FindAsset(u""), nullptr);
}

TEST_F(AssetContainerTest, RecursiveTraversalEntersNestedContainers)
{
    // An asset that is also a container, so it can be held by container_ and hold assets of its
    // own.
    const boost::intrusive_ptr<assettest::TestContainerAsset> session(
        new assettest::TestContainerAsset(new AssetSpecifier(u"/m/session.hvsx")));
    const boost::intrusive_ptr<Asset> inner = MakeAsset(u"/m/inner.wav"), last = MakeAsset(u"/m/last.wav");
    session->AddAssets({inner});
    container_.AddAssets({session, last});

    for (const bool recursive : {false, true}) {
        std::vector<zvcore::UTF16String> visited;
        container_.Traverse([&](boost::intrusive_ptr<Asset> asset) { visited.push_back(asset->GetDisplayName(false)); },
                            recursive);
        // The nested container is visited itself and then its contents, before its next sibling:
        // session, inner, last. Without recursion inner is left out.
        const std::vector<zvcore::UTF16String> expected =
            recursive ? std::vector<zvcore::UTF16String>{u"session", u"inner", u"last"}
                      : std::vector<zvcore::UTF16String>{u"session", u"last"};
        EXPECT_EQ(visited, expected) << "recursive " << recursive;
    }
}

TEST_F(AssetContainerTest, AnEmptyVisitorIsAContractViolation)
{
    container_.AddAssets({MakeAsset(u"/m/a.wav")});
    try {
        container_.Traverse(app::AssetContainer::VisitFunction(), false);
        // Without this line the test would pass when nothing is thrown.
        ADD_FAILURE() << "no error raised";
    } catch (const zvcore::config::Error& error) {
        EXPECT_EQ(error.GetMessage(), u"An input contract violation has occurred!");
    }
}

// The asset manager, with a fall-back factory that tells by the file's name what to do.

void OpenByName(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams&, AssetList& assets,
                hbe::ExtendedErrorInfo& error)
{
    // "unreadable" gives neither an asset nor an error text, "damaged" gives an error text of its
    // own, and "pair" gives two assets for one file. Other titles give one asset.
    const zvcore::UTF16String title = zvcore::filesupport::File(specifier->GetPath()).GetTitle();
    if (title == u"unreadable")
        return;
    if (title == u"damaged") {
        error.SetErrorText(u"The file is damaged.");
        return;
    }
    assets.push_back(new TestAsset(specifier));
    // The second asset gets a clone, so the two do not share one specifier and renaming one leaves
    // the other alone.
    if (title == u"pair")
        assets.push_back(new TestAsset(specifier->Clone()));
}

// Runs against the process-wide manager, which outlives each fixture. What a test adds to it or
// connects to it has to be taken back in TearDown.
class AssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        // The first registration of a key stays, so repeating this for each test has no effect
        // after the first.
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &OpenByName);
        connection_ = manager_.GetAssetsAddedSignal().connect([this](const AssetList& list) { added_.push_back(list); });
    }
    void TearDown() override
    {
        // The slot holds a pointer to this fixture, while the manager lives on after it.
        connection_.disconnect();
        // RemoveAssets gets a list copied beforehand, so the container is not changed while it is
        // being walked.
        manager_.RemoveAssets(AssetList(std::as_const(manager_).AssetBegin(), std::as_const(manager_).AssetEnd()));
    }

    // The file has to exist, but its content does not matter, since OpenByName goes by the name
    // alone.
    zvcore::filesupport::File Make(const std::string& name)
    {
        return zvcore::filesupport::File(U16(hvtest::WriteFile(dir_ / name, "RIFF")));
    }
    // Builds the path without writing a file.
    zvcore::filesupport::File Missing(const std::string& name) { return zvcore::filesupport::File(U16(dir_ / name)); }

    app::AssetManager& manager_ = app::AssetManager::Get();
    hvtest::TempDir dir_;
    std::vector<AssetList> added_;
    boost::signals2::connection connection_;
    app::AssetManager::FileErrors failures_;
};

TEST_F(AssetManagerTest, OpensEachNewFileOnceAndAddsThemInOneCall)
{
    const auto a = Make("a.wav"), pair = Make("pair.aif");
    manager_.OpenFiles({a}, false, failures_);
    ASSERT_EQ(added_.size(), 1u);
    const boost::intrusive_ptr<Asset> first = manager_.FindAsset(a.FullPath());
    ASSERT_TRUE(first);

    // The file already held is neither opened again nor reported.
    const auto b = Make("b.wav");
    manager_.OpenFiles({a, b, pair}, true, failures_);
    EXPECT_TRUE(failures_.empty());
    ASSERT_EQ(added_.size(), 2u);
    // b gives one asset and pair gives two, while a is skipped as already held: 0 + 1 + 2 = 3.
    ASSERT_EQ(added_[1].size(), 3u);
    EXPECT_EQ(added_[1][0]->GetAssetSpecifier()->GetPath(), b.FullPath());
    // Still the same object, so the file was not opened a second time.
    EXPECT_EQ(manager_.FindAsset(a.FullPath()), first);
    // One asset from the first call and three from the second.
    EXPECT_EQ(AssetList(std::as_const(manager_).AssetBegin(), std::as_const(manager_).AssetEnd()).size(), 4u);

    manager_.OpenFiles({a, b}, false, failures_);
    // Both files are held already, so nothing is added and no signal is sent, and skipping them is
    // no failure.
    EXPECT_EQ(added_.size(), 2u);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(AssetManagerTest, ReportsWhatCouldNotBeOpenedAndGoesOn)
{
    const auto missing = Missing("gone.wav"), unreadable = Make("unreadable.wav"), damaged = Make("damaged.wav"),
               good = Make("good.wav");
    // The good file comes last, so it is reached just when the three failures before it do not
    // stop the run.
    manager_.OpenFiles({missing, unreadable, damaged, good}, false, failures_);

    ASSERT_EQ(failures_.size(), 3u);
    // In the order of the files given. The general text stands in when the factory gives neither
    // an asset nor an error; a text set by the factory function is passed on as it is.
    const char16_t* texts[] = {u"Could not find the file.", u"General import failure.", u"The file is damaged."};
    const zvcore::filesupport::File files[] = {missing, unreadable, damaged};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(failures_[i].first.FullPath(), files[i].FullPath());
        // The code is 0 for all three failures, so it cannot be used to tell that something went
        // wrong or what it was.
        EXPECT_EQ(failures_[i].second.GetErrorCode(), 0);
        EXPECT_EQ(failures_[i].second.GetErrorText(), texts[i]);
    }
    ASSERT_EQ(added_.size(), 1u);
    ASSERT_EQ(added_[0].size(), 1u);
    EXPECT_EQ(added_[0][0]->GetAssetSpecifier()->GetPath(), good.FullPath());

    // Nothing opened: no signal.
    failures_.clear();
    manager_.OpenFiles({missing}, false, failures_);
    EXPECT_EQ(failures_.size(), 1u);
    // Unchanged from the call before. This differs from AssetContainer::AddAssets, which signals
    // even for an empty list.
    EXPECT_EQ(added_.size(), 1u);
}

} // namespace
