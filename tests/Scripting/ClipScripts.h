#pragma once
// The clip scripts that the binding tests run over objects they hand in and the hvhost tests run
// over a session's clip collections: clips.js lists clips, stretch.js stretches one clip and
// routes another's channels.

namespace cliptest {

/// clips.js: listClips(clips) prints one line per clip of `clips` (an array or a collection): its
/// id, start, end, name and lock.
inline const char* const kClipsScript = R"(function listClips(clips) {
    for (var i = 0; i < clips.length; ++i) {
        var c = clips[i];
        console.log(c.id, c.startTime, c.endTime, c.name, c.lockedInTime);
    }
}
)";

/// stretch.js, after a line naming two audio clips c and r (r stereo): c stretched to twice its
/// length, r's channels swapped; prints c's ratio, r's routing and c's length, then the newest
/// history entry.
inline const char* const kStretchScript = R"(c.stretchParameters.mode = c.stretchParameters.MODE_REALTIME;
c.stretchParameters.ratio = 2.0;
r.sourceChannelRouting = [1, 0];
console.log(c.stretchParameters.ratio, r.sourceChannelRouting.join(','), c.endTime - c.startTime);
var levels = app.activeDocument.undoStack.getLevelDescriptions();
console.log(levels[levels.length - 1]);
)";

} // namespace cliptest
