// The media-import factory's handler search: the order handlers are tried in, which failure is
// reported when none opens the file, and cancels.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/PlioxAssetFactory.h"
#include "Localization/LocString.h"
#include "PlioxFactoryTestSupport.h"

namespace {

using namespace factorytest;
using hbe::PlioxHost;

// Plug-in identifiers; in the factory's order (halves compared as signed numbers) P7f2 > P7f1 >
// P01 > Pff, so the one beginning with ff counts as the lowest.
const Guid P7f1 = Guid::FromString("7f000000-0000-0000-0000-000000000001");
const Guid P7f2 = Guid::FromString("7f000000-0000-0000-0000-000000000002");
const Guid P01 = Guid::FromString("01000000-0000-0000-0000-000000000000");
const Guid Pff = Guid::FromString("ff000000-0000-0000-0000-000000000000");

std::string NameOf(const Guid& id)
{
    static const std::map<Guid, std::string> names = {
        {Native(PlioxHost::kNativePlugin_Wave), "Wave"},
        {Native(PlioxHost::kNativePlugin_Aiff), "Aiff"},
        {Native(PlioxHost::kNativePlugin_Mp3), "Mp3"},
        {Native(PlioxHost::kNativePlugin_Dolby), "Dolby"},
        {Native(PlioxHost::kNativePlugin_LSF), "LSF"},
        {Native(PlioxHost::kNativePlugin_ImportBridge), "ImportBridge"},
        {Native(PlioxHost::kNativePlugin_MF), "MF"},
        {Native(PlioxHost::kNativePlugin_Mp2), "Mp2"},
        {Native(PlioxHost::kNativePlugin_QuickTime), "QuickTime"},
        {P7f1, "P7f1"},
        {P7f2, "P7f2"},
        {P01, "P01"},
        {Pff, "Pff"},
    };
    const auto found = names.find(id);
    return found == names.end() ? id.AsStdString() : found->second;
}

std::vector<std::string> Names(const std::vector<Guid>& ids)
{
    std::vector<std::string> names;
    for (const Guid& id : ids)
        names.push_back(NameOf(id));
    return names;
}

app::AssetCreationParams Level(int32_t level)
{
    app::AssetCreationParams params;
    params.handlerSearchLevel = level;
    return params;
}

app::AssetCreationParams Browsing()
{
    app::AssetCreationParams params;
    params.SetParametersForBrowsing();
    return params;
}

hbe::ExtendedErrorInfo Failure(int32_t code, const std::u16string& text, uint32_t flags = 0)
{
    hbe::ExtendedErrorInfo error(code, text);
    error.SetFlags(flags);
    return error;
}

// The natives of the last phase after the installed handlers: QuickTime is listed by the host but
// is not one of the natives the factory appends itself, so it counts as an installed one.
const std::vector<std::string> kAllNativesInOrder = {"QuickTime", "Wave", "Aiff", "LSF", "MF",
                                                     "ImportBridge", "Dolby", "Mp3", "Mp2"};

TEST_F(FactoryTest, HandlersAreTriedOwnThenDeclaringThenAllNoneTwice)
{
    struct Case {
        const char* what;
        /// (identifier, extensions) of the plug-ins, in the order installed.
        std::vector<std::pair<Guid, std::vector<std::u16string>>> plugIns;
        std::string file;
        Guid own;
        app::AssetCreationParams params;
        std::vector<std::string> attempts;
    };
    std::vector<std::string> levelTwo = {"P7f1", "P01", "Pff"};
    levelTwo.insert(levelTwo.end(), kAllNativesInOrder.begin(), kAllNativesInOrder.end());
    std::vector<std::string> ownFirst = {"P01", "P7f1"};
    ownFirst.insert(ownFirst.end(), kAllNativesInOrder.begin(), kAllNativesInOrder.end());
    const Case cases[] = {
        {"a plug-in declaring the extension goes before the native that does",
         {{P01, {u"mp4"}}}, "clip.mp4", {}, Level(1), {"P01", "MF"}},
        {"several declaring plug-ins: the highest identifier first",
         {{Pff, {u"zzz"}}, {P7f1, {u"zzz"}}, {P01, {u"zzz"}}, {P7f2, {u"zzz"}}}, "clip.zzz", {}, Level(1),
         {"P7f2", "P7f1", "P01", "Pff"}},
        {"an extension of the category table puts ImportBridge before MF",
         {}, "clip.mov", {}, Level(0), {"ImportBridge", "MF"}},
        {"any other extension puts MF before ImportBridge", {}, "clip.mp4", {}, Level(1), {"MF", "ImportBridge"}},
        {"the category table is case-sensitive", {}, "clip.MOV", {}, Level(1), {"MF", "ImportBridge"}},
        {"a name ending in a dot has the extension \".\"", {{P01, {u"."}}, {Pff, {u""}}}, "clip.", {}, Level(1),
         {"P01"}},
        {"a name without extension matches only an empty listed one", {{P01, {u"."}}, {Pff, {u""}}}, "clip", {},
         Level(1), {"Pff"}},
        {"the own handler that failed is not tried again", {{P01, {u"zzz"}}, {P7f1, {u"zzz"}}}, "clip.zzz", P01,
         Level(1), {"P01", "P7f1"}},
        {"browsing tries no handler that does not declare the extension", {{P01, {u"zzz"}}, {P7f1, {u"yyy"}}},
         "clip.zzz", {}, Browsing(), {"P01"}},
        {"level 2: then every installed handler, plug-ins first, the last-listed first",
         {{Pff, {u"yyy"}}, {P01, {u"yyy"}}, {P7f1, {u"yyy"}}}, "clip.zzz", {}, Level(2), levelTwo},
        {"a negative level goes on to all as well, and the own handler is not tried twice",
         {{P7f1, {u"yyy"}}, {P01, {u"yyy"}}}, "clip.zzz", P01, Level(-1), ownFirst},
    };
    // ImportBridge and MF both declaring every extension of the cases, in their natives' places.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.plugIns.empty()) {
            Install(Native(PlioxHost::kNativePlugin_ImportBridge), {u"mov", u"mp4", u"MOV"});
            Install(Native(PlioxHost::kNativePlugin_MF), {u"mov", u"mp4", u"MOV"});
        }
        for (const auto& [id, extensions] : c.plugIns)
            Install(id, extensions);
        hbe::ExtendedErrorInfo error;
        EXPECT_FALSE(app::PlioxAssetFactory::CreateReader(Specifier(c.file, c.own), c.params, error));
        EXPECT_TRUE(error.HasError());
        EXPECT_EQ(Names(TakeAttempts()), c.attempts);
        RemovePlugIns();
    }
}

