var t = TestSession.track(0);
console.log(t === TestSession.track(0), TestSession.tracks.length, TestSession.tracks[0] === t, TestSession.tracks[5]);
