function listener(e) { console.log(e.type, e.detail, e.target); }
TestSession.addEventListener(TestEvent.EVENT_CHANGED, listener);
TestSession.addEventListener(TestEvent.EVENT_CHANGED, listener);
TestSession.track(0).clip(1).fire('from the clip');
TestSession.fireLater(10, 'later');
