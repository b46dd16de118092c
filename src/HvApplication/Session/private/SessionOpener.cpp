#include "Session/SessionOpener.h"

#include <utility>

#include "Asset/AssetSpecifier.h"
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

// Session files cannot be read yet: `documents` stays empty, which tells the caller that the file
// was not opened, and `error` keeps what the caller prepared.
void SessionOpener::CreateDocument(boost::intrusive_ptr<AssetSpecifier>, std::vector<boost::intrusive_ptr<Document>>&,
                                   hbe::ExtendedErrorInfo&,
                                   std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                                   const AssetCreationParams&)
{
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
