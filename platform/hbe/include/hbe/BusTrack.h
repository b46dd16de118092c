#pragma once
// A bus: an audio track that mixes what other tracks send or output to it. The master is the bus
// the session's mix ends in; every sequence has one.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioTrack.h"

namespace hbe {

class BusTrack : public AudioTrack {
public:
    /// A bus in `format`, on no group.
    BusTrack(const AudioFormat& format, const zvcore::UTF16String& name);
    static boost::intrusive_ptr<BusTrack> Create(const AudioFormat& format, const zvcore::UTF16String& name);
    /// A copy of the settings and routing; same id (the group gives a duplicate a new one).
    virtual boost::intrusive_ptr<BusTrack> Clone() const;

protected:
    BusTrack(const BusTrack& other);
    ~BusTrack() override;
};

class MasterTrack : public BusTrack {
public:
    MasterTrack(const AudioFormat& format, const zvcore::UTF16String& name);
    boost::intrusive_ptr<BusTrack> Clone() const override;

private:
    MasterTrack(const MasterTrack& other);
    ~MasterTrack() override;
};

} // namespace hbe
