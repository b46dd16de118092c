// "WaveDocument" over a stereo 16-bit WAV the test writes: the class's declarations, its formats
// and sample types, the import format and settings, the edits (each the document's own undoable
// edit, done when the member returns), mix paste, favorites and effects, and the answers on a busy
// or closed document.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "DocumentScriptTestSupport.h"
#include "WaveAssetTestSupport.h"
#include "Asset/AssetSignals.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/ClipboardManager.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/EditingBatchActions.h"
#include "Batch/Favorites/Favorite.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Scripting/Application/SampleTypeObject.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Scripting/Documents/WaveDocumentProxy.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxImportHandler.h"
#include "hbe/scripting/IOFormatObject.h"
#include "zvmediatypes/scripting/AudioFormatObject.h"
#include "zvscripting/ScriptConstants.h"

namespace {

using namespace documentscripts;
using hsc::dom::WaveDocumentProxy;

/// Calls the edit member with any value, as an item with a wrong value would.
class EditProbe : public WaveDocumentProxy {
public:
    // The cast lets a number without an enumerator reach DoEditOperation, which none of the
    // declared script items would pass.
    bool Edit(int value) { return DoEditOperation(EditOperation(value)); }
};

/// A favorite that answers true and does nothing.
class QuietFavorite : public app::Favorite {
public:
    // This must equal the name the tests give to RegisterFavoriteType.
    zvcore::UTF16String GetTypeID() const override { return u"ScriptTestFavorite"; }
    bool Run(boost::intrusive_ptr<app::WaveDocument>) override { return true; }
};

/// The mix-paste action registered in the test's place: keeps the settings it was run with.
struct MixPasteSettings {
    // The starting values all differ from the defaults the test expects (volumes 0 against 1,
    // invert true against false, type -1 against 0), so a setting that was not handed on shows up
    // as a failure.
    double copiedVolume = 0, existingVolume = 0, crossFadeAmount = 0;
    bool invert = true, crossFade = true, loop = true, ran = false;
    int32_t type = -1, loopTimes = -1;
    zvcore::UTF16String source = u"unset";
};
// Deriving from the real action keeps its way of receiving settings: GetSettings reads back what
// the member stored, and only the execution is replaced.
class RecordingMixPaste : public app::MixPasteAction {
public:
    // The record is shared with the test because the action is made inside a registered factory
    // and may be gone by the time the test looks at what it stored.
    explicit RecordingMixPaste(std::shared_ptr<MixPasteSettings> record) : record_(std::move(record)) {}
    bool ExecuteOnDocument(boost::intrusive_ptr<app::WaveDocument>) override
    {
        MixPasteSettings& r = *record_;
        // GetSettings fills its arguments by reference, so their order has to follow its
        // signature. Two volumes or two flags swapped here would still compile.
        GetSettings(r.copiedVolume, r.existingVolume, r.invert, r.type, r.crossFade, r.crossFadeAmount, r.source, r.loop,
                    r.loopTimes);
        r.ran = true;
        // The false answer travels back through the member, which is why the test expects mixPaste
        // to answer false although the action ran.
        return false;
    }

private:
    std::shared_ptr<MixPasteSettings> record_;
};

/// A plug-in that lists file types and opens nothing.
class ListingPlugIn : public hbe::PlioxImportHandler {
public:
    // Each test passes the list of types, whose order matters to
    // ImportFormatIsThePlugInOfTheHandlersIdentifier.
    explicit ListingPlugIn(std::vector<hbe::PlioxFileTypeInfo> inputs) : inputs_(std::move(inputs)) {}
    hbe::PlioxInfo GetInfo() const override
    {
        hbe::PlioxInfo info;
        info.ModuleName = u"Listing";
        info.Inputs = inputs_;
        return info;
    }
    bool Open(const zvcore::UTF16String&, const zvcore::utility::Guid&, hbe::PlioxFileWrapper&,
              hbe::PlioxReaderOpenOptions&) const override
    {
        return false;
    }

private:
    std::vector<hbe::PlioxFileTypeInfo> inputs_;
};

// Each test gets a freshly opened document, its script object and an initialised clipboard. Edits
// are judged from two sides: the member's answer, and what History and Channel read from the
// document itself before and after.
class WaveDocumentScript : public DocumentScripts {
protected:
    void SetUp() override
    {
        DocumentScripts::SetUp();
        // Set up for each test and terminated in TearDown, since one test needs an empty clipboard
        // and another fills it.
        app::ClipboardManager::Get().Initialize();
        app::ClipboardManager::Get().SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(0));
        // 4800 frames, a tenth of a second; CopyThenPasteInsertsTheCopy counts on this length.
        stereo_ = boost::dynamic_pointer_cast<app::WaveDocument>(OpenOne(Wav("stereo.wav", 2, 4800, 48000)));
        ASSERT_TRUE(stereo_);
        // Edits on a busy document are refused, so the jobs left from opening must end before a
        // test starts.
        ASSERT_TRUE(assettest::PumpUntil([this] { return !stereo_->IsBusy() && hbe::AsyncQueueManager::IsIdle(); }));
        proxy_ = Proxy(stereo_);
        ASSERT_TRUE(dynamic_cast<WaveDocumentProxy*>(proxy_.get()));
    }
    void TearDown() override
    {
        // This comes before stereo_ is released, because the wait asks the document whether the
        // cancelled job has left it.
        if (busy_) {
            busy_->Cancel();
            EXPECT_TRUE(assettest::PumpUntil([this] { return !stereo_->IsBusy(); }));
        }
        // The plug-in host is one shared instance that outlives the fixture. A listing plug-in
        // left in it could be found by later tests.
        for (const zvcore::utility::Guid& id : plugIns_)
            hbe::PlioxHost::Instance().RemoveTestHandler(id);
        proxy_.reset();
        stereo_.reset();
        DocumentScripts::TearDown();
        // The clipboard manager goes last, so it is still there while the script object, the
        // document and the base fixture are taken down.
        app::ClipboardManager::Get().Terminate();
    }

