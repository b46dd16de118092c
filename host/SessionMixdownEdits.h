#pragma once
// The session verbs that mix a session down: to a new waveform document, and one track (or the
// master) rendered once and written to size-bounded WAVE files.

#include "SessionEditSupport.h"

namespace hvhost {

/// mixdown-new all|selection|clips [PATH]: the whole session, its time selection or its selected
/// clips into a new document, waited for; prints its name and duration and, given PATH, writes it
/// there as a float WAV file.
bool MixdownToNewFile(SessionEdit& edit, const Words& words);

/// export-track ROW|master PATH [rate=HZ] [bits=16|24|float]: the clip track or bus of the row, or
/// the master, rendered and written as PATH (and PATH_1, PATH_2... past what one WAVE file
/// holds); prints every file written with its frame count.
bool ExportTrack(SessionEdit& edit, const Words& words);

/// export-stems FOLDER [rate=HZ] [kind=tracks|buses|master] [layouts=mono,stereo,51]
/// [session=FILE.hvsx]: every clip track, every bus or the master (once per layout, suffixed
/// _Mono, _Stereo, _51) rendered and written into FOLDER, named after the track (the master after
/// the session), and, given a session file, a session of the written files; prints every file with
/// its frames, the session file and the chain's status.
bool ExportStems(SessionEdit& edit, const Words& words);
/// export-video-editor FOLDER LAUNCH_PATH tracks|buses|master [layouts=mono,stereo,51] [rate=HZ]
/// [open=1]: the export for the video editor into FOLDER with the session file FOLDER/<name>.hvsx;
/// prints the files and the status; with open=1 the editor (HV_VIDEO_EDITOR) is started on
/// LAUNCH_PATH after success, and a missing or failing editor fails the line with why.
bool ExportForVideoEditor(SessionEdit& edit, const Words& words);
/// export-qenc WORK_FOLDER DESTINATION PRESET ROW|empty...: the rows' tracks (an "empty" word is
/// one silent mono channel) rendered into WORK_FOLDER with a session description, which is handed
/// to the encoder application to make DESTINATION with the preset named PRESET; prints the
/// outcome, or fails with why (without an encoder: the connection error, the work folder removed).
bool ExportWithEncoder(SessionEdit& edit, const Words& words);
/// export-mixdown BASE [masters=mono,stereo,5.1] [tracks=NAME,...] [style=all|selection|clips]: the
/// masters in those layouts and the named tracks mixed down one file at a time and saved as WAV
/// files beside BASE (BASE_Mono.wav, BASE_Vox.wav, or BASE alone for one file); prints each file
/// written, or fails with the save's or the mixdown's reason.
bool ExportMixdown(SessionEdit& edit, const Words& words);
/// The file-name suffix of a master layout of that many channels; null for other counts.
const char16_t* LayoutSuffix(int channels);

} // namespace hvhost
