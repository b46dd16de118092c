var a = [];
while (true) { a.push('x'.repeat(4096) + a.length); }