    /// Holds the document busy with a job of another that never runs, until the test ends.
    void MakeBusy()
    {
        // The member is set before the check below, so TearDown can cancel the job even when that
        // check fails.
        busy_ = new asynctest::TestOperation("busy");
        stereo_->GetWaveAsset()->AddNewExternalJob(busy_, false);
        ASSERT_TRUE(stereo_->IsBusy());
    }
    // The number of entries in the undo history: an edit that was carried out adds one, a refused
    // or failed one adds none.
    size_t History() const { return stereo_->GetUndoer()->size(); }
    std::vector<float> Channel(int channel) const
    {
        // The sequence is fetched from the asset on each call, so the samples are those of the
        // document as it stands now, after any edit or undo.
        return wavetest::Samples(*stereo_->GetWaveAsset()->GetAudioSourceSequence(false), channel);
    }
    // For members expected to answer. A refusal arrives as a script exception instead and is
    // caught with ErrorType.
    bool Answer(const char* item, const Arguments& arguments = {}) const
    {
        return Call(proxy_, item, arguments).GetBool();
    }
    ScriptObjectPtr Object(const char* item) const { return ObjectOf(proxy_, item); }
    static ScriptObjectPtr ObjectOf(const ScriptObjectPtr& on, const char* item)
    {
        const Value value = Call(on, item);
        // A null answer and an object of an unrelated class both come out as a null pointer. The
        // new pointer takes its own hold on the object before the local value goes away.
        return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
    }
    zvcore::utility::Guid InstallPlugIn(std::vector<hbe::PlioxFileTypeInfo> inputs)
    {
        // A new identifier for each plug-in keeps two that list the same type name apart; TearDown
        // removes them by these identifiers.
        const zvcore::utility::Guid id = zvcore::utility::Guid::Create();
        hbe::PlioxHost::Instance().SetTestHandler(id, std::make_shared<ListingPlugIn>(std::move(inputs)));
        plugIns_.push_back(id);
        return id;
    }

    boost::intrusive_ptr<app::WaveDocument> stereo_;
    ScriptObjectPtr proxy_;
    boost::intrusive_ptr<hbe::AsyncOperation> busy_;
    std::vector<zvcore::utility::Guid> plugIns_;
};

