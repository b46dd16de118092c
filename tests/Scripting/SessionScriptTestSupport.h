#pragma once
// A fixture for the track and clip script classes: the document fixture's open WAV file beside a
// session in the document manager with two clip tracks (a clip on the first), a bus and the
// master, and the module's script classes and caches up.

#include <string>

#include "DocumentScriptTestSupport.h"
#include "SessionTestSupport.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackSequence.h"

namespace sessionscripts {

using namespace documentscripts;
using zvcore::utility::Guid;

class SessionScripts : public DocumentScripts {
protected:
    void SetUp() override
    {
        DocumentScripts::SetUp();
        session_ = NewListedSession(u"S.hvsx");
        first_ = sessiontest::AddTrack(session_);
        second_ = sessiontest::AddTrack(session_);
        bus_ = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
        ASSERT_TRUE(Sequence()->InsertBusTrack(bus_, 1000, false));
        clip_ = sessiontest::AddClip(session_, first_, 0, 1000);
        id_ = session_->GetUniqueDocID();
    }
    void TearDown() override
    {
        clip_.reset();
        bus_.reset();
        first_.reset();
        second_.reset();
        session_.reset();
        DocumentScripts::TearDown();
    }

    /// A new session, listed by the document manager (so the caches follow it).
    sessiontest::SessionPtr NewListedSession(const std::u16string& name)
    {
        sessiontest::SessionPtr session = sessiontest::NewSession(0, name);
        manager.AddDocuments({session});
        return session;
    }

    boost::intrusive_ptr<hbe::MultitrackSequence> Sequence() const { return session_->GetMultitrackSequence(); }
    boost::intrusive_ptr<hbe::AudioTrackGroup> Group() const { return Sequence()->GetAudioTrackGroup(); }
    boost::intrusive_ptr<hbe::MasterTrack> Master() const { return Group()->GetMasterTrack(); }

    /// Takes the clip track or bus out of the session, as an edit does.
    void RemoveTrack(const boost::intrusive_ptr<hbe::Track>& track) const
    {
        int index = 0;
        for (auto it = Group()->TrackBegin(); it != Group()->TrackEnd(); ++it, ++index)
            if (*it == track) {
                ASSERT_TRUE(Sequence()->RemoveAudioTrack(index));
                return;
            }
        FAIL() << "no such track";
    }

    /// The track's cached "AudioTrack" object.
    ScriptObjectPtr Track(const boost::intrusive_ptr<hbe::Track>& track) const
    {
        return hsc::dom::GetCreateCachedAudioTrack(id_, track->GetID());
    }

    sessiontest::SessionPtr session_;
    sessiontest::TrackPtr first_;
    sessiontest::TrackPtr second_;
    boost::intrusive_ptr<hbe::BusTrack> bus_;
    sessiontest::ClipPtr clip_;
    Guid id_;
};

} // namespace sessionscripts