TEST_F(FactoryTest, TheOwnHandlerThatOpensIsTheOnlyOneTried)
{
    auto plugIn = Install(P01, {u"zzz"});
    auto other = Install(P7f1, {u"zzz"});
    plugIn->opens = true;
    plugIn->reader = new FakeVideoReader;
    plugIn->error.AddWarning(u"opened with a warning", false);
    hbe::ExtendedErrorInfo error(5, u"prepared by the caller");
    EXPECT_EQ(app::PlioxAssetFactory::CreateReader(Specifier("clip.zzz", P01), app::AssetCreationParams(), error),
              plugIn->reader);
    EXPECT_EQ(Names(TakeAttempts()), std::vector<std::string>{"P01"});
    EXPECT_EQ(error, plugIn->error); // the attempt's own record, warnings and all
}

TEST_F(FactoryTest, WithoutAnOwnHandlerAndNoSearchNothingIsTriedAndAllFailed)
{
    Install(P01, {u"wav"});
    app::AssetCreationParams params;
    params.searchHandlers = false;
    std::vector<boost::intrusive_ptr<app::Asset>> assets;
    hbe::ExtendedErrorInfo error;
    app::PlioxAssetFactory::Create(Specifier("clip.wav"), params, assets, error);
    EXPECT_TRUE(assets.empty());
    EXPECT_TRUE(TakeAttempts().empty());
    EXPECT_EQ(error.GetErrorCode(), 1);
    EXPECT_EQ(error.GetErrorText(), u"File not supported by any currently registered plug-ins.");

    // A failed own handler is the error, even with the search off.
    auto own = Install(P7f1, {});
    own->error = Failure(9, u"own failure");
    app::PlioxAssetFactory::Create(Specifier("clip.wav", P7f1), params, assets, error);
    EXPECT_EQ(Names(TakeAttempts()), std::vector<std::string>{"P7f1"});
    EXPECT_EQ(error, own->error);
}

