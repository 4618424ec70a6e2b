'use strict';
// Runs the identity corpus against one build of the module and writes one
// line of JSON per call: node run.js MODULE CORPUS OUT. The same script runs
// in the Linux node and in Windows node.exe; compare.js then compares the two.
const fs = require('node:fs');
const path = require('node:path');

const [modulePath, corpusPath, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: node run.js MODULE CORPUS OUT');
  process.exit(2);
}
const addon = require(path.resolve(modulePath));
const { Business } = addon;
const { calls } = JSON.parse(fs.readFileSync(corpusPath, 'utf8'));

const bytes = (v) => Buffer.from(v, 'base64');
function decode(arg) {
  switch (arg.t) {
    case 's': return arg.v;
    case 'n': return Number(arg.v);
    case 'b': return bytes(arg.v);
    case 'u': return undefined;
    case 'j': return arg.v;
    case 'S': return new String(arg.v); // eslint-disable-line no-new-wrappers
    case 'N': return new Number(arg.v); // eslint-disable-line no-new-wrappers
    case 'big': return BigInt(arg.v);
    case 'sym': return Symbol('corpus');
    case 'f': return () => 1;
    case 'ab': return new Uint8Array(bytes(arg.v)).buffer;
    case 'ta': return new Uint8Array(bytes(arg.v));
    case 'i16': return new Int16Array(new Uint8Array(bytes(arg.v)).buffer);
    case 'dv': return new DataView(new Uint8Array(bytes(arg.v)).buffer);
    default: throw new Error(`unknown argument kind ${arg.t}`);
  }
}

function result(value) {
  if (Buffer.isBuffer(value)) return { k: 'buffer', v: value.toString('base64') };
  if (typeof value === 'string') return { k: 'string', v: value };
  if (typeof value === 'function') return { k: 'function', v: value.name };
  if (Array.isArray(value)) return { k: 'array', v: value.map(result) };
  if (value && typeof value === 'object') {
    return { k: 'object', v: Object.entries(value).map(([key, v]) => [key, result(v)]) };
  }
  return { k: typeof value, v: value === undefined ? null : value };
}

function invoke(call, args) {
  const b = new Business();
  if (call.m === 'call') return Business(...args);
  if (call.m === 'construct') return Object.keys(new Business(...args));
  if (call.m === 'exports') return Object.keys(addon).concat(Object.getOwnPropertyNames(Business.prototype));
  if (call.m.startsWith('foreign:')) return Business.prototype[call.m.slice(8)].call({}, ...args);
  return b[call.m](...args);
}

// One line per call as it is answered, so that a run that crashes names the
// call it stopped at.
const out = fs.openSync(outPath, 'w');
for (const call of calls) {
  let line;
  try {
    line = result(invoke(call, call.a.map(decode)));
  } catch (e) {
    line = { k: 'error', c: e && e.constructor ? e.constructor.name : typeof e, n: e && e.name, m: e && e.message, code: e && e.code };
  }
  fs.writeSync(out, JSON.stringify(line) + '\n');
}
fs.writeSync(out, JSON.stringify({ k: 'end', count: calls.length }) + '\n');
fs.closeSync(out);
