#pragma once
// The session objects handed to session-format plug-ins (and used by the core itself): a query
// session reads a session record, an edit session fills one. Every other interface object is
// reached from these. No exception leaves any of them into plug-in code: a failing adder returns
// null, a failing setter changes nothing.

#include <cstdint>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hsdk/InterfacePtr.h"
#include "hses/EditInterfaces.h"
#include "hses/QueryInterfaces.h"
#include "zvcore/UTF16String.h"

namespace app {

namespace session {
struct SessionInfo;
}

/// Progress of a plug-in: (current step, step count, text, may be null); false asks it to stop.
using SessionProgressCallback = boost::function<bool(int, int, const char16_t*)>;
/// The folder for the assets of a session being imported.
using SessionAssetFolderCallback = boost::function<zvcore::UTF16String()>;

/// A query session over `info` holding one reference; empty for a null record. An empty progress
/// callback lets every report go on.
hsdk::InterfacePtr<hses::IQuerySession> CreateQuerySession(boost::intrusive_ptr<session::SessionInfo> info,
                                                           SessionProgressCallback progress);

/// An edit session that writes straight into `info`, holding one reference; empty for a null
/// record. Without an asset-folder callback the asset folder is the empty text.
hsdk::InterfacePtr<hses::IEditSession> CreateEditSession(boost::intrusive_ptr<session::SessionInfo> info,
                                                         SessionProgressCallback progress,
                                                         SessionAssetFolderCallback assetFolder = {});

} // namespace app
