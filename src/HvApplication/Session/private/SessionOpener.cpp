#include "Session/SessionOpener.h"

#include <utility>

#include "Asset/AssetSpecifier.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Localization/LocString.h"
#include "Multitrack/MultitrackDocument.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"

namespace app::session {

namespace {

SessionOpener::SessionMaker& InstalledMaker()
{
    static SessionOpener::SessionMaker maker;
    return maker;
}

} // namespace

SessionOpener::SessionOpener() = default;
SessionOpener::~SessionOpener() = default;

void SessionOpener::CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                   std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                                   std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                                   const AssetCreationParams& params)
{
    documents.clear();
    SessionOpener opener;
    if (boost::intrusive_ptr<MultitrackDocument> session = opener.DoCreateDocument(specifier, error, fileErrors)) {
        documents.push_back(session);
        return;
    }
    // A file of a session extension may still be media. When it is not, the session's reason is
    // the one the user sees.
    hbe::ExtendedErrorInfo mediaError;
    DocumentUtils::CreateMediaDocuments(std::move(specifier), documents, mediaError, fileErrors, params);
    if (!documents.empty())
        error = mediaError;
}

boost::intrusive_ptr<MultitrackDocument> SessionOpener::DoCreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                                        hbe::ExtendedErrorInfo& error,
                                                                        FileErrors* fileErrors)
{
    if (const SessionMaker& maker = InstalledMaker())
        return maker(std::move(specifier), error, fileErrors);
    error.SetErrorText(GetLocString(
        "$$$/app/SessionOpener/SessionsNotReadable=Multitrack session files cannot be opened by this version."));
    return nullptr;
}

void SessionOpener::SetSessionMaker(SessionMaker maker) { InstalledMaker() = std::move(maker); }

} // namespace app::session
