var c = new TestCounter();
c.value = 21;
console.log(c.value, c.twice, c.add(1.5, 2), c.echo('h\u00e9'), c.LIMIT);
