/*
 * Opens, creates and exports wave documents through functions that are set from outside, so
 * callers here need not know who does the work. The setters store into one registry shared by the
 * whole process, and each service looks its function up there when called. A service whose
 * function is not set answers null or false. The registry has no lock, so set the functions before
 * other threads use the services.
 */
#include "Multitrack/SessionServices.h"

#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"

namespace app::SessionServices {

namespace {

struct Registry {
    OpenWaveDocumentFunction openWaveDocument;
    NewWaveDocumentFromWaveDocumentFunction newWaveDocumentFromWaveDocument;
    ExportMetadataOnlyFunction exportMetadataOnly;
};

// Built on the first call, so a setter may run even during static initialization in another source
// file.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void SetOpenWaveDocument(OpenWaveDocumentFunction function) { GetRegistry().openWaveDocument = std::move(function); }

void SetNewWaveDocumentFromWaveDocument(NewWaveDocumentFromWaveDocumentFunction function)
{
    GetRegistry().newWaveDocumentFromWaveDocument = std::move(function);
}

void SetExportMetadataOnly(ExportMetadataOnlyFunction function) { GetRegistry().exportMetadataOnly = std::move(function); }

bool ExportMetadataOnly(boost::intrusive_ptr<WaveDocument> document)
{
    const ExportMetadataOnlyFunction& write = GetRegistry().exportMetadataOnly;
    // False means either that no function is set or that the function itself returned false.
    return write && write(std::move(document));
}

boost::intrusive_ptr<WaveDocument> OpenWaveDocument(boost::intrusive_ptr<AssetSpecifier> specifier, bool addToManager)
{
    const OpenWaveDocumentFunction& open = GetRegistry().openWaveDocument;
    return open ? open(std::move(specifier), addToManager) : nullptr;
}

boost::intrusive_ptr<Document> CreateNewWaveDocumentFromWaveDocument(const zvcore::UTF16String& folder,
                                                                    boost::intrusive_ptr<Document> source,
                                                                    const hbe::AudioFormat& format,
                                                                    const zvcore::UTF16String& explicitPath,
                                                                    bool addToManager, bool disableCrashRecovery)
{
    const NewWaveDocumentFromWaveDocumentFunction& create = GetRegistry().newWaveDocumentFromWaveDocument;
    // Null likewise covers an unset function and one that returned null.
    return create ? create(folder, std::move(source), format, explicitPath, addToManager, disableCrashRecovery) : nullptr;
}

} // namespace app::SessionServices
