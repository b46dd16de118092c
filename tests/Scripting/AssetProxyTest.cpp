// The "Asset" class over getters of the test's own: the path of the live asset (also of one with
// an empty path or with no specifier), the object invalidated once the getter finds no asset,
// identity by asset, and the script error an object never initialised raises.

#include <boost/function.hpp>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "DocumentScriptTestSupport.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/AssetProxy.h"
#include "Scripting/Documents/MetadataObject.h"
#include "hbe/AudioFormat.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace documentscripts;
using hsc::dom::AssetProxy;

/// An asset of no kind the module makes: only its specifier matters here.
class BareAsset : public app::Asset {
public:
    // The specifier may be null. This is how the tests get an asset that has never been saved.
    explicit BareAsset(boost::intrusive_ptr<app::AssetSpecifier> specifier) { SetAssetSpecifier(std::move(specifier)); }
    const zvcore::utility::Guid& GetType() const override { return type_; }
    int64_t GetDuration() const override { return 0; }
    void GetAudioFormat(hbe::AudioFormat&) const override {}
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override { return nullptr; }

private:
    zvcore::utility::Guid type_ = zvcore::utility::Guid::Create();
};

using AssetClass = DocumentScripts;

/// "AssetMaker": hands a script "Asset" objects, one never initialised and one of a document's
/// asset, as a clip class would.
class AssetMaker : public zvscripting::ScriptObject {
public:
    AssetMaker() : zvscripting::ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "AssetMaker"; }
    static const char* GetDescription() { return "Makes Asset objects for the tests"; }
    // Gives scripts a constructor and one method, whose return type is declared by the class name
    // of the proxy. The method is marked for the scripting thread.
    static void DefineObject()
    {
        using namespace zvscripting;
        definition::Items<AssetMaker> items;
        items.Constructor("AssetMaker", 0, "An asset maker");
        items.Method("uninitialised", PropertyType<ScriptObjectPtr>(AssetProxy::GetClassname()),
                     &AssetMaker::Uninitialised, kAccess_ScriptingThread, "An Asset object without a getter");
    }
    // The object is created as usual but Initialize is never called, so it has no getter to ask
    // for an asset.
    ScriptObjectPtr Uninitialised() { return zvscripting::factory::CreateObject<AssetProxy>(); }
};

// Creates the object through the factory and gives it the getter, if there is one. An empty getter
// leaves the object uninitialised on purpose, and the result is null if the factory makes nothing.
boost::intrusive_ptr<AssetProxy> MakeAsset(const AssetProxy::AssetGetter& getter)
{
    boost::intrusive_ptr<AssetProxy> object = zvscripting::factory::CreateObject<AssetProxy>();
    if (object && getter)
        object->Initialize(getter);
    return object;
}

// The getter holds its own reference, so the asset lives at least as long as the getter and the
// answer never changes. Tests that need a changing asset write their own lambda.
AssetProxy::AssetGetter Returning(boost::intrusive_ptr<app::Asset> asset)
{
    return [asset] { return asset; };
}