// Which of two failures is reported: the declaring handlers' phase (M1) and the phase of every
// installed handler (M2) differ only in how they weigh flag bit 0 (the handler did not declare
// the file's type). The natives tried after the plug-ins in the last phase fail on the missing
// file with flag bit 0 set and shorter texts, so they never win over these.
TEST_F(FactoryTest, TheMostTellingFailureIsReported)
{
    const std::u16string longText(1000, u'L');
    struct Case {
        const char* what;
        hbe::ExtendedErrorInfo first, second;
        bool secondInDeclaringPhase, secondInAllPhase;
    };
    const Case cases[] = {
        {"the first holds no error", hbe::ExtendedErrorInfo(), Failure(5, u"x"), true, true},
        {"the first flagged, the second not", Failure(5, longText, 1), Failure(5, u"s"), true, false},
        {"the second flagged, the first not", Failure(5, u"s"), Failure(5, longText, 1), true, false},
        {"the first does not recognise the file", Failure(-1, longText), Failure(7, u"x"), true, true},
        {"the second does not recognise the file", Failure(7, u"x"), Failure(-1, longText), false, false},
        {"the longer text", Failure(5, u"short"), Failure(6, u"longer!"), true, true},
        {"equal lengths keep the first", Failure(5, u"abcd"), Failure(6, u"wxyz"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declaring phase: both declare the extension, the higher identifier fails first.
        {
            Install(P7f2, {u"zzz"})->error = c.first;
            Install(P7f1, {u"zzz"})->error = c.second;
            hbe::ExtendedErrorInfo error;
            EXPECT_FALSE(app::PlioxAssetFactory::CreateReader(Specifier("clip.zzz"), Level(1), error));
            EXPECT_EQ(Names(TakeAttempts()), (std::vector<std::string>{"P7f2", "P7f1"}));
            EXPECT_EQ(error, c.secondInDeclaringPhase ? c.second : c.first);
            RemovePlugIns();
        }
        // Last phase: neither declares it, the last-listed fails first.
        {
            Install(P7f1, {u"yyy"})->error = c.second;
            Install(P7f2, {u"yyy"})->error = c.first;
            hbe::ExtendedErrorInfo error;
            EXPECT_FALSE(app::PlioxAssetFactory::CreateReader(Specifier("clip.zzz"), Level(2), error));
            EXPECT_EQ(Names(TakeAttempts()).at(0), "P7f2");
            EXPECT_EQ(error, c.secondInAllPhase ? c.second : c.first);
            RemovePlugIns();
        }
    }
}

TEST_F(FactoryTest, TheOwnHandlersFailureGoesBeforeTheOthers)
{
    Install(P01, {})->error = Failure(3, u"own");
    Install(P7f1, {u"zzz"})->error = Failure(4, u"a much longer text of a declaring handler");
    hbe::ExtendedErrorInfo error;
    EXPECT_FALSE(app::PlioxAssetFactory::CreateReader(Specifier("clip.zzz", P01), Level(2), error));
    EXPECT_EQ(error.GetErrorText(), u"own");
    TakeAttempts();
    // The own handler failing without a word, then passed over in the declaring phase as tried
    // already: that adds no (empty) failure of its own, so the declaring handler's stays.
    RemovePlugIns();
    Install(P01, {u"zzz"});
    Install(P7f1, {u"zzz"})->error = Failure(-1, u"declaring, not recognised");
    EXPECT_FALSE(app::PlioxAssetFactory::CreateReader(Specifier("clip.zzz", P01), Level(1), error));
    EXPECT_EQ(Names(TakeAttempts()), (std::vector<std::string>{"P01", "P7f1"}));
    EXPECT_EQ(error.GetErrorText(), u"declaring, not recognised");
}

TEST_F(FactoryTest, ACancelClearsTheErrorAndMarksItUnlessInTheOwnAttempt)
{
    std::vector<boost::intrusive_ptr<app::Asset>> assets;
    // In the own handler's attempt: no error and no mark.
    auto own = Install(P01, {u"zzz"});
    own->cancel = true;
    own->error = Failure(4, u"cancelled");
    auto later = Install(P7f1, {u"zzz"});
    later->opens = true;
    later->reader = new FakeVideoReader;
    hbe::ExtendedErrorInfo error(5, u"prepared by the caller");
    app::PlioxAssetFactory::Create(Specifier("clip.zzz", P01), app::AssetCreationParams(), assets, error);
    EXPECT_TRUE(assets.empty());
    EXPECT_EQ(Names(TakeAttempts()), std::vector<std::string>{"P01"});
    EXPECT_FALSE(error.HasError());
    EXPECT_FALSE(error.WasCancelled());

    // In a later attempt, whether the open returned true or false: cleared and marked cancelled.
    for (bool opens : {false, true}) {
        own->cancel = false;
        later->cancel = true;
        later->opens = opens;
        error = Failure(5, u"prepared by the caller");
        app::PlioxAssetFactory::Create(Specifier("clip.zzz", P01), app::AssetCreationParams(), assets, error);
        EXPECT_TRUE(assets.empty());
        EXPECT_EQ(Names(TakeAttempts()), (std::vector<std::string>{"P01", "P7f1"}));
        EXPECT_FALSE(error.HasError());
        EXPECT_TRUE(error.WasCancelled());
    }
}

TEST_F(FactoryTest, TheInteractiveFlagAndPrivateSettingsReachEveryAttempt)
{
    struct Seen {
        bool interactive;
        std::u16string privateSettings;
    };
    std::vector<Seen> seen;
    class Recorder : public FakePlugIn {
    public:
        explicit Recorder(std::vector<Seen>& s) : seen_(s) {}
        bool Open(const zvcore::UTF16String& path, const Guid& id, hbe::PlioxFileWrapper& wrapper,
                  hbe::PlioxReaderOpenOptions& options) const override
        {
            seen_.push_back({options.interactive, options.privateSettings});
            // A handler that scribbles over the shared options does not reach the next attempt.
            options.interactive = !options.interactive;
            options.privateSettings = u"scribbled";
            return FakePlugIn::Open(path, id, wrapper, options);
        }

    private:
        std::vector<Seen>& seen_;
    };
    for (const Guid& id : {P01, P7f1}) {
        auto recorder = std::make_shared<Recorder>(seen);
        recorder->extensions = {u"zzz"};
        PlioxHost::Instance().SetTestHandler(id, recorder);
    }
    for (bool interactive : {true, false}) {
        app::AssetCreationParams params = Level(1);
        params.interactiveOpen = interactive;
        hbe::ExtendedErrorInfo error;
        app::PlioxAssetFactory::CreateReader(Specifier("clip.zzz", {}, u"AudioStream=1"), params, error);
        ASSERT_EQ(seen.size(), 2u);
        for (const Seen& s : seen) {
            EXPECT_EQ(s.interactive, interactive);
            EXPECT_EQ(s.privateSettings, u"AudioStream=1");
        }
        seen.clear();
    }
    PlioxHost::Instance().RemoveTestHandler(P01);
    PlioxHost::Instance().RemoveTestHandler(P7f1);
}

} // namespace