TEST_F(WaveDocumentScript, DeclaresTwentySevenItemsAfterTheCommonOnes)
{
    const zvscripting::DefinitionPtr definition = proxy_->GetDefinition();
    ASSERT_TRUE(definition);
    const auto& items = definition->GetItems();
    // The items every document has come first, 19 of them ending with undoStack, so the class's
    // own start at index 19.
    ASSERT_EQ(items.size(), 19u + 27u);
    EXPECT_EQ(items[18]->GetName(), "undoStack");
    // In order of declaration: a new item must be entered here at its place and the count above
    // raised.
    const std::vector<std::string> own = {
        "audioFormat", "sampleFormat", "createSampleType", "importFormat", "importSettings", "copy", "paste", "cut",
        "delete", "crop", "copyToNew", "invert", "reverse", "silence", "mixPaste", "initializeFavoritesFromFile",
        "applyFavorite", "favorites", "saveAs", "export", "amplitudeStatistics", "gatherAmplitudeStatistics",
        "frequencyAnalysisData", "performFrequencyAnalysis", "effectRack", "applyEffectRack", "applyEffect"};
    std::vector<std::string> published;
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(items[19 + i]->GetName(), own[i]);
        // An excluded item is declared like the others but counts as unpublished; just three of
        // this class's own items are published.
        if (!items[19 + i]->IsExcluded())
            published.push_back(items[19 + i]->GetName());
    }
    EXPECT_EQ(published, (std::vector<std::string>{"audioFormat", "applyFavorite", "saveAs"}));
    const auto word = [&](const char* name) {
        // The main-thread flag is masked out, and the rest of the word is compared whole, so a
        // flag gained or lost on one of these items fails the test.
        return definition->FindItem(name)->GetFlags().Get() & ~zvscripting::kItemFlag_MainThread;
    };
    EXPECT_EQ(word("audioFormat"), 0x20001u);
    EXPECT_EQ(word("copy"), 0x404004u);
    EXPECT_EQ(word("saveAs"), 0x200004u);
    EXPECT_EQ(word("reverse"), 0x204004u);
    EXPECT_EQ(word("favorites"), 0x24001u);
    EXPECT_EQ(word("applyFavorite"), 0x400004u);
    EXPECT_TRUE(definition->GetObjectFlags().HasAny(zvscripting::kObjectFlag_EventTarget));
    // The mix paste's defaults, in script order.
    const auto& mix = definition->FindItem("mixPaste")->GetParameters();
    // There is no parameter for the loop switch: scripts give loopTimes alone, and the switch
    // follows from it, as MixPasteHandsOnItsDefaultsAndTheLoop shows.
    ASSERT_EQ(mix.size(), 8u);
    const char* names[] = {"copiedVolume", "existingVolume", "invert", "type", "crossFade", "crossFadeAmount",
                           "source", "loopTimes"};
    for (size_t i = 0; i < mix.size(); ++i) {
        EXPECT_EQ(mix[i]->GetName(), names[i]);
        EXPECT_TRUE(mix[i]->HasDefault());
    }
}

TEST_F(WaveDocumentScript, SampleFormatAndTypeFollowTheFile)
{
    const Value format = Call(proxy_, "sampleFormat");
    // The order is sample rate, bit depth, channel count.
    ASSERT_EQ(format.GetArray().size(), 3u);
    EXPECT_EQ(format.GetArray()[0].GetNumber(), 48000);
    EXPECT_EQ(format.GetArray()[1].GetNumber(), 16);
    EXPECT_EQ(format.GetArray()[2].GetNumber(), 2);

    const ScriptObjectPtr audio = Object("audioFormat");
    ASSERT_TRUE(audio);
    EXPECT_EQ(Call(audio, "sampleRate").GetNumber(), 48000);
    EXPECT_EQ(Call(audio, "bitDepth").GetNumber(), 16);
    EXPECT_EQ(Call(audio, "channelCount").GetNumber(), 2);

    const app::WaveAsset::SequencePtr sequence = stereo_->GetWaveAsset()->GetAudioSourceSequence(false);
    // The type is changed on the sequence behind the proxy's back, so the new depth shows that the
    // member reads the document at each call.
    sequence->SetSampleType(pliox::kAudioSampleType_32BitFloat);
    EXPECT_EQ(Call(proxy_, "sampleFormat").GetArray()[1].GetNumber(), 32);
    // A type the member knows no depth for gives 0 and raises no error.
    sequence->SetSampleType(pliox::AudioSampleType(35));
    EXPECT_EQ(Call(proxy_, "sampleFormat").GetArray()[1].GetNumber(), 0);
}

