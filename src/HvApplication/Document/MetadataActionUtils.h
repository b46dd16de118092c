#pragma once
// The one rule that decides whether a direct marker edit (a script adding a marker, say) enters a
// document's history or is applied at once. Main thread.

#include <boost/intrusive_ptr.hpp>

namespace zvundo {
class Action;
}

namespace app {

class Document;

namespace MetadataActionUtils {

/// With the preference "AddDirectMarkerChangesToHistory" on (the default), posts the action on the
/// document's history with one state maintainer as its before- and after-restorer. With it off,
/// or when the document has no history any more (it is being closed), performs the action at once
/// and marks the document's metadata dirty. Nothing for a null action or document.
void PostMarkerAction(boost::intrusive_ptr<zvundo::Action> action, boost::intrusive_ptr<Document> document);

} // namespace MetadataActionUtils

} // namespace app
