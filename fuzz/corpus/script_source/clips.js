// Clip objects handed wrong things: other classes, NaN, huge numbers, objects of closed sessions.
var s = typeof app !== 'undefined' ? app.activeDocument : null;
function each(f) { try { f(); } catch (e) { String(e); } }
var t = s && s.getAudioTrack ? s.getAudioTrack(1) : null;
var clips = t ? t.audioClips : [];
for (var i = 0; i < (clips ? clips.length : 0); ++i) {
    var c = clips[i];
    each(function () { c.link = app; });
    each(function () { c.link = t; });
    each(function () { c.link = null; });
    each(function () { c.setSelected(NaN, 1e30); });
    each(function () { c.setSelected('x', {}); });
    each(function () { c.lockedInTime = 1e30; });
    each(function () { return [c.exists, c.startTime, c.contentInPoint, c.contentOutPoint, c.asset, c.link, c.ancestor]; });
    each(function () { return c.isEqual(c); });
    each(function () { s.close(); return c.startTime; });
}
