// The "Document" class over a WAV of 1000 samples the test writes: positions and selections as the
// document clamps them (also from NaN and huge numbers), closing that keeps unsaved changes,
// identity and equality, and what a proxy answers before it is connected, after it is
// disconnected and once its document is closed.

#include <cmath>
#include <limits>

#include "DocumentScriptTestSupport.h"
#include "Document/Document.h"
#include "Scripting/Documents/DocumentItems.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Documents/MetadataObject.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace documentscripts;
using hsc::dom::DocumentProxy;

/// A document class derived from "Document", as the later ones are.
class DerivedDocumentProxy : public DocumentProxy {
public:
    // Hands its own class name to the base, so the object is a document proxy by inheritance while
    // its script class differs from "Document". The equality test needs that difference.
    DerivedDocumentProxy() : DocumentProxy(GetClassname()) {}
    static const char* GetClassname() { return "DerivedDocument"; }
    // Defines the document items for this C++ type through the shared template, with the waveform
    // kind.
    static void DefineObject() { hsc::dom::DefineDocumentItems<DerivedDocumentProxy>(hsc::dom::kDocumentScriptKind_Wave); }
};

using DocumentClass = DocumentScripts;

double Number(const Value& value) { return value.GetNumber(); }

// Used for "selection", which answers an array of start and length in that order. The argument is
// a reference, so a temporary passed in lives until the caller's full expression ends.
std::vector<double> Numbers(const Value& value)
{
    std::vector<double> numbers;
    for (const Value& element : value.GetArray())
        numbers.push_back(element.GetNumber());
    return numbers;
}

// The two item names reach one position: whichever is written, both read back the same value, and
// the document agrees.
TEST_F(DocumentClass, PlayPositionIsClampedTruncatedAndDropsTheSelection)
{
    const ScriptObjectPtr proxy = Proxy(document_);
    struct Row {
        double set;
        double expected;
    };
    // Fractions are cut toward zero (10.9 gives 10, -0.5 gives 0), then the result is held within
    // 0 and 1000. The huge, infinite and NaN rows matter because converting such a double straight
    // to a 64-bit integer is undefined in C++.
    const Row rows[] = {
        {-5, 0},
        {5000, 1000},
        {10.9, 10},
        {-0.5, 0},
        {std::nan(""), 0},
        {1e300, 1000},
        {-1e300, 0},
        {std::numeric_limits<double>::infinity(), 1000},
        {9223372036854775807.0, 1000},
    };
    for (const char* item : {"ctiPosition", "playheadPosition"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(item) + " " + std::to_string(row.set));
            // Set again for each row, since the write under test drops the selection. The
            // assertion after it makes sure there is one to drop.
            document_->SetTimeSelection(100, 200, app::kCTISync_None, true);
            ASSERT_EQ(document_->GetSelectionLength(), 200);
            EXPECT_TRUE(Write(proxy, item, Value(row.set)));
            EXPECT_EQ(Number(Call(proxy, "ctiPosition")), row.expected);
            EXPECT_EQ(Number(Call(proxy, "playheadPosition")), row.expected);
            // The cast is exact, as the expected positions are whole numbers.
            EXPECT_EQ(document_->GetPlayPosition(), static_cast<int64_t>(row.expected));
            EXPECT_EQ(document_->GetSelectionLength(), 0);
        }
    }
}

