/*
 * Exercises the services that start-up relies on: the document and asset factories, the settings
 * files, the preferences console manager and parts of the audio back end. Most are reached through
 * one shared instance, so what a test changes outlives it; the tests therefore use extensions of
 * their own, and close the settings files, manager and host that they open. For the factories,
 * empty functions are registered as markers, looked up again by extension and compared by address,
 * without being called.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Document/DocumentFactory.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefsConsoleMgr.h"
#include "hbe/AppConstants.h"
#include "hbe/PanLaw.h"
#include "hbe/PlioxHost.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/debug/Assert.h"

namespace {

using Settings = app::ApplicationSettings;

// Distinct functions, so that a test can tell which registration a lookup found.
void FirstDocument(boost::intrusive_ptr<app::AssetSpecifier>, std::vector<boost::intrusive_ptr<app::Document>>&,
                   hbe::ExtendedErrorInfo&, std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                   const app::AssetCreationParams&)
{
}
// Has the same signature as FirstDocument but its own address, which is the only thing the lookups
// compare.
void SecondDocument(boost::intrusive_ptr<app::AssetSpecifier>, std::vector<boost::intrusive_ptr<app::Document>>&,
                    hbe::ExtendedErrorInfo&, std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                    const app::AssetCreationParams&)
{
}
using DocumentFunction = decltype(&FirstDocument);

void FirstAsset(boost::intrusive_ptr<app::AssetSpecifier>, const app::AssetCreationParams&,
                std::vector<boost::intrusive_ptr<app::Asset>>&, hbe::ExtendedErrorInfo&)
{
}
void SecondAsset(boost::intrusive_ptr<app::AssetSpecifier>, const app::AssetCreationParams&,
                 std::vector<boost::intrusive_ptr<app::Asset>>&, hbe::ExtendedErrorInfo&)
{
}
using AssetFunction = decltype(&FirstAsset);

// The comparisons stay plain and the calls qualified: the function types name types that are only
// declared here, and looking into them (argument-dependent lookup, gtest's printers) needs them whole.
namespace lookup {
// Looks the extension up and compares the plain function pointer held inside the returned function
// object. The result is false, not a crash, when the object is empty or holds another kind of
// callable, because target then gives null.
bool FoundDocument(const zvcore::UTF16String& extension, DocumentFunction expected)
{
    const app::DocumentFactoryFunction f = app::DocumentFactory::Get().FindFactoryFunction(extension);
    // The type asked for must be exactly the stored one, which is why DocumentFunction is derived
    // from FirstDocument by decltype and not written out.
    const DocumentFunction* target = f.target<DocumentFunction>();
    return target != nullptr && *target == expected;
}

// The asset counterpart of FoundDocument, with the same null handling but the shorter asset
// signature as the stored type.
bool FoundAsset(const zvcore::UTF16String& extension, AssetFunction expected)
{
    const app::AssetFactoryFunction f = app::AssetFactory::Get().FindFactoryFunction(extension);
    const AssetFunction* target = f.target<AssetFunction>();
    return target != nullptr && *target == expected;
}
} // namespace lookup

// The factories are one per process; these tests use extensions nothing else registers.
TEST(DocumentFactory, FirstRegistrationOfAnExtensionWinsWhateverItsCase)
{
    app::DocumentFactory& factory = app::DocumentFactory::Get();
    factory.RegisterFactoryFunction(u".dfTest", &FirstDocument);
    // These two claims differ from the first only in case. If the factory kept case apart, the
    // lookup of .dftest below would return SecondDocument.
    factory.RegisterFactoryFunction(u".DFTEST", &SecondDocument);
    factory.RegisterFactoryFunction(u".dftest", &SecondDocument);
    EXPECT_TRUE(lookup::FoundDocument(u".dftest", &FirstDocument));
    // This spelling was never registered, so finding it shows that the lookup ignores case as well
    // as the registration.
    EXPECT_TRUE(lookup::FoundDocument(u".DfTeSt", &FirstDocument));
}

TEST(DocumentFactory, UnregisteredExtensionsUseTheFallBack)
{
    // Start-up (or an earlier test) may already have registered the fall-back; either way a file
    // without a registration of its own gets it.
    app::DocumentFactory& factory = app::DocumentFactory::Get();
    factory.RegisterFactoryFunction(u"", &SecondDocument);
    const app::DocumentFactoryFunction fallBack = factory.FindFactoryFunction(u"");
    ASSERT_FALSE(fallBack.empty());
    // Whichever function won the empty extension becomes the expected value, so the test holds
    // whether or not SecondDocument was the first claim.
    const DocumentFunction* target = fallBack.target<DocumentFunction>();
    ASSERT_TRUE(target != nullptr);
    EXPECT_TRUE(lookup::FoundDocument(u".nothing-registers-this", *target));
    EXPECT_TRUE(lookup::FoundDocument(u"", *target));
}

TEST(AssetFactory, FirstRegistrationWinsAndTheEmptyExtensionIsTheFallBack)
{
    app::AssetFactory& factory = app::AssetFactory::Get();
    factory.RegisterFactoryFunction(u".afTest", &FirstAsset);
    factory.RegisterFactoryFunction(u".AFTEST", &SecondAsset);
    EXPECT_TRUE(lookup::FoundAsset(u".aftest", &FirstAsset));
    factory.RegisterFactoryFunction(u"", &SecondAsset);
    // As with documents, an earlier claim on the empty extension may have won, so the function
    // found is the reference, not SecondAsset.
    const app::AssetFactoryFunction function = factory.FindFactoryFunction(u"");
    const AssetFunction* fallBack = function.target<AssetFunction>();
    ASSERT_TRUE(fallBack != nullptr);
    EXPECT_TRUE(lookup::FoundAsset(u".nothing-registers-this", *fallBack));
}

TEST(ApplicationSettings, AcceptsTheThreeSpecifiersOnly)
{
    Settings& settings = Settings::Get();
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(settings.Initialize(false, Settings::SettingsFileSpecifier(s), nullptr));
        // Each file is terminated before the next one is tried, so the loop leaves none of the
        // three open for later tests.
        EXPECT_TRUE(settings.Terminate(Settings::SettingsFileSpecifier(s), false));
    }
    EXPECT_EQ(settings.GetCommitFilename(Settings::MachineSpecificSettingsFile), u"MachineSpecificSettings.xml");

    // The values just outside the valid range of 0 to 2, one on each side.
    for (int bad : {-1, 3}) {
        // The counter runs on across calls, so it is read again for each bad value. The three
        // refused calls must together add exactly 3: from 5, for example, it must reach 8.
        const uint64_t failedBefore = zvcore::debug::FailedCheckCount();
        EXPECT_FALSE(settings.Initialize(true, Settings::SettingsFileSpecifier(bad), nullptr));
        EXPECT_FALSE(settings.SetValue<bool>(u"Root.Prefs", u"X", true, nullptr, Settings::SettingsFileSpecifier(bad)));
        EXPECT_EQ(settings.GetCommitFilename(Settings::SettingsFileSpecifier(bad)), u"");
        EXPECT_EQ(zvcore::debug::FailedCheckCount(), failedBefore + 3);
    }
}

TEST(ApplicationSettings, KeysKeepTheTypeTheyWereWrittenWith)
{
    Settings& settings = Settings::Get();
    const auto file = Settings::NonExportableSettingsFile;
    ASSERT_TRUE(settings.Initialize(false, file, nullptr));
    ASSERT_TRUE(settings.Initialize(false, Settings::ApplicationSettingsFile, nullptr));
    // Starts as true so that a failed read which reset the value to false would be noticed.
    bool flag = true;
    EXPECT_FALSE(settings.GetValue<bool>(u"Root.Test.Types", u"Never", flag, file));
    EXPECT_TRUE(flag); // untouched

    ASSERT_TRUE(settings.SetValue<double>(u"Root.Test.Types", u"Power", -4.5, nullptr, file));
    double power = 0;
    EXPECT_TRUE(settings.GetValue<double>(u"Root.Test.Types", u"Power", power, file));
    EXPECT_EQ(power, -4.5);
    // Power was written as a double, so both a write and a read as bool must be refused.
    EXPECT_FALSE(settings.SetValue<bool>(u"Root.Test.Types", u"Power", true, nullptr, file));
    EXPECT_FALSE(settings.GetValue<bool>(u"Root.Test.Types", u"Power", flag, file));
    // Each file has its own values.
    EXPECT_FALSE(settings.GetValue<double>(u"Root.Test.Types", u"Power", power, Settings::ApplicationSettingsFile));
    settings.Terminate(file, false);
    settings.Terminate(Settings::ApplicationSettingsFile, false);
}

TEST(PrefsConsoleMgr, InitializeAndTerminateMustAlternate)
{
    app::PrefsConsoleMgr& manager = app::PrefsConsoleMgr::Get();
    // The first step below expects Terminate to fail, which only makes sense while the manager is
    // not initialized.
    ASSERT_FALSE(manager.IsInitialized());
    // A contract violation is the error manager's fatal error with the contract message.
    auto expectViolation = [](auto call) {
        // A call that returns normally is recorded as a failure and the test goes on. Only the
        // error manager's exception is caught here; another type would leave the lambda.
        try {
            call();
            ADD_FAILURE() << "no contract violation";
        } catch (const zvcore::config::Error& e) {
            EXPECT_EQ(e.GetLevel(), zvcore::config::kErrorLevel_Fatal);
            EXPECT_EQ(e.GetMessage(), u"An input contract violation has occurred!");
        }
    };
    expectViolation([&] { manager.Terminate(); });
    manager.Initialize();
    expectViolation([&] { manager.Initialize(); });
    // The refused second Initialize must not have undone the first, otherwise the Terminate that
    // follows would be a violation too.
    EXPECT_TRUE(manager.IsInitialized());
    manager.Terminate();
    EXPECT_FALSE(manager.IsInitialized());
}

TEST(BackEnd, AppConstantsNameTheProductFolders)
{
    EXPECT_EQ(hbe::AppConstants::GetCompanyName(), u"Orvane");
    EXPECT_EQ(hbe::AppConstants::GetAppName(), u"Halvern");
    EXPECT_FALSE(hbe::AppConstants::GetPrefsVersion().empty());
}

TEST(BackEnd, PanLawKeepsOnlyMeaningfulValues)
{
    hbe::SetPanMode(0);
    // Mode 7 must be ignored, so the 0 set just before is what the getter still returns.
    hbe::SetPanMode(7);
    EXPECT_EQ(hbe::GetPanMode(), 0);
    hbe::SetPanMode(1);
    EXPECT_EQ(hbe::GetPanMode(), 1);
    hbe::SetPanPower(-6.0);
    // A stored NaN would be caught by the comparison below, since NaN equals nothing, not even
    // itself.
    hbe::SetPanPower(std::numeric_limits<double>::quiet_NaN());
    hbe::SetPanPower(std::numeric_limits<double>::infinity());
    EXPECT_EQ(hbe::GetPanPower(), -6.0);
    // Leaves a power of -3.0 behind instead of the test's -6.0, as the setting outlives the test.
    hbe::SetPanPower(-3.0);
}

TEST(BackEnd, PlioxHostListsItsOwnHandlersNotTheCachedModules)
{
    hbe::PlioxHost& host = hbe::PlioxHost::Instance();
    hbe::PlioxInfo cached;
    // A freshly created ID cannot be mistaken for one of the host's own handlers, so finding it in
    // the list could only mean that the cached module was listed.
    cached.ID = zvcore::utility::Guid::Create();
    cached.ModuleName = u"SomeModule";
    const std::vector<hbe::PlioxInfo> plugins = {cached};
    ASSERT_TRUE(host.Initialize(&plugins, {}, {}));
    // Starts with two blank entries to show that GetPlugInInfo replaces the contents: if it
    // appended, listed[0] would be blank and not the Wave handler.
    std::vector<hbe::PlioxInfo> listed = {{}, {}};
    host.GetPlugInInfo(listed);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].ID, hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    for (const auto& info : listed)
        EXPECT_NE(info.ID, cached.ID);
    host.Terminate();
    EXPECT_FALSE(host.IsInitialized());
    // The vector still holds the entries from the earlier call, so ending up empty shows that a
    // terminated host clears it.
    host.GetPlugInInfo(listed);
    EXPECT_TRUE(listed.empty());
}

} // namespace