TEST_F(WaveDocumentScript, SampleTypesAreNewEachTimeTheRackIsTheSame)
{
    const ScriptObjectPtr first = Object("createSampleType");
    const ScriptObjectPtr second = Object("createSampleType");
    ASSERT_TRUE(first && second);
    // Two separate objects with equal content: the pointers differ, while IsEqual compares what
    // they hold.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->IsEqual(second));
    EXPECT_EQ(Call(first, "depth").GetNumber(), 16);
    EXPECT_EQ(Call(first, "channelLayout").GetString(), u"stereo");

    const ScriptObjectPtr rack = Object("effectRack");
    ASSERT_TRUE(rack);
    // The rack is made once for each connection, so reading the item again gives the same object.
    EXPECT_EQ(Object("effectRack"), rack);

    // A proxy of its own: no rack before Connect, a new one after, none after Disconnect.
    boost::intrusive_ptr<WaveDocumentProxy> own = zvscripting::factory::CreateObject<WaveDocumentProxy>();
    ASSERT_TRUE(own);
    EXPECT_FALSE(ObjectOf(own, "effectRack"));
    ASSERT_TRUE(own->Connect(stereo_));
    const ScriptObjectPtr connected = ObjectOf(own, "effectRack");
    EXPECT_TRUE(connected);
    EXPECT_NE(connected, rack);
    // Connecting again without disconnecting replaces the rack as well. The old one is still held
    // in connected, so the new rack cannot land at the same address and pass for it.
    ASSERT_TRUE(own->Connect(stereo_));
    EXPECT_NE(ObjectOf(own, "effectRack"), connected);
    own->Disconnect();
    EXPECT_FALSE(ObjectOf(own, "effectRack"));
}

TEST_F(WaveDocumentScript, ReverseIsDoneAndUndoneThroughTheHistory)
{
    // A copy taken before the edit, compared with the reversed samples and again after the undo.
    const std::vector<float> left = Channel(0);
    const size_t before = History();
    ASSERT_TRUE(Answer("reverse"));
    // The entry is there when the member returns.
    EXPECT_EQ(History(), before + 1);
    // No selection was made, so the whole channel is turned round: sample 0 must now be the former
    // sample 4799.
    std::vector<float> reversed(left.rbegin(), left.rend());
    EXPECT_EQ(Channel(0), reversed);

    const ScriptObjectPtr stack = Object("undoStack");
    ASSERT_TRUE(stack);
    // The undo, too, is complete when it returns: the samples are compared at once.
    EXPECT_TRUE(Call(stack, "undo").GetBool());
    EXPECT_EQ(Channel(0), left);
    EXPECT_TRUE(Call(stack, "canRedo").GetBool());
}

TEST_F(WaveDocumentScript, PasteWithAnEmptyClipboardIsNoPaste)
{
    // Guards the test itself: with something on the clipboard, a false answer below would mean
    // something else.
    ASSERT_FALSE(stereo_->CanPaste());
    const size_t before = History();
    const std::vector<float> left = Channel(0);
    // An empty clipboard is a plain false, unlike a busy document, which raises an error.
    EXPECT_FALSE(Answer("paste"));
    EXPECT_EQ(History(), before);
    EXPECT_EQ(Channel(0), left);
}

