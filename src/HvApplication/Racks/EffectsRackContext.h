#pragma once
// Which effects rack the user interface edits: the document that owns it, the rack, the pre-render
// state of the track that plays it and a factory of undo state restorers for actions on it. The
// documents set it (a waveform document its own rack, with neither pre-render state nor factory);
// it forgets a document that stops being the active one, so a closed document is not kept alive.
//
// One per process, main thread only.

#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

namespace hbe {
class AudioHvCompRack;
class PreRenderState;
} // namespace hbe
namespace zvundo {
class StateRestorer;
}

namespace app {

class Document;

class EffectsRackContext : private boost::noncopyable {
public:
    using StateRestorerFactory = boost::function<boost::intrusive_ptr<zvundo::StateRestorer>()>;

    /// Whose racks a multitrack session shows: its tracks' or its clips'.
    enum MultitrackMode : int { kMultitrackMode_Track = 0, kMultitrackMode_Clip = 1 };

    /// Made on first use; lives until the module unloads.
    static EffectsRackContext& GetInstance();

    /// Each may be empty.
    boost::intrusive_ptr<Document> GetDocument() const;
    boost::intrusive_ptr<hbe::AudioHvCompRack> GetRack() const;
    boost::intrusive_ptr<hbe::PreRenderState> GetPreRenderState() const;
    /// A new restorer from the factory; empty without one.
    boost::intrusive_ptr<zvundo::StateRestorer> GetStateRestorer() const;

    /// The tracks' racks until the mode is switched.
    MultitrackMode GetMultitrackMode() const;

    /// Makes them the context. When the document, the rack and the pre-render state are the ones
    /// held already, nothing changes (the factory stays too); otherwise all four are replaced (an
    /// empty factory clears it).
    void SetContext(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                    boost::intrusive_ptr<hbe::PreRenderState> preRenderState, StateRestorerFactory factory);

private:
    EffectsRackContext();
    ~EffectsRackContext();

    /// The document manager's active document changed: when the previous one is the context's
    /// document, the context empties. The new one sets its own context when it activates.
    void OnActiveDocumentChanged(boost::intrusive_ptr<Document> active, boost::intrusive_ptr<Document> previous);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
