'use strict';
// Compares the answers of two builds to the identity corpus, call by call:
// node compare.js CORPUS A B. Every difference is named by its call's index
// and description (the first 50 of them, or IDENTITY_SHOW); any difference,
// or a run that stopped early, fails.
const fs = require('node:fs');

const [corpusPath, aPath, bPath] = process.argv.slice(2);
if (!bPath) {
  console.error('usage: node compare.js CORPUS A B');
  process.exit(2);
}
const { calls } = JSON.parse(fs.readFileSync(corpusPath, 'utf8'));
const read = (file) => fs.readFileSync(file, 'utf8').split('\n').filter(Boolean);
const a = read(aPath), b = read(bPath);
const names = [aPath, bPath];

// Where two answers part: the first differing byte of buffers, the first
// differing character of strings, or the whole answers.
function difference(x, y) {
  const p = JSON.parse(x), q = JSON.parse(y);
  if (p.k === q.k && (p.k === 'buffer' || p.k === 'string')) {
    const s = p.k === 'buffer' ? Buffer.from(p.v, 'base64') : p.v;
    const t = q.k === 'buffer' ? Buffer.from(q.v, 'base64') : q.v;
    let i = 0;
    while (i < s.length && i < t.length && s[i] === t[i]) i++;
    const around = (v) => (p.k === 'buffer' ? v.subarray(i, i + 12).toString('hex') : JSON.stringify(v.slice(i, i + 24)));
    return `${p.k}s of ${s.length} and ${t.length}, first difference at ${i}: ${around(s)} vs ${around(t)}`;
  }
  const short = (v) => (v.length > 200 ? v.slice(0, 200) + '...' : v);
  return `${short(x)} vs ${short(y)}`;
}

let differences = 0;
for (let i = 0; i < calls.length; i++) {
  if (a[i] === b[i]) continue;
  differences++;
  if (differences <= (Number(process.env.IDENTITY_SHOW) || 50)) {
    const why = a[i] === undefined || b[i] === undefined
      ? `no answer from ${names[a[i] === undefined ? 0 : 1]}`
      : difference(a[i], b[i]);
    console.log(`call ${i} (${calls[i].d}): ${why}`);
  }
}
for (const [lines, name] of [[a, aPath], [b, bPath]]) {
  const last = lines[calls.length];
  if (last !== JSON.stringify({ k: 'end', count: calls.length })) {
    console.log(`${name}: the run did not finish (${lines.length} lines for ${calls.length} calls)`);
    differences++;
  }
}
if (differences) {
  console.log(`identity check failed: ${differences} of ${calls.length} calls differ`);
  process.exit(1);
}
console.log(`identity check passed: ${calls.length} calls answered alike`);