TEST_F(WaveDocumentScript, CopyThenPasteInsertsTheCopy)
{
    // Selects the first 100 samples to be copied.
    stereo_->SetTimeSelection(0, 100, app::kCTISync_IfInSync, true);
    EXPECT_TRUE(Answer("copy"));
    EXPECT_TRUE(stereo_->CanPaste());
    // Counted after the copy, so only the paste can account for the new entry.
    const size_t before = History();
    // The selection is emptied at the start of the file, so that the paste inserts and replaces
    // nothing: 4800 + 100 = 4900 frames.
    stereo_->SetTimeSelection(0, 0, app::kCTISync_IfInSync, true);
    EXPECT_TRUE(Answer("paste"));
    EXPECT_EQ(History(), before + 1);
    EXPECT_EQ(stereo_->GetDuration(), 4900);
}

TEST_F(WaveDocumentScript, ABusyDocumentRefusesEditsAndKnownFavorites)
{
    app::FavoriteManager& favorites = app::FavoriteManager::Get();
    // The type is registered with a function that makes an empty favorite of it; the one the test
    // adds is made directly and given a name.
    favorites.RegisterFavoriteType(u"ScriptTestFavorite", [] { return boost::intrusive_ptr<app::Favorite>(new QuietFavorite); });
    boost::intrusive_ptr<QuietFavorite> known(new QuietFavorite);
    known->SetDisplayName(u"Script Known");
    ASSERT_TRUE(favorites.AddNewFavorite(known, false));

    // Only now, once the favorite is in place, so that the refusals below have the busy document
    // as their cause.
    MakeBusy();
    // All are called without arguments. Each must raise the busy error itself; the trace names the
    // one that does not.
    for (const char* edit : {"copy", "paste", "cut", "delete", "crop", "copyToNew", "invert", "reverse", "silence",
                             "mixPaste", "applyEffectRack"}) {
        SCOPED_TRACE(edit);
        EXPECT_EQ(ErrorType([&] { Call(proxy_, edit); }), zvscripting::kScriptException_Busy);
    }
    // The name is looked up first: an unknown one is a plain false.
    EXPECT_FALSE(Answer("applyFavorite", {Value(u"No Such Favorite")}));
    // The same member with a name that exists gets as far as the document and meets the busy
    // check.
    EXPECT_EQ(ErrorType([&] { Call(proxy_, "applyFavorite", {Value(u"Script Known")}); }),
              zvscripting::kScriptException_Busy);
    // The favorite manager is shared by all tests, so the added entry is taken out again.
    EXPECT_TRUE(favorites.RemoveFavorite(u"Script Known", false));
}

TEST_F(WaveDocumentScript, AnEditValueOutsideTheTableFails)
{
    boost::intrusive_ptr<EditProbe> probe(new EditProbe);
    ASSERT_TRUE(probe->Connect(stereo_));
    // 9 has no entry in the table of edits. That raises an error, whereas an edit that merely
    // could not be done answers false.
    EXPECT_EQ(ErrorType([&] { probe->Edit(9); }), zvscripting::kScriptException_Failed);
    probe->Disconnect();
}

TEST_F(WaveDocumentScript, MixPasteHandsOnItsDefaultsAndTheLoop)
{
    auto record = std::make_shared<MixPasteSettings>();
    app::BatchActionManager& actions = app::BatchActionManager::Get();
    // Registering under the real action's identifier puts the recorder in its place, so the member
    // runs it without knowing. The lambda holds the record too, for as long as it stays
    // registered.
    actions.RegisterBatchAction(app::MixPasteAction::kID,
                                [record] { return boost::intrusive_ptr<app::BatchAction>(new RecordingMixPaste(record)); });
    // False is the recorder's own answer. That the action was reached at all is shown by ran.
    EXPECT_FALSE(Answer("mixPaste"));
    ASSERT_TRUE(record->ran);
    EXPECT_EQ(record->copiedVolume, 1.0);
    EXPECT_EQ(record->existingVolume, 1.0);
    EXPECT_FALSE(record->invert);
    EXPECT_EQ(record->type, 0);
    EXPECT_FALSE(record->crossFade);
    EXPECT_EQ(record->crossFadeAmount, 50.0);
    EXPECT_EQ(record->source, u"");
    // One pass is no loop: loopTimes of 1 leaves the switch off, and 2 turns it on in the call
    // below.
    EXPECT_FALSE(record->loop);
    EXPECT_EQ(record->loopTimes, 1);

    // The first seven arguments repeat the defaults, so the last one alone accounts for the
    // change.
    Call(proxy_, "mixPaste", {Value(1.0), Value(1.0), Value(false), Value(0.0), Value(false), Value(50.0), Value(u""),
                              Value(2.0)});
    EXPECT_TRUE(record->loop);
    EXPECT_EQ(record->loopTimes, 2);
    // Puts the real action back, since the manager is shared with the tests that follow.
    actions.RegisterBatchAction(app::MixPasteAction::kID, &app::MixPasteAction::Create);
}

