#pragma once
// Opens multitrack session files as documents.

#include <boost/function.hpp>

#include "Document/DocumentFactory.h"

namespace app {
class MultitrackDocument;
}

namespace app::session {

class SessionOpener {
public:
    using FileErrors = std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>;
    /// What turns a session file into a document in place of the opener's own reading; the tests
    /// of the callers install one.
    using SessionMaker = boost::function<boost::intrusive_ptr<MultitrackDocument>(
        boost::intrusive_ptr<AssetSpecifier> specifier, hbe::ExtendedErrorInfo& error, FileErrors* fileErrors)>;

    SessionOpener();
    ~SessionOpener();
    SessionOpener(const SessionOpener&) = delete;
    SessionOpener& operator=(const SessionOpener&) = delete;

    /// The document factory function of session files: the session's document alone, or, when the
    /// file opens as no session, the documents of it as media (the session's reason stays in
    /// `error` when that yields none either).
    static void CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                               std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                               std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                               const AssetCreationParams& params);

    /// Opens the session file into a multitrack document, which is not added to the document
    /// manager. Session files are not read by this module: without an installed maker the result
    /// is empty and `error` says so.
    boost::intrusive_ptr<MultitrackDocument> DoCreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                              hbe::ExtendedErrorInfo& error, FileErrors* fileErrors);

    /// Replaces the maker every opener uses; an empty one removes it. Main thread.
    static void SetSessionMaker(SessionMaker maker);
};

} // namespace app::session
