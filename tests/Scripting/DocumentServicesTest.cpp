// What scripts reach through the application object (the open documents, the active one, opening
// a file) and the resolution of document identifiers beneath it, with the class a document's
// proxy gets.

#include <unistd.h>

#include <filesystem>

#include "DocumentScriptTestSupport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Documents/DocumentItems.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Wave/WaveDocument.h"
#include "hbe/scripting/HvScriptObject.h"
#include "zvscripting/ScriptConstants.h"

namespace {

using namespace documentscripts;
namespace utility = hsc::dom::utility;

/// Stands in for the waveform document class, which a later change brings.
class StandInWaveProxy : public hsc::dom::DocumentProxy {
public:
    // The name given to the base is the one the definition is registered under below, so that
    // GetClassName answers "WaveDocument".
    StandInWaveProxy() : DocumentProxy(GetClassname()) {}
    static const char* GetClassname() { return "WaveDocument"; }
    static void DefineObject() { hsc::dom::DefineDocumentItems<StandInWaveProxy>(hsc::dom::kDocumentScriptKind_Wave); }
};

/// Puts a definition under a class name for the life of the object, and the earlier one back.
class ExchangedDefinition {
public:
    // A null definition leaves the name without a class, which is how the first part of the proxy
    // test uses it.
    ExchangedDefinition(const std::string& name, zvscripting::DefinitionPtr definition) : name_(name)
    {
        // The exchange hands back the definition it replaced; it is kept here for the destructor.
        previous_ = zvscripting::definition::ScriptDefinitions::GetInstance().ExchangeObjectDefinition(name, definition);
    }
    // Runs on every way out of the scope, also when an ASSERT returns early, so the registry
    // shared by the tests is not left changed.
    ~ExchangedDefinition()
    {
        zvscripting::definition::ScriptDefinitions::GetInstance().ExchangeObjectDefinition(name_, previous_);
    }

private:
    std::string name_;
    zvscripting::DefinitionPtr previous_;
};

/// Runs in another current folder, and puts the old one back.
class CurrentFolder {
public:
    // The old folder is read in the initialiser list, before the body changes it. The current
    // folder belongs to the whole process, so relative paths in other threads would move with it.
    explicit CurrentFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

using ModelResolution = DocumentScripts;
using DocumentServices = DocumentScripts;

TEST_F(ModelResolution, DocumentsByIdentifierAndKind)
{
    const zvcore::utility::Guid id = document_->GetUniqueDocID();
    const std::string missing = hsc::dom::HvScriptObject::GetExceptionText(hsc::dom::HvScriptObject::kException_NoDocument);
    // The second argument decides what happens when nothing is found: with true a script error is
    // raised, with false the answer is null.
    EXPECT_EQ(utility::GetDocument(id, true), document_);
    EXPECT_FALSE(utility::GetDocument(zvcore::utility::Guid(), false));
    EXPECT_EQ(ErrorText([] { utility::GetDocument(zvcore::utility::Guid(), true); }), missing);
    EXPECT_EQ(utility::GetWaveDocument(id, true), document_);
    // An open document of another kind counts as missing.
    EXPECT_FALSE(utility::GetMultitrackDocument(id, false));
    EXPECT_EQ(ErrorText([&] { utility::GetMultitrackDocument(id, true); }), missing);
    // A newly created identifier is well formed but belongs to no open document, so this covers
    // the lookup itself and not just the default-made identifier used above.
    EXPECT_EQ(ErrorText([] { utility::GetWaveDocument(zvcore::utility::Guid::Create(), true); }), missing);
}

TEST_F(ModelResolution, TheProxyClassFollowsTheKindAndItsPublication)
{
    EXPECT_FALSE(utility::CreateDocumentProxy(nullptr));
    {
        // No waveform class registered: the base class.
        ExchangedDefinition none("WaveDocument", nullptr);
        // CreateDocumentProxy is called instead of the fixture's Proxy helper, which answers the
        // cached object: here the class has to be chosen afresh for each state of the registry.
        const ScriptObjectPtr proxy = utility::CreateDocumentProxy(document_);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(proxy->GetClassName(), "Document");
        EXPECT_TRUE(dynamic_cast<hsc::dom::DocumentProxy&>(*proxy).IsConnected());
        EXPECT_EQ(Call(proxy, "duration").GetNumber(), 1000);
    }
    zvscripting::DefinitionPtr wave(new zvscripting::definition::ScriptObjectDefinition<StandInWaveProxy>("WaveDocument", ""));
    // The items are defined before the definition is registered, so the class is complete by the
    // time a proxy of it is created.
    wave->DefineObjectItems();
    {
        // Registered in an inner scope, so the earlier definition is back before the test ends.
        ExchangedDefinition standIn("WaveDocument", wave);
        const ScriptObjectPtr proxy = utility::CreateDocumentProxy(document_);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(proxy->GetClassName(), "WaveDocument");
        EXPECT_TRUE(proxy->IsEventTarget());
        EXPECT_EQ(dynamic_cast<hsc::dom::DocumentProxy&>(*proxy).GetDocumentUID(), document_->GetUniqueDocID());
        // Excluded from what scripts see: the base class, unless the run publishes everything.
        wave->AddObjectFlag(zvscripting::kObjectFlag_Excluded);
        // The flag is looked at when a proxy is created, so changing it on the registered
        // definition is enough; nothing has to be registered again.
        EXPECT_EQ(utility::CreateDocumentProxy(document_)->GetClassName(), "Document");
        zvscripting::SetIgnoreDOMExcludeFlag(true);
        EXPECT_EQ(utility::CreateDocumentProxy(document_)->GetClassName(), "WaveDocument");
        // The switch is global to the scripting module, so it is turned off again for whatever
        // runs next.
        zvscripting::SetIgnoreDOMExcludeFlag(false);
    }
}

TEST_F(DocumentServices, NoDocuments)
{
    // The open documents are copied into a list first. Removing them while walking the manager's
    // own range could invalidate the iterators.
    manager.RemoveDocuments(opentest::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
    const Lines lines = RunAll("console.log(app.activeDocument === null, app.documents.length);");
    EXPECT_EQ(lines, (Lines{"true 0"}));
}

TEST_F(DocumentServices, OpenDocumentTakesARelativePathFromTheCurrentFolder)
{
    // Length and rate differ from those of "a.wav", so the printed 2000 and 44100 can only come
    // from this file.
    Wav("b.wav", 2, 2000, 44100);
    // Entered after the file is written and left when the test returns, which makes the bare name
    // 'b.wav' resolve inside the test's folder.
    CurrentFolder folder(folder_.Path());
    // The script's last line opens a file that is already open: it gets the existing document at
    // index 0, and the new one stays at index 1.
    const Lines lines = RunAll(
        "var b = app.openDocument('b.wav');\n"
        "console.log(b.path, b.duration, b.sampleRate, b === app.activeDocument, app.documents.length);\n"
        "console.log(app.openDocument('" + wav_ + "') === app.documents[0], app.documents[1] === b);\n");
    EXPECT_EQ(lines, (Lines{(folder_ / "b.wav").string() + " 2000 44100 true 2", "true true"}));
}

TEST_F(DocumentServices, OpenDocumentOfAMissingFileIsAScriptError)
{
    for (const char* path : {"missing.wav", "gone/missing.wav"}) {
        const scripttest::Ran ran =
            scripttest::RunSource("\napp.openDocument('" + (folder_ / path).string() + "');\n", {}, "open.js");
        EXPECT_FALSE(ran.outcome.succeeded) << path;
        EXPECT_EQ(ran.outcome.error, "open.js:2: Could not find the file.") << path;
    }
    const scripttest::Ran ran = scripttest::RunSource("app.openDocument('');", {}, "empty.js");
    EXPECT_EQ(ran.outcome.error, "empty.js:1: Could not find the file.");
    // The failed calls must not leave a half-opened document behind: the fixture's own is still
    // the only one.
    EXPECT_EQ(std::distance(manager.DocumentBegin(), manager.DocumentEnd()), 1);
}

} // namespace
