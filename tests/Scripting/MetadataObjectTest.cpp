// "Metadata": the document's XMP packet read afresh on every read and replaced by a write that
// marks the document dirty; a packet the model refuses answers false and leaves the document
// clean; a write no longer repeats the playlist; equality and a closed document.

#include "DocumentScriptTestSupport.h"
#include "Asset/Asset.h"
#include "Document/Document.h"
#include "Metadata/Metadata.h"
#include "Scripting/Documents/MetadataObject.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace documentscripts;
using hsc::dom::MetadataObject;

// Holds both the script object and the model behind it, so a test can change one side and check
// the effect on the other.
class MetadataClass : public DocumentScripts {
protected:
    void SetUp() override
    {
        // Must come first: the base fixture provides document_, which the next line already needs.
        DocumentScripts::SetUp();
        const Value held = Call(Proxy(document_), "metadata");
        ASSERT_EQ(held.GetKind(), Value::Kind::Object);
        metadata_ = dynamic_cast<zvscripting::ScriptObject*>(held.GetObject().get());
        ASSERT_TRUE(metadata_);
        model_ = document_->GetAsset()->GetMetadata();
        ASSERT_TRUE(model_);
        // An empty packet would let the searches for absent text below succeed without proving
        // anything.
        ASSERT_FALSE(Xmp().empty());
    }

    std::u16string Xmp() const { return Call(metadata_, "xmp").GetString(); }
    bool SetXmp(const std::u16string& text) const { return Write(metadata_, "xmp", Value(text)); }

    ScriptObjectPtr metadata_;
    boost::intrusive_ptr<app::Metadata> model_;
};

TEST_F(MetadataClass, EveryReadReadsAgain)
{
    // Read through the object obtained in SetUp, so a packet kept from its creation would miss the
    // title set next.
    const std::u16string before = Xmp();
    EXPECT_EQ(before.find(u"Night Drive"), std::u16string::npos);
    document_->SetAudioTitle(u"Night Drive");
    EXPECT_NE(Xmp().find(u"Night Drive"), std::u16string::npos);
}

TEST_F(MetadataClass, AWriteMarksTheDocumentDirty)
{
    // Without a clean start the last check would hold even if the write marked nothing.
    ASSERT_FALSE(document_->IsDirty(app::Document::kDirtyState_Any));
    // The same packet again still counts as a change.
    EXPECT_TRUE(SetXmp(Xmp()));
    EXPECT_TRUE(document_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(MetadataClass, AReadAfterAWriteIsWhatTheModelRenders)
{
    // The packet is taken while the title is "Before", then the model moves on to "After" and
    // gains a marker. Writing the old packet back must restore "Before" and drop "After", while
    // "Chorus", which that packet never held, still shows in the next read.
    document_->SetAudioTitle(u"Before");
    const std::u16string packet = Xmp();
    document_->SetAudioTitle(u"After");
    // The markers are the container's: the written packet knows none, the rendered one has it.
    ASSERT_TRUE(Call(Proxy(document_), "addMarker", {Value(5.0), Value(0.0), Value(u"Chorus")}).GetBool());
    EXPECT_TRUE(SetXmp(packet));
    const std::u16string read = Xmp();
    EXPECT_NE(read.find(u"Before"), std::u16string::npos);
    EXPECT_EQ(read.find(u"After"), std::u16string::npos);
    EXPECT_NE(read.find(u"Chorus"), std::u16string::npos);
}

TEST_F(MetadataClass, APacketTheModelRefusesAnswersFalse)
{
    const std::u16string before = Xmp();
    for (const char16_t* refused : {u"not a packet <", u"<packet><unclosed>"}) {
        EXPECT_FALSE(SetXmp(refused)) << zvcore::UTF16to8(refused);
        EXPECT_FALSE(document_->IsDirty(app::Document::kDirtyState_Any));
        // Comparing the whole packet shows that a refused write leaves nothing half applied.
        EXPECT_EQ(Xmp(), before);
    }
}

TEST_F(MetadataClass, WritesDoNotRepeatThePlaylist)
{
    const boost::intrusive_ptr<hbe::Marker> first(new hbe::Marker(hbe::kMarkerType_Cue, u"One", 100, 50));
    const boost::intrusive_ptr<hbe::Marker> second(new hbe::Marker(hbe::kMarkerType_Cue, u"Two", 300, 50));
    model_->GetMarkerContainer()->AddMarkers({first, second});
    model_->GetPlayList().AddPlayListItems({new hbe::PlayListItem(first, 1), new hbe::PlayListItem(second, 2)}, -1);
    ASSERT_EQ(model_->GetPlayList().Size(), 2u);
    // Each round writes back what was just read. If a write added the packet's entries to those
    // already listed, the size would go from 2 to 4 and then to 8.
    EXPECT_TRUE(SetXmp(Xmp()));
    EXPECT_TRUE(SetXmp(Xmp()));
    EXPECT_EQ(model_->GetPlayList().Size(), 2u);
}

TEST_F(MetadataClass, TwoObjectsOfOneDocumentEqualOnTheSamePacket)
{
    boost::intrusive_ptr<MetadataObject> other = zvscripting::factory::CreateObject<MetadataObject>();
    ASSERT_TRUE(other);
    other->Initialize(document_->GetUniqueDocID());
    // The result is dropped on purpose: the call refreshes the snapshot that metadata_ brings to
    // the comparison.
    Xmp();
    EXPECT_TRUE(other->IsEqual(metadata_));
    EXPECT_TRUE(metadata_->IsEqual(other));
    // Snapshots compare as they stand: only one of them has read the new title.
    document_->SetAudioTitle(u"Changed");
    Xmp();
    EXPECT_FALSE(other->IsEqual(metadata_));
    // An object of another class compares as unequal and raises nothing.
    EXPECT_FALSE(metadata_->IsEqual(Proxy(document_)));
}

TEST_F(MetadataClass, AClosedDocumentRaisesType2)
{
    // document_ still keeps the document alive, so the errors below come from the manager no
    // longer listing it. The metadata object therefore has to look its document up on each access.
    manager.RemoveDocument(document_);
    EXPECT_EQ(ErrorType([&] { Xmp(); }), zvscripting::kScriptException_InvalidParameter);
    EXPECT_EQ(ErrorType([&] { SetXmp(u"x"); }), zvscripting::kScriptException_InvalidParameter);
    boost::intrusive_ptr<MetadataObject> other = zvscripting::factory::CreateObject<MetadataObject>();
    // Initialize already resolves the identifier, so a new object fails here and not at its first
    // read.
    EXPECT_EQ(ErrorType([&] { other->Initialize(document_->GetUniqueDocID()); }),
              zvscripting::kScriptException_InvalidParameter);
}

TEST_F(MetadataClass, AScriptReadsAndWritesFromTheScriptingThread)
{
    document_->SetAudioTitle(u"Scripted");
    const Lines lines = RunAll(R"(
        var m = app.activeDocument.metadata;
        var packet = m.xmp;
        console.log(packet.indexOf('Scripted') >= 0);
        m.xmp = packet.replace('Scripted', 'Rewritten');
        console.log(m.xmp.indexOf('Rewritten') >= 0, app.activeDocument.metadata === m);
    )");
    // Each console.log call gives one line with its values joined by a space, hence two entries
    // for three results. The last "true" shows that the document hands out the same metadata
    // object every time the script asks.
    EXPECT_EQ(lines, (Lines{"true", "true true"}));
    EXPECT_TRUE(document_->IsDirty(app::Document::kDirtyState_Any));
}

} // namespace