TEST_F(WaveDocumentScript, ImportFormatIsThePlugInOfTheHandlersIdentifier)
{
    // Two plug-ins list a type of one name; the document's handler names the second.
    const zvcore::UTF16String name = u"SCRIPTFMT";
    // Installed first and listing the same type name, so a search by name alone could stop here
    // and answer "one".
    InstallPlugIn({hbe::PlioxFileTypeInfo{name, u"First", u"", {u"one"}}});
    // Within the right plug-in the first type of the name counts: OTHER is passed over, and "two"
    // is taken before "three".
    const zvcore::utility::Guid second = InstallPlugIn(
        {hbe::PlioxFileTypeInfo{u"OTHER", u"Other", u"", {u"oth"}}, hbe::PlioxFileTypeInfo{name, u"Second", u"", {u"two"}},
         hbe::PlioxFileTypeInfo{name, u"Third", u"", {u"three"}}});
    stereo_->GetAsset()->GetAssetSpecifier()->SetPlioxHandlerID(hbe::PlioxHandlerID(second, name));

    const ScriptObjectPtr format = Object("importFormat");
    const auto* io = dynamic_cast<const hsc::dom::IOFormatObject*>(format.get());
    ASSERT_TRUE(io);
    EXPECT_EQ(io->GetPluginID(), second);
    EXPECT_EQ(io->GetExtensions(), std::vector<zvcore::UTF16String>{u"two"});

    // A known type name under an identifier no plug-in has gives null; the name alone is not
    // enough to find a format.
    stereo_->GetAsset()->GetAssetSpecifier()->SetPlioxHandlerID(hbe::PlioxHandlerID(zvcore::utility::Guid::Create(), name));
    EXPECT_FALSE(Object("importFormat"));
}

TEST_F(WaveDocumentScript, ScriptsNameFormatsAndLayoutsByTheirNames)
{
    // The format to write, by extension: the first plug-in that writes it.
    const ScriptObjectPtr factory = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("IOFormat");
    ASSERT_TRUE(factory);
    // Calls the item that bears the class's name on a factory object, which is how the constructor
    // with an argument runs. The result comes back through made.
    const auto construct = [&](const ScriptObjectPtr& on, const char* item, const char16_t* argument) {
        const Arguments arguments{Value(argument)};
        Value made;
        ItemOf(*on, item).Invoke(&arguments, &made, on.get());
        return ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(made.GetObject().get()));
    };
    // Asked for in capitals, though the extension the handler lists is "wav": the case of the name
    // does not matter here.
    const ScriptObjectPtr wav = construct(factory, "IOFormat", u"WAV");
    const auto* io = dynamic_cast<const hsc::dom::IOFormatObject*>(wav.get());
    ASSERT_TRUE(io && io->HasHandler());
    EXPECT_EQ(io->GetPluginID(), hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    EXPECT_NE(std::find(io->GetExtensions().begin(), io->GetExtensions().end(), u"wav"), io->GetExtensions().end());
    // An unknown name still yields an object, only one without a handler and with an empty plug-in
    // identifier, so the caller has to check for that.
    const ScriptObjectPtr unknown = construct(factory, "IOFormat", u"nope");
    const auto* none = dynamic_cast<const hsc::dom::IOFormatObject*>(unknown.get());
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->HasHandler());
    EXPECT_EQ(Call(unknown, "pluginID").GetString(), u"");

    // Layouts by preset; another name is refused.
    const ScriptObjectPtr layouts =
        zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("AudioChannelLayout");
    ASSERT_TRUE(layouts);
    const ScriptObjectPtr surround = construct(layouts, "AudioChannelLayout", u"5.1");
    ASSERT_TRUE(surround);
    // A 5.1 layout has six channels, with the LFE channel fourth, at index 3.
    EXPECT_EQ(Call(surround, "length").GetNumber(), 6);
    EXPECT_EQ(Call(surround, "labels").GetArray()[3].GetString(), u"LFE");
    // Here the constructor raises an error, unlike IOFormat, which hands back an object without a
    // handler.
    EXPECT_EQ(ErrorType([&] { construct(layouts, "AudioChannelLayout", u"Stereo"); }),
              zvscripting::kScriptException_InvalidParameter);
    // The document's format hands out its layout.
    const ScriptObjectPtr layout = ObjectOf(Object("audioFormat"), "channelLayout");
    ASSERT_TRUE(layout);
    const auto* stereo = dynamic_cast<const zvmediatypes::scripting::AudioChannelLayoutObject*>(layout.get());
    ASSERT_TRUE(stereo);
    // Compared with the library's own stereo layout, which covers the labels and their order as
    // well as the count.
    EXPECT_EQ(stereo->GetAudioChannelLayout(), zvmediatypes::CreateStereoChannelLayout());
}

