var c = new TestCounter(); c.invalidate();
try { c.value; } catch (e) { console.log(e.message); }
TestSession.waitGate(0);
throw new Error('boom');
