'use strict';
// The whole call through the binding, in a loop: node bench/receipt.bench.js [calls]
// The receipts take turns call by call, so that a busy machine slows them alike.
const { performance } = require('perf_hooks');
const { Business } = require('..');
const { sample, textOnly } = require('./receipts');

const calls = Number(process.argv[2] || 20000);
const business = new Business();
const cases = [
  { name: 'sample receipt (80 mm)', args: [sample.template, sample.data, 80] },
  { name: 'text-only, 30 lines + 20 rows', args: [textOnly.template, textOnly.data, 80] },
  // The floor: the same two texts read and parsed, every item skipped (its
  // "type" renamed), the six bytes of the empty receipt copied out.
  { name: 'floor: same texts, nothing printed', args: [textOnly.template.replace(/"type"/g, '"kind"'), textOnly.data, 80] },
];

for (const c of cases) {
  c.times = new Float64Array(calls);
  for (let i = 0; i < 2000; i++) business.generateEscPosCommands(...c.args);  // warm-up
}
for (let i = 0; i < calls; i++) {
  for (const c of cases) {
    const t0 = performance.now();
    const buf = business.generateEscPosCommands(...c.args);
    c.times[i] = performance.now() - t0;
    c.bytes = buf.length;
  }
}
for (const c of cases) {
  c.times.sort();
  c.median = c.times[calls >> 1] * 1000;
  console.log(`${c.name.padEnd(36)} median ${c.median.toFixed(1).padStart(6)} us  ` +
              `${String(c.bytes).padStart(5)} bytes  ${(c.bytes / c.median).toFixed(1).padStart(5)} MB/s`);
}
console.log(`text-only / floor: ${(cases[1].median / cases[2].median).toFixed(2)}`);
