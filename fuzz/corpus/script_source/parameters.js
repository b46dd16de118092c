var p = new PropertyList();
p.setBool('loop', true); p.setUint32('beats', 8); p.setFloat('weight', 0.5);
TestCounter.keep(p); TestCounter.keep(null);
try { TestCounter.keep(TestSession); } catch (e) { console.log(e.message); }
try { new TestCounter().takeInt(NaN); } catch (e) { console.log(e.message); }