TEST_F(AssetClass, PathOfTheLiveAsset)
{
    const boost::intrusive_ptr<app::Asset> wave = document_->GetAsset();
    struct Row {
        const char* what;
        boost::intrusive_ptr<app::Asset> asset;
        std::u16string path;
    };
    const Row rows[] = {
        {"a document's asset", wave, zvcore::UTF8to16(wav_)},
        {"an empty path", new BareAsset(new app::AssetSpecifier(u"")), u""},
        {"no specifier (never saved)", new BareAsset(nullptr), u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto object = MakeAsset(Returning(row.asset));
        EXPECT_EQ(Call(object, "path").GetString(), row.path);
        // An empty path does not make the object invalid. Only a getter that finds no asset does
        // that.
        EXPECT_TRUE(object->IsValid());
    }
}

TEST_F(AssetClass, PathFollowsTheAssetAndInvalidatesOnceItIsGone)
{
    boost::intrusive_ptr<app::Asset> current = new BareAsset(new app::AssetSpecifier(u"/media/a.wav"));
    // Captures the variable by reference, so whatever current points to at the time of the call is
    // what the object sees.
    const auto object = MakeAsset([&current] { return current; });
    EXPECT_EQ(Call(object, "path").GetString(), u"/media/a.wav");
    // The object is not told about the new name. It shows up because each read of the path goes
    // through the getter to the asset.
    current->SetFullPath(u"/media/renamed.wav");
    EXPECT_EQ(Call(object, "path").GetString(), u"/media/renamed.wav");
    current.reset();
    // This read has to come before the validity check, since it is the one in which the getter
    // finds nothing. The script gets an empty string and no error.
    EXPECT_EQ(Call(object, "path").GetString(), u"");
    EXPECT_FALSE(object->IsValid());
}

TEST_F(AssetClass, EqualByAssetIdentity)
{
    const boost::intrusive_ptr<app::Asset> one = new BareAsset(new app::AssetSpecifier(u"/media/a.wav"));
    // Same path but a separate asset, so a comparison by path would wrongly call the two equal.
    const boost::intrusive_ptr<app::Asset> sameFile = new BareAsset(new app::AssetSpecifier(u"/media/a.wav"));
    const auto first = MakeAsset(Returning(one));
    const auto second = MakeAsset(Returning(one));
    EXPECT_TRUE(first->IsEqual(second));
    // Asked in both directions, because each object has to fetch the other's asset as well as its
    // own.
    EXPECT_TRUE(second->IsEqual(first));
    // Another asset of the same file is another asset.
    EXPECT_FALSE(first->IsEqual(MakeAsset(Returning(sameFile))));
    // Objects of another class never.
    const Value metadata = Call(Proxy(document_), "metadata");
    EXPECT_FALSE(first->IsEqual(ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(metadata.GetObject().get()))));
    EXPECT_FALSE(first->IsEqual(Proxy(document_)));
    EXPECT_FALSE(first->IsEqual(nullptr));
    // Two whose getters both find nothing.
    const auto goneA = MakeAsset(Returning(nullptr));
    const auto goneB = MakeAsset(Returning(nullptr));
    // Both getters return null, and two nulls count as the same asset. Against an object with a
    // real asset the answer is still false.
    EXPECT_TRUE(goneA->IsEqual(goneB));
    EXPECT_FALSE(goneA->IsEqual(first));
}

TEST_F(AssetClass, NeverInitialisedRaisesAScriptErrorNotAnAbort)
{
    const auto object = MakeAsset({});
    const auto initialised = MakeAsset(Returning(document_->GetAsset()));
    // Called directly, the getter's own error; a script sees the type 16 text, its run ends
    // cleanly and the next run works.
    EXPECT_THROW(Call(object, "path"), boost::bad_function_call);
    // Comparing calls the getters of both sides, so the error appears whichever of the two has
    // none.
    EXPECT_THROW(object->IsEqual(initialised), boost::bad_function_call);
    EXPECT_THROW(initialised->IsEqual(object), boost::bad_function_call);

    zvscripting::ScriptRunSettings settings;
    // The definition of Asset is flagged as excluded, as the last test shows, and this setting
    // lets the run use it all the same.
    settings.ignoreExclusion = true;
    // The script reads the path twice. The first error is caught and logged, which gives the
    // single line of output; the second is not caught and ends the run, which gives the failed
    // outcome.
    const scripttest::Ran ran = scripttest::RunSource(R"(
        var asset = new AssetMaker().uninitialised();
        try { asset.path; } catch (e) { console.log('caught', e.message); }
        console.log(asset.path);
    )", settings);
    EXPECT_FALSE(ran.outcome.succeeded);
    const std::string failure = zvscripting::GetExceptionString(zvscripting::kScriptException_MainThreadFailure);
    // An ASSERT, because the next check reads the first line and there might be none.
    ASSERT_EQ(ran.lines.size(), 1u);
    EXPECT_EQ(ran.lines[0], "caught " + failure);
    EXPECT_NE(ran.outcome.error.find(failure), std::string::npos) << ran.outcome.error;
    // A fresh script after the failed one shows that the error left the engine usable.
    EXPECT_EQ(RunAll("console.log(1 + 1);"), (Lines{"2"}));
}

TEST_F(AssetClass, DefinitionIsExcludedWithOneReadOnlyScriptingThreadProperty)
{
    const auto object = MakeAsset(Returning(document_->GetAsset()));
    ASSERT_TRUE(object->GetDefinition());
    EXPECT_EQ(object->GetDefinition()->GetName(), "Asset");
    EXPECT_TRUE(object->GetDefinition()->GetObjectFlags().HasAny(zvscripting::kObjectFlag_Excluded));
    // Exactly one item, so a property or method added to the class fails here until this test is
    // brought up to date.
    ASSERT_EQ(object->GetDefinition()->GetItems().size(), 1u);
    const auto& path = ItemOf(*object, "path");
    // Compares the complete set of flags, so one flag too many fails just like a missing one.
    EXPECT_EQ(path.GetFlags().Get(), zvscripting::kAccess_ScriptingThread | zvscripting::kItem_Excluded |
                                         zvscripting::kItemKind_ReadOnly);
}

} // namespace

// Makes the class known to the script engine, so that the script above can write new AssetMaker().
HV_REGISTER_SCRIPT_CLASS(AssetMaker);
