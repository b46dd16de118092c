#pragma once
// The script class "QencServer": the encoder application for scripts, over a connection of its
// own. It tells whether the encoder is installed, connects and disconnects (each change of the
// connection's state comes as a "TandrelConnectionEvent" with the connected flag and the encoder's
// name), asks for the encoder's formats (a "QencFormatsEvent" with new "QencFormat" objects) and
// hands a session to the encoder's queue (a "QencAddMultitrackDocumentToQueueEvent"). Every event
// is raised on the server object itself; an answer for an object the script has let go is
// dropped. The object keeps no state of its own: whether it is connected only its connection
// knows. Members run on the scripting thread, answers on the link's.

#include <deque>
#include <mutex>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "Scripting/Encoder/AnsweringScriptObject.h"
#include "hmc/qencsupport/Server.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/SmallBlockAllocator.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace app {
class MultitrackDocument;
}

namespace hbe {
class AudioTrack;
}

namespace hsc::dom {

class QencServerObject : public AnsweringScriptObject {
public:
    QencServerObject();
    ~QencServerObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

private:
    using ConnectionStateFunction = boost::function<void(bool)>;
    using FormatsFunction = boost::function<void(bool, const hmc::qencsupport::FormatList&)>;
    /// In output channel order; a null entry is one unassigned channel.
    using TrackList = zvcore::utility::SmallBlockAllocator::vector<boost::intrusive_ptr<hbe::AudioTrack>>;
    using DocumentPtr = boost::intrusive_ptr<app::MultitrackDocument>;
    using QueueConfigurationFunction =
        boost::function<void(bool, const zvmediatypes::AudioChannelConfiguration&, const DocumentPtr&,
                             const TrackList&, const hmc::qencsupport::Preset::Ptr&, const zvcore::UTF16String&,
                             const zvcore::UTF16String&)>;
    using QueueCompletionFunction = boost::function<void(bool)>;

    bool IsInstalled() const;
    /// Each true; the outcome comes as a connection event.
    bool Connect();
    bool Disconnect();
    /// True; the formats come as an event.
    bool RequestFormats();
    /// The master track of `multitrackDocument`, or the tracks of `trackRouting` one after the
    /// other on the output's channels, to the encoder's queue with `preset`.
    bool AddMultitrackDocumentToQueue(const zvscripting::ScriptObjectPtr& multitrackDocument,
                                      const zvscripting::ScriptObjectPtr& preset,
                                      const zvcore::UTF16String& temporaryFilesDir, const zvcore::UTF16String& outputFile);
    bool AddMultitrackDocumentAndRoutingToQueue(const zvscripting::ScriptObjectPtr& multitrackDocument,
                                                const std::vector<zvscripting::ScriptObjectPtr>& trackRouting,
                                                const zvscripting::ScriptObjectPtr& preset,
                                                const zvcore::UTF16String& temporaryFilesDir,
                                                const zvcore::UTF16String& outputFile);

    /// Holds the run for the state answer of a connect or disconnect about to be asked.
    void AwaitStateAnswer();
    // The queueing (QencServerObjectQueue.cpp). The calls check their arguments on the scripting
    // thread; the preset's channel configuration is then asked for, and its answer hands the count
    // and the export to the main thread, where the session is read and the exporter runs.
    bool AddMultitrackDocumentToQueueInternal(const zvscripting::ScriptObjectPtr& multitrackDocument,
                                              const TrackList& tracks, const zvscripting::ScriptObjectPtr& preset,
                                              const zvcore::UTF16String& temporaryFilesDir,
                                              const zvcore::UTF16String& outputFile);
    /// The preset's answer, on whatever thread it comes: a failure is the error event; otherwise
    /// the export step goes to the main thread with the request's hold on the run.
    void GetAudioChannelConfigurationCallback(bool success, const zvmediatypes::AudioChannelConfiguration& configuration,
                                              const DocumentPtr& document, const TrackList& tracks,
                                              const hmc::qencsupport::Preset::Ptr& preset,
                                              const zvcore::UTF16String& temporaryFilesDir,
                                              const zvcore::UTF16String& outputFile);
    /// Main thread: the channel counts compared, then the exporter started.
    void ExportOnMainThread(const zvmediatypes::AudioChannelConfiguration& configuration, const DocumentPtr& document,
                            const TrackList& tracks, const hmc::qencsupport::Preset::Ptr& preset,
                            const zvcore::UTF16String& temporaryFilesDir, const zvcore::UTF16String& outputFile,
                            const zvscripting::threads::PendingWorkToken& hold);
    void ExportWithQencCompletedCallback(bool success);
    /// Queues the add-to-queue event of `type` carrying `message` on this object.
    void QueueAddToQueueEvent(const std::string& type, const zvcore::UTF16String& message);
    static void OnSetupQueueEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                  const zvcore::UTF16String& message);

    void OnConnectionStatusChanged(bool connected);
    static void OnSetupConnectionEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event, bool connected,
                                       const zvcore::UTF16String& name);
    void GetFormatsCallback(bool success, const hmc::qencsupport::FormatList& formats);
    /// New "QencFormat" objects, in order.
    static void OnSetupFormatsEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                    const hmc::qencsupport::FormatList& formats);

    boost::shared_ptr<ConnectionStateFunction> connectionStateCallback_;
    boost::shared_ptr<FormatsFunction> formatsCallback_;
    boost::shared_ptr<QueueConfigurationFunction> channelConfigurationCallback_;
    boost::shared_ptr<QueueCompletionFunction> queueCompletedCallback_;
    hmc::qencsupport::Server server_;
    /// The holds on the run of the connects and disconnects whose state answers are awaited, the
    /// oldest first; each answer ends one.
    std::mutex awaitedMutex_;
    std::deque<zvscripting::threads::PendingWorkToken> awaitedStates_;
};

} // namespace hsc::dom
