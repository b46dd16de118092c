/*
 * Pins down the values of the program's constants: identifiers, preference keys, section paths,
 * file patterns and channel layouts. Most checks compare a constant with a literal, so an
 * accidental edit fails here. The last test instead asks the dynamic loader whether the built
 * library exports a sample of them.
 */
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "Constants/CDLayoutNames.h"
#include "Constants/ModuleConstants.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/PropertyListKeys.h"
#include "Constants/TypeIdentifiers.h"
#include "Startup/Initializer.h"

namespace {

TEST(ProgramConstants, EveryIdentifierParsesBackToItsText)
{
    // The texts keep their mixed case, as in "42cf" beside "FEDBEC07". The identifiers print in
    // lower case, so the loop lowers each text before comparing.
    struct Case {
        const zvcore::utility::Guid* id;
        const char* text;
    } cases[] = {
        {&app::kWaveDocumentID, "FEDBEC07-2AF0-42cf-98E0-F92B43674525"},
        {&app::kMultitrackDocumentID, "768F2607-1E78-4bc5-BC0A-5529B864913E"},
        {&app::kCDDocumentID, "9444BE17-839D-41D6-A1FB-5147D4658425"},
        {&app::kVideoDocumentID, "4491B807-F953-41af-99D5-3DEA7C358DA3"},
        {&app::kWaveAssetID, "9901E052-F110-4b0e-A82F-AC2DA81B377A"},
        {&app::kMultitrackAssetID, "B416ECCF-DB43-4bbe-A611-5AC19EDFC428"},
        {&app::kCDAssetID, "0C463C17-81FE-4E1C-A1D6-0011398DFFF9"},
        {&app::kVideoAssetID, "D55470EE-B37B-4a86-AB61-4C9670100B91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(c.id->IsNil());
        EXPECT_EQ(c.id->AsStdString(), zvcore::utility::ToLowerCase(std::string(c.text)));
        zvcore::utility::Guid again;
        // Parsing the printed form must give an equal identifier; the assertion stops the test
        // before an unparsed one is compared.
        ASSERT_TRUE(zvcore::utility::Guid::StringToGUID(c.id->AsString(), again));
        EXPECT_EQ(again, *c.id);
    }
}

TEST(ProgramConstants, CopiesAndSharedTextsAreSeparateObjects)
{
    EXPECT_EQ(app::kDefaultMultitrackBackupLocation, app::kMultitrackBackupLocationCloud);
    EXPECT_EQ(app::kDefaultMultitrackBackupLocation, u"{kloudset}");
    // Equal text is not enough: the addresses must differ too, so turning one constant into a
    // reference to the other would fail.
    EXPECT_NE(&app::kDefaultMultitrackBackupLocation, &app::kMultitrackBackupLocationCloud);
    EXPECT_EQ(app::kRecoveryKey_AssetSpecifier, "AssetSpecifierPath");
    EXPECT_EQ(app::kRecoveryKey_AssetSpecifierPath, "AssetSpecifierPath");
    EXPECT_NE(&app::kRecoveryKey_AssetSpecifier, &app::kRecoveryKey_AssetSpecifierPath);
}

TEST(ProgramConstants, ValuesThatDoNotFollowTheirNames)
{
    // Texts that cannot be guessed from the constant's name, such as "Method" for a match type.
    // Adjusting one to fit its name changes the stored key or path and fails here.
    EXPECT_EQ(app::kPref_Data_UsePartialDataWhenEffectCanceled, u"PartialDataWhenEffectCanceled");
    EXPECT_EQ(app::kPref_MatchVolumePanel_MatchType, u"Method");
    EXPECT_EQ(app::kPref_Multitrack_LastChoseLocation, u"MultitrackBackupLastChoseLocation");
    EXPECT_EQ(app::kPref_Data_IllegalFilenameReplacementChar, u"-");
    EXPECT_EQ(app::kSection_MarkerPrefs, u"Root.Prefs.Display.Markers");
    EXPECT_EQ(app::kSection_RootPrefsDialogsExportMultitrack, u"Root.Prefs.Dialogs.Export.Multitrack");
    EXPECT_EQ(app::kMetadataKey_PlayList, "kPlayList");
    EXPECT_EQ(app::kDictionaryFileNamePattern, u"vdictionary_@0_@1.dat");
    EXPECT_EQ(app::kCDLayout_Extension, u"hvcd");
    EXPECT_EQ(app::kCDLayout_ISRC, u"isrc");
    EXPECT_EQ(app::kSupportedLocales.size(), 12u);
    // A missing extension makes at() throw, which also fails the test.
    EXPECT_EQ(app::kPlioxAssetFactoryExtensions.at(u"mov"), 1);
    EXPECT_EQ(app::kPlioxAssetFactoryExtensions.at(u"aac"), 6);
    EXPECT_EQ(app::kPrefsCommandHelp_Systems, "prefs.systems - Lists available prefs systems.");
}

TEST(ProgramConstants, TrackChannelLayoutsAreMonoStereoAndFivePointOne)
{
    // The size is asserted first because the lines below index up to 2.
    ASSERT_EQ(app::kTrackChannelLayouts.size(), 3u);
    EXPECT_EQ(app::kTrackChannelLayouts[0], zvmediatypes::CreateMonoChannelLayout());
    EXPECT_EQ(app::kTrackChannelLayouts[1], zvmediatypes::CreateStereoChannelLayout());
    // Five-point-one counts as six channels, the sixth being the low-frequency one.
    EXPECT_EQ(app::kTrackChannelLayouts[2], zvmediatypes::CreateMultichannelLayout(6));
    EXPECT_EQ(zvmediatypes::GetChannelCount(app::kTrackChannelLayouts[2]), 6);
}

TEST(ProgramConstants, AreExportedByTheModuleLibrary)
{
    // Other modules reach the constants through the shared library, so it must export them. (The
    // test program may hold copies of the ones it uses itself, so look at the library's own table.)
    Dl_info info{};
    // dladdr maps a function's address to the file it was loaded from, and returns 0 on failure.
    // This finds the library without a fixed path.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&app::Initializer::RegisterUnitTests), &info), 0);
    // Makes sure the address belongs to the library and not to the test program itself.
    ASSERT_NE(std::string(info.dli_fname).find("libHvApplication"), std::string::npos) << info.dli_fname;
    // With RTLD_NOLOAD the call gives a handle only if the library is already loaded. It still
    // counts as a reference, which dlclose below releases.
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    // These are mangled names: 15 is the length of kWaveDocumentID. The B5cxx11 part is the tag
    // libstdc++ puts on variables of its newer string type, so those entries depend on that string
    // ABI.
    for (const char* symbol : {"_ZN3app15kWaveDocumentIDE", "_ZN3app29kSection_RootPrefsAudioDeviceB5cxx11E",
                               "_ZN3app25kPref_Multitrack_PanPowerB5cxx11E", "_ZN3app17kUsageLogMaskWordB5cxx11E"})
        EXPECT_NE(dlsym(library, symbol), nullptr) << symbol;
    dlclose(library);
}

} // namespace