TEST_F(DocumentClass, SelectionIsClampedByTheDocument)
{
    const ScriptObjectPtr proxy = Proxy(document_);
    // Without a selection: the play position and 0.
    document_->MoveCTITo(321, true, false);
    EXPECT_EQ(Numbers(Call(proxy, "selection")), (std::vector<double>{321, 0}));

    struct Row {
        double start;
        double length;
        std::vector<double> selection;
    };
    // The end is worked out from the start as asked, then both are clamped. 900 + 500 = 1400
    // becomes 1000, leaving a length of 100; -50 + 100 = 50 stays, and with the start raised to 0
    // the length is 50. A negative length gives 0.
    const Row rows[] = {
        {900, 500, {900, 100}},
        {10.9, 20.9, {10, 20}},
        {-50, 100, {0, 50}},  // the end stays where it was asked
        {std::nan(""), 1e300, {0, 1000}},
        {1e300, 1e300, {1000, 0}},
        {100, -1e300, {100, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + " " + std::to_string(row.length));
        const Value answer = Call(proxy, "setSelection", {Value(row.start), Value(row.length)});
        EXPECT_TRUE(answer.GetBool());
        // Copied into a local so the start can be replaced below. For a row that expects length 0,
        // the comparison therefore tests the length alone.
        std::vector<double> selection = Numbers(Call(proxy, "selection"));
        // A selection of length 0 is none: the left edge is the play position then.
        if (row.selection[1] == 0)
            selection[0] = row.selection[0];
        EXPECT_EQ(selection, row.selection);
    }
    // Without arguments: start 0, length 0.
    EXPECT_TRUE(Call(proxy, "setSelection").GetBool());
    EXPECT_EQ(document_->GetSelectionLength(), 0);
}

TEST_F(DocumentClass, IdentityOfTheDocument)
{
    // The expected values come from the fixture's file: "a.wav" with 1000 samples at 48000 per
    // second. The display name is the file name without its extension, while the path is the full
    // one.
    const ScriptObjectPtr proxy = Proxy(document_);
    EXPECT_TRUE(Call(proxy, "exists").GetBool());
    EXPECT_EQ(Call(proxy, "id").GetString(), document_->GetUniqueDocID().AsString());
    EXPECT_EQ(Call(proxy, "path").GetString(), zvcore::UTF8to16(wav_));
    EXPECT_EQ(Call(proxy, "displayName").GetString(), u"a");
    EXPECT_EQ(Number(Call(proxy, "duration")), 1000);
    EXPECT_EQ(Number(Call(proxy, "sampleRate")), 48000);
    EXPECT_FALSE(Call(proxy, "isBusy").GetBool());
    EXPECT_EQ(Number(Call(proxy, "busyProgress")), 0);
}

TEST_F(DocumentClass, CloseKeepsADocumentWithUnsavedChanges)
{
    // Both names must behave alike. The files carry the item's name, so the second pass opens
    // documents of its own and does not meet the dirty one left open by the first.
    for (const char* item : {"close", "closeDocument"}) {
        SCOPED_TRACE(item);
        opentest::DocumentPtr dirty = OpenOne(Wav(std::string(item) + "-dirty.wav", 1, 1000));
        opentest::DocumentPtr clean = OpenOne(Wav(std::string(item) + "-clean.wav", 1, 1000));
        ASSERT_TRUE(dirty && clean);
        const ScriptObjectPtr dirtyProxy = Proxy(dirty);
        const ScriptObjectPtr cleanProxy = Proxy(clean);

        // Sets the dirty state directly, with no edit needed. The refused close then has to leave
        // three things as they were: the answer is false, the manager still has the document, and
        // its proxy stays valid.
        dirty->SetDocumentExplicitlyDirty();
        EXPECT_FALSE(Call(dirtyProxy, item).GetBool());
        EXPECT_TRUE(manager.HasDocument(dirty));
        EXPECT_TRUE(dirtyProxy->IsValid());

        // A document that was dirty from opening would be refused for that reason, so the clean
        // state is checked before the close.
        ASSERT_FALSE(clean->IsDirty(app::Document::kDirtyState_Any));
        EXPECT_TRUE(Call(cleanProxy, item).GetBool());
        EXPECT_FALSE(manager.HasDocument(clean));
        // The cache let go of it, invalidated.
        EXPECT_FALSE(cleanProxy->IsValid());
    }
}

TEST_F(DocumentClass, ActivateMakesTheDocumentActive)
{
    // Opening a file makes its document the active one, as the next line confirms, so activating
    // the first document is a real change.
    opentest::DocumentPtr other = OpenOne(Wav("other.wav", 1, 1000));
    ASSERT_EQ(manager.GetActiveDocument(), other);
    EXPECT_TRUE(Call(Proxy(document_), "activate").GetBool());
    EXPECT_EQ(manager.GetActiveDocument(), document_);
}

TEST_F(DocumentClass, BeforeConnectAfterDisconnectAndAfterClose)
{
    // Comes straight from the factory, not from the document cache, so no document has been
    // connected to it yet.
    const ScriptObjectPtr fresh = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("Document");
    ASSERT_TRUE(fresh);
    // Not connected: an all-zero identifier names no document.
    EXPECT_FALSE(Call(fresh, "exists").GetBool());
    EXPECT_EQ(Call(fresh, "id").GetString(), u"");
    // A default rate, clearly not that of the fixture's file, which is 48000.
    EXPECT_EQ(Number(Call(fresh, "sampleRate")), 44100);
    // With no document behind it there is nothing left to close, and the answer is true. After a
    // real document has been closed the same item raises instead, as the end of this test shows.
    EXPECT_TRUE(Call(fresh, "close").GetBool());
    EXPECT_TRUE(Call(fresh, "undoStack").IsNull());
    EXPECT_TRUE(Call(fresh, "metadata").IsNull());
    // Connecting to no document changes nothing.
    EXPECT_FALSE(dynamic_cast<DocumentProxy&>(*fresh).Connect(nullptr));
    EXPECT_FALSE(dynamic_cast<DocumentProxy&>(*fresh).IsConnected());
    EXPECT_TRUE(Call(fresh, "metadata").IsNull());
    // The checks compare the error text, so this is fetched once from the same table of script
    // exceptions.
    const auto invalid = zvscripting::GetExceptionString(zvscripting::kScriptException_InvalidObject);
    // These items need a connected document, unlike the ones above, which answer a default or
    // null. The methods are called without arguments: the invalid object is reported in any case.
    for (const char* item : {"duration", "path", "displayName", "isBusy", "busyProgress", "selection", "markers",
                             "ctiPosition", "activate", "addMarker", "setSelection"})
        EXPECT_EQ(ErrorText([&] { Call(fresh, item); }), invalid) << item;
    EXPECT_EQ(ErrorText([&] { Write(fresh, "ctiPosition", Value(5.0)); }), invalid);

    // Disconnected: the undo stack goes, the metadata object stays.
    const ScriptObjectPtr proxy = Proxy(document_);
    auto& document = dynamic_cast<DocumentProxy&>(*proxy);
    // Both sub-objects are asked for while connected. The one for the metadata is kept to show
    // that the very same object is answered after the disconnect, not a new one.
    const Value metadata = Call(proxy, "metadata");
    ASSERT_EQ(metadata.GetKind(), Value::Kind::Object);
    ASSERT_EQ(Call(proxy, "undoStack").GetKind(), Value::Kind::Object);
    EXPECT_TRUE(document.Disconnect());
    EXPECT_TRUE(Call(proxy, "undoStack").IsNull());
    EXPECT_EQ(Call(proxy, "metadata").GetObject(), metadata.GetObject());
    // The identifier outlives the connection, so "exists" still answers true while "duration"
    // raises.
    EXPECT_TRUE(Call(proxy, "exists").GetBool());
    EXPECT_EQ(ErrorText([&] { Call(proxy, "duration"); }), invalid);
    // The same proxy can be connected again and then reads the document as before.
    EXPECT_TRUE(document.Connect(document_));
    EXPECT_EQ(Number(Call(proxy, "duration")), 1000);

    // Closed while connected: exists answers false, the rest raises before changing anything.
    boost::intrusive_ptr<DocumentProxy> kept(new DocumentProxy());
    // Made with new and not by the factory, so it needs a definition set by hand: Call looks items
    // up through it.
    kept->SetDefinition(fresh->GetDefinition());  // a plain "Document", as the cached proxy is a "WaveDocument"
    ASSERT_TRUE(kept->Connect(document_));
    // The fixture still holds a reference, so the document object lives on but is no longer open.
    // The items have to go by being open, not by whether the object still exists.
    manager.RemoveDocument(document_);
    EXPECT_FALSE(Call(kept, "exists").GetBool());
    EXPECT_EQ(Call(kept, "metadata").GetKind(), Value::Kind::Object);
    EXPECT_EQ(Call(kept, "undoStack").GetKind(), Value::Kind::Object);
    // "id", "sampleRate" and "close" are in this list although an object that was never connected
    // answers them with defaults. A closed document is treated as an error, not as no document.
    for (const char* item : {"duration", "id", "sampleRate", "close", "closeDocument", "selection"})
        EXPECT_EQ(ErrorText([&] { Call(kept, item); }), invalid) << item;
}

TEST_F(DocumentClass, EqualityIsTheDocumentsWhateverTheDocumentClass)
{
    opentest::DocumentPtr other = OpenOne(Wav("other.wav", 1, 1000));
    const ScriptObjectPtr plain = Proxy(document_);
    boost::intrusive_ptr<DerivedDocumentProxy> derived(new DerivedDocumentProxy());
    ASSERT_TRUE(derived->Connect(document_));
    // Checked in both directions, so neither class may insist on its own type; what counts is the
    // document they are connected to.
    EXPECT_TRUE(derived->IsEqual(plain));
    EXPECT_TRUE(plain->IsEqual(derived));
    EXPECT_FALSE(Proxy(other)->IsEqual(plain));
    // An object of another class never equals a document object.
    const Value metadata = Call(plain, "metadata");
    EXPECT_FALSE(plain->IsEqual(ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(metadata.GetObject().get()))));
    // Null is a permitted argument and simply compares unequal.
    EXPECT_FALSE(plain->IsEqual(nullptr));
}

TEST_F(DocumentClass, ScriptsSeeTheSameThroughTheEngine)
{
    // Writing 5000 stops at the duration, 1000. Selecting 500 samples from 900 leaves 900,100.
    // Moving the playhead to 10.9 truncates to 10 and drops the selection, so "selection" then
    // reads 10,0. The identifier has 36 characters, the usual length of a Guid written with
    // hyphens.
    const Lines lines = RunAll(R"(
        var d = app.activeDocument;
        d.ctiPosition = 5000;
        console.log(d.ctiPosition, d.playheadPosition, d.duration);
        console.log(d.setSelection(900, 500), d.selection.join(','));
        d.playheadPosition = 10.9;
        console.log(d.selection.join(','), d.exists, d.id.length);
    )");
    EXPECT_EQ(lines, (Lines{"1000 1000 1000", "true 900,100", "10,0 true 36"}));
}

} // namespace
