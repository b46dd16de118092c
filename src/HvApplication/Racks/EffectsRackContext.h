#pragma once
// Which effects rack the user interface edits: the document that owns it, the rack, the pre-render
// state of the track that plays it and a factory of undo state restorers for actions on it. The
// documents set it (a waveform document its own rack, with neither pre-render state nor factory);
// it forgets a document that stops being the active one, so a closed document is not kept alive.
// It also keeps whether sessions edit their tracks' racks or their clips' (the multitrack mode,
// kept in the settings), and posts the rack actions on their document's history between state
// restorers.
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
class Action;
class StateRestorer;
} // namespace zvundo

namespace app {

class Document;
class EffectsRackContextSignal;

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

    /// As the settings held it when the context was made ("EffectsRackModeIsClip" in
    /// Root.Prefs.Multitrack; absent: the tracks' racks), until switched.
    MultitrackMode GetMultitrackMode() const;
    /// A different mode is stored, written to the settings and announced; the same one does
    /// nothing.
    void SetMultitrackMode(MultitrackMode mode);

    /// Makes them the context. When the document, the rack and the pre-render state are the ones
    /// held already, nothing changes (the factory stays too); otherwise all four are replaced (an
    /// empty factory clears it).
    void SetContext(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                    boost::intrusive_ptr<hbe::PreRenderState> preRenderState, StateRestorerFactory factory);

    /// Fired after SetContext replaced the context, and after the multitrack mode changed.
    EffectsRackContextSignal& GetContextChangedSignal();
    EffectsRackContextSignal& GetMultitrackModeChangedSignal();

    /// Posts the action on the context's document (the static form).
    bool PostEffectAction(boost::intrusive_ptr<zvundo::Action> action);
    /// Posts the action on the document's history, performing it, between a before- and an
    /// after-restorer from the context's factory; without a factory, document state maintainers
    /// (the one before restored at once). False, posting nothing, without a document, an action
    /// or a history.
    static bool PostEffectAction(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<zvundo::Action> action);

    /// For tests: the next GetInstance makes a new context, as the next run of the program would.
    static void ResetInstanceForTesting();

private:
    using Holder = std::unique_ptr<EffectsRackContext, void (*)(EffectsRackContext*)>;
    static Holder& TheInstance();

    EffectsRackContext();
    ~EffectsRackContext();

    /// The document manager's active document changed: when the previous one is the context's
    /// document, the context empties. The new one sets its own context when it activates.
    void OnActiveDocumentChanged(boost::intrusive_ptr<Document> active, boost::intrusive_ptr<Document> previous);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
