/*
 * Serves the application object's document requests by running each one as a single step on the
 * main thread, through the runners of UIThreadCalls.h, and handing back cached script objects. The
 * class keeps no state: each call asks the DocumentManager afresh. An error raised inside a step
 * reaches the script as a script exception on the calling thread.
 */
#include "Scripting/Application/private/DocumentServices.h"

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"
#include "zvscripting/ScriptException.h"

namespace hsc::dom {

namespace {

using zvscripting::ScriptObjectPtr;

class DocumentServices : public zvscripting::ApplicationServices {
public:
    std::vector<ScriptObjectPtr> GetDocuments() override
    {
        return CallFunctionOnUIThread<std::vector<ScriptObjectPtr>>(
            [] {
                const app::DocumentManager& manager = app::DocumentManager::Get();
                std::vector<ScriptObjectPtr> documents;
                // The walk and the making of the script objects share one step, so a document
                // opened or closed between two steps cannot change the list halfway.
                for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
                    documents.push_back(utility::GetCreateCachedDocumentProxy(*it));
                return documents;
            },
            kUIThreadTimeout);
    }

    ScriptObjectPtr GetActiveDocument() override
    {
        return CallScriptObjectFunctionOnUIThread(
            [] { return utility::GetCreateCachedDocumentProxy(app::DocumentManager::Get().GetActiveDocument()); },
            kUIThreadTimeout);
    }

    ScriptObjectPtr OpenDocument(const zvcore::UTF16String& path) override
    {
        return CallScriptObjectFunctionOnUIThread([&path] { return Open(path); }, kUIThreadTimeout);
    }

private:
    /// Opens the file as the editor does (made active), or finds the document that has it open.
    static ScriptObjectPtr Open(const zvcore::UTF16String& path)
    {
        const zvcore::UTF16String missing =
            app::GetLocString("$$$/app/DocumentManager/CantFindFile=Could not find the file.");
        // An empty path is refused before a full path is made from it, with the same text a script
        // can expect for a file that is not there.
        if (path.empty())
            throw zvscripting::ScriptException(zvcore::UTF16to8(missing));
        // A relative path is taken from the current folder.
        const boost::intrusive_ptr<app::AssetSpecifier> specifier(
            new app::AssetSpecifier(zvcore::filesupport::File(path).FullPath()));
        app::DocumentManager& manager = app::DocumentManager::Get();
        app::DocumentManager::FileErrors errors;
        app::DocumentManager::DocumentList opened;
        manager.OpenFiles({specifier}, false, errors, app::AssetCreationParams(), &opened);
        // Errors come before the lookup: one failed entry raises its own text, even if a document
        // could be found.
        for (const auto& [file, error] : errors)
            if (error.HasError())
                throw zvscripting::ScriptException(zvcore::UTF16to8(error.GetErrorText()));
        // Looked up by specifier first, so a file that was open already is found even if the call
        // added nothing to the opened list. The last opened document is the fallback when the
        // lookup finds none.
        app::DocumentManager::DocumentPtr document = manager.FindDocument(specifier);
        if (!document && !opened.empty())
            document = opened.back();
        // With no error and no document the script gets an exception, not a null object.
        if (!document)
            throw zvscripting::ScriptException(zvcore::UTF16to8(
                app::GetLocString("$$$/app/Scripting/NothingOpened=Nothing could be made of the file.")));
        return utility::GetCreateCachedDocumentProxy(document);
    }
};

} // namespace

std::shared_ptr<zvscripting::ApplicationServices> MakeDocumentServices() { return std::make_shared<DocumentServices>(); }

} // namespace hsc::dom
