// The session object's clip edits handed wrong things: other classes, the session itself, NaN,
// negative and huge positions, clips of the selection removed twice, a closed session.
var s = typeof app !== 'undefined' ? app.activeDocument : null;
function each(f) { try { f(); } catch (e) { String(e); } }
if (s && s.insertAsClip) {
    var docs = app.documents;
    for (var i = 0; i < docs.length; ++i) {
        var d = docs[i];
        each(function () { s.insertAsClip(d, -1, 0); });
        each(function () { s.insertAsClip(d, 2147483648, 1); });
        each(function () { s.insertAsClip(d, NaN, Infinity); });
        each(function () { s.insertAsClip(d, 0, 1); });
    }
    each(function () { s.insertAsClip(s); });
    each(function () { s.insertAsClip(app); });
    each(function () { s.insertAsClip(s.getAudioTrack(1)); });
    each(function () { s.removeClip(s.getAudioTrack(1)); });
    each(function () { s.removeClip(null); });
    var sel = s.audioClipSelection;
    for (var j = 0; j < (sel && sel.length ? sel.length : 0); ++j) {
        var c = sel[j];
        each(function () { s.removeClip(c); });
        each(function () { s.removeClip(c); });
        each(function () { s.moveClip(c, -5, 1e9); });
        each(function () { s.trimClip(c, NaN, -1); });
    }
    each(function () { return [s.numAudioTracks, s.videoClip, s.getAudioTrack(-1), s.getAudioTrack(1e12)]; });
    each(function () { s.close(); return s.insertAsClip(docs[0]); });
}
