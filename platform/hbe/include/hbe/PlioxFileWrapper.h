#pragma once
// A media file opened by an import handler: its reader, its import settings and the record of how
// the open went (an error, or warnings of an open that succeeded). A new file of an exporting
// handler holds that handler's writer instead.

#include <boost/intrusive_ptr.hpp>

#include "hbe/ExtendedErrorInfo.h"

namespace hbe {

class MediaReader;
class PlioxAudioFileSettings;
class PlioxAudioWriter;

class PlioxFileWrapper {
public:
    PlioxFileWrapper();
    ~PlioxFileWrapper();
    PlioxFileWrapper(const PlioxFileWrapper&);
    PlioxFileWrapper& operator=(const PlioxFileWrapper&);

    const ExtendedErrorInfo& GetErrorInfo() const { return error_; }
    /// Null before a successful open.
    boost::intrusive_ptr<MediaReader> GetMediaReader() const;
    /// False (settings untouched) before a successful open.
    bool GetSettings(boost::intrusive_ptr<PlioxAudioFileSettings>& settings) const;
    /// The writer of a new file (PlioxHost::NewFile); null for an opened one.
    boost::intrusive_ptr<PlioxAudioWriter> GetAudioWriter() const;

    // --- filled by the handler that opens the file
    void SetErrorInfo(const ExtendedErrorInfo& error) { error_ = error; }
    void SetMediaReader(boost::intrusive_ptr<MediaReader> reader);
    void SetSettings(boost::intrusive_ptr<PlioxAudioFileSettings> settings);
    void SetAudioWriter(boost::intrusive_ptr<PlioxAudioWriter> writer);

private:
    ExtendedErrorInfo error_;
    boost::intrusive_ptr<MediaReader> reader_;
    boost::intrusive_ptr<PlioxAudioFileSettings> settings_;
    boost::intrusive_ptr<PlioxAudioWriter> writer_;
};

} // namespace hbe
