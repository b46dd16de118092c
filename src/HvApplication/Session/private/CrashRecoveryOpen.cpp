/*
 * Gives DocumentManager the functions it needs to recover waves, sessions and CD layouts, so that
 * it can call them without knowing the concrete document classes. Opening a document and applying
 * its recovery data are separate functions for sessions and layouts.
 */
#include "Session/CrashRecoveryOpen.h"

#include "Asset/AssetSpecifier.h"
#include "CD/CDDocument.h"
#include "CD/CDDocumentFactory.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Session/SessionOpener.h"
#include "Wave/WaveDocument.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"

namespace app::session {

// Has to run before documents are recovered, as the manager gets these functions only through the
// call at the end.
void RegisterCrashRecoveryFunctions()
{
    DocumentManager::CrashRecoveryFunctions functions;
    functions.waveConformFlag = &WaveDocument::CheckSerializedDataForConformFlag;
    functions.waveFromSerialized = &WaveDocument::CreateFromSerialized;
    functions.openSession = [](boost::intrusive_ptr<AssetSpecifier> specifier, hbe::ExtendedErrorInfo& error,
                               DocumentManager::FileErrors* fileErrors) -> DocumentManager::DocumentPtr {
        // A new opener for each call: it collects file paths and documents by ID while opening,
        // and those of one session must not reach the next.
        SessionOpener opener;
        return opener.DoCreateDocument(std::move(specifier), error, fileErrors);
    };
    functions.applySessionRecovery = [](const DocumentManager::DocumentPtr& session,
                                        const zvcore::proplist::PropList& list) {
        // The cast gives null for a null document or one of another type, and the recovery data is
        // then ignored.
        if (auto* multitrack = dynamic_cast<MultitrackDocument*>(session.get()))
            multitrack->SerializeInAfterRecoveryFromCrash(list);
    };
    functions.openLayout = [](boost::intrusive_ptr<AssetSpecifier> specifier, hbe::ExtendedErrorInfo& error,
                              DocumentManager::FileErrors* fileErrors) -> DocumentManager::DocumentPtr {
        CDDocumentFactory factory;
        return factory.DoCreateDocument(std::move(specifier), error, fileErrors);
    };
    functions.applyLayoutRecovery = [](const DocumentManager::DocumentPtr& layout, const zvcore::proplist::PropList& list) {
        if (auto* cd = dynamic_cast<CDDocument*>(layout.get()))
            cd->SerializeInAfterRecoveryFromCrash(list);
    };
    DocumentManager::Get().SetCrashRecoveryFunctions(std::move(functions));
}

} // namespace app::session