TEST_F(WaveDocumentScript, ImportSettingsNeedTheFilesSettings)
{
    // ErrorType gives 0 when nothing was raised, so for a file just opened the settings can be
    // read.
    EXPECT_EQ(ErrorType([&] { Call(proxy_, "importSettings"); }), 0);
    // Initialising again with a null pointer leaves the original info without settings, and the
    // member then fails with an error.
    stereo_->GetWaveAsset()->GetOriginalInfo()->Initialize(nullptr, u"");
    EXPECT_EQ(ErrorType([&] { Call(proxy_, "importSettings"); }), zvscripting::kScriptException_Failed);
}

TEST_F(WaveDocumentScript, ApplyEffectTakesOnlyEffectsWithAFilter)
{
    // Another kind of object is refused before the member runs.
    const ScriptObjectPtr sampleType = Object("createSampleType");
    // The argument is checked against the declared class, hence the parameter error.
    EXPECT_EQ(ErrorType([&] { Call(proxy_, "applyEffect", {Value(Value::ObjectRef(sampleType.get()))}); }),
              zvscripting::kScriptException_InvalidParameter);

    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack =
        stereo_->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioHvCompRack();
    ASSERT_TRUE(rack);
    // An effect that sits in the rack but has no filter to run.
    const boost::intrusive_ptr<hbe::AudioHvComp> waiting = hbe::AudioHvComp::CreateWithoutFilter();
    hbe::AudioHvCompRack::SlotInfo info;
    info.component = waiting;
    ASSERT_TRUE(rack->SetSlotInfo(3, info));
    boost::intrusive_ptr<hsc::dom::EffectProxy> effect = zvscripting::factory::CreateObject<hsc::dom::EffectProxy>();
    ASSERT_TRUE(effect);
    // The script object holds no pointer to the effect: it names the document and the component by
    // identifier and looks the effect up in the rack when asked.
    effect->Initialize(stereo_->GetUniqueDocID(), waiting->GetGuid());
    EXPECT_EQ(effect->GetRackEffect(true), waiting);
    const size_t before = History();
    // Found in the rack, but with nothing to apply: a plain false.
    EXPECT_FALSE(Answer("applyEffect", {Value(Value::ObjectRef(effect.get()))}));
    // An effect the rack does not hold: gone, so the invalid-object error.
    effect->Initialize(stereo_->GetUniqueDocID(), zvcore::utility::Guid::Create());
    // The document is still the right one, but its rack has no component with this new identifier.
    EXPECT_FALSE(effect->GetRackEffect(false));
    EXPECT_EQ(ErrorType([&] { Call(proxy_, "applyEffect", {Value(Value::ObjectRef(effect.get()))}); }),
              zvscripting::kScriptException_InvalidObject);
    // Neither the false answer nor the error may leave an entry in the history.
    EXPECT_EQ(History(), before);
}

TEST_F(WaveDocumentScript, AnInvertWhoseJobFailsAnswersFalse)
{
    // The job ends before it runs, as a back end that fails it would end it.
    boost::signals2::scoped_connection failing = stereo_->GetWaveAsset()->GetProcessingStartedSignal().connect(
        [](boost::intrusive_ptr<hbe::AsyncOperation> job, bool) { job->Cancel(); });
    const size_t before = History();
    const std::vector<float> left = Channel(0);
    // The member waits for its job and passes on how it ended, so the cancelled job gives false,
    // with no undo entry and the samples untouched.
    EXPECT_FALSE(Answer("invert"));
    EXPECT_EQ(History(), before);
    EXPECT_EQ(Channel(0), left);
}

TEST_F(WaveDocumentScript, InvertIsDoneWhenItReturns)
{
    const std::vector<float> left = Channel(0);
    const size_t before = History();
    ASSERT_TRUE(Answer("invert"));
    // Checked without pumping, so the job must have finished inside the call.
    EXPECT_EQ(History(), before + 1);
    const std::vector<float> inverted = Channel(0);
    // The sizes are compared first, as the next line reads by index.
    ASSERT_EQ(inverted.size(), left.size());
    // Inverting only flips the sign, so the comparison can be exact.
    EXPECT_EQ(inverted[10], -left[10]);
}

TEST_F(WaveDocumentScript, FavoritesStayWhenTheFileCannotBeRead)
{
    app::FavoriteManager& favorites = app::FavoriteManager::Get();
    favorites.RegisterFavoriteType(u"ScriptTestFavorite", [] { return boost::intrusive_ptr<app::Favorite>(new QuietFavorite); });
    boost::intrusive_ptr<QuietFavorite> kept(new QuietFavorite);
    kept->SetDisplayName(u"Script Kept");
    ASSERT_TRUE(favorites.AddNewFavorite(kept, false));
    const auto names = [&] {
        std::vector<std::u16string> listed;
        // The answer is kept in a local so that the array the loop walks over stays alive; looping
        // over a call's temporary would not ensure that. Inside this lambda the name hides the
        // manager outside.
        const Value favorites = Call(proxy_, "favorites");
        for (const Value& name : favorites.GetArray())
            listed.push_back(name.GetString());
        return listed;
    };
    const std::vector<std::u16string> before = names();
    // The favorite must be listed to begin with, or an unchanged list afterwards would prove
    // little.
    ASSERT_NE(std::find(before.begin(), before.end(), u"Script Kept"), before.end());

    const std::string damaged = hvtest::WriteFile(std::filesystem::path(PathOf("damaged.xml")), "<<< not a list").string();
    // A file that is there but cannot be parsed: the member answers false and must not have
    // cleared the list before finding out.
    EXPECT_FALSE(Answer("initializeFavoritesFromFile", {Value(zvcore::UTF8to16(damaged))}));
    EXPECT_EQ(names(), before);
    // The same holds for a path with no file behind it.
    EXPECT_FALSE(Answer("initializeFavoritesFromFile", {Value(zvcore::UTF8to16(PathOf("missing.xml")))}));
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(favorites.RemoveFavorite(u"Script Kept", false));
}

TEST_F(WaveDocumentScript, AClosedDocumentIsAnInvalidObject)
{
    // A hold of its own on the script object, as a script keeps a variable after the document has
    // closed.
    const ScriptObjectPtr stale = proxy_;
    // The document leaves the manager, but stereo_ still keeps it alive, so the errors below come
    // from its being closed and not from its being destroyed.
    manager.RemoveDocuments(opentest::DocumentList{stereo_});
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    // Readers and edits alike: each must raise the invalid-object error, and none may answer with
    // a value or a plain false.
    for (const char* item : {"sampleFormat", "audioFormat", "createSampleType", "importSettings", "reverse", "copy",
                             "mixPaste", "applyEffectRack"}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(ErrorType([&] { Call(stale, item); }), zvscripting::kScriptException_InvalidObject);
    }
}

} // namespace
