'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { file, addon } = require('./addon');

const { Business } = addon;
const METHODS = [
  'generateEscPosCommands',
  'generateWifiCommands',
  'generateOpenMoneyBoxCommand',
  'GetDeviceList',
  'DisConnect',
  'PrintRaw',
];

test('exports the class Business and nothing else', () => {
  assert.deepEqual(Object.keys(addon), ['Business']);
  assert.equal(typeof Business, 'function');
  assert.equal(Business.name, 'Business');
});

test('the prototype carries the six methods in order, read-only and hidden', () => {
  const own = Object.getOwnPropertyNames(Business.prototype).filter((n) => n !== 'constructor');
  assert.deepEqual(own, METHODS);
  for (const name of METHODS) {
    const d = Object.getOwnPropertyDescriptor(Business.prototype, name);
    assert.equal(typeof d.value, 'function', name);
    assert.equal(d.enumerable, false, name);
    assert.equal(d.writable, false, name);
    assert.equal(d.configurable, false, name);
  }
  assert.deepEqual(Object.keys(new Business()), []);
});

test('calling the class without new is a TypeError', () => {
  assert.throws(() => Business(), {
    name: 'TypeError',
    message: "Class constructors cannot be invoked without 'new'",
  });
});

test('construction ignores its arguments', () => {
  for (const args of [[], [1], ['x'], [{ a: 1 }], [null, undefined, 3, 'y', [], () => {}]]) {
    const b = new Business(...args);
    assert.ok(b instanceof Business);
  }
});

test('generateOpenMoneyBoxCommand returns the drawer pulse ESC p 0 60 120', () => {
  const b = new Business();
  for (const args of [[], [1, 'a', {}], [null]]) {
    const buf = b.generateOpenMoneyBoxCommand(...args);
    assert.ok(Buffer.isBuffer(buf));
    assert.equal(buf.toString('hex'), '1b70003c78');
  }
});

test('two drawer commands are distinct Buffers with equal contents', () => {
  const b = new Business();
  const one = b.generateOpenMoneyBoxCommand();
  const two = new Business().generateOpenMoneyBoxCommand();
  assert.notEqual(one, two);
  assert.notEqual(one.buffer, two.buffer);
  one[0] = 0;
  assert.equal(two.toString('hex'), '1b70003c78');
  assert.equal(b.generateOpenMoneyBoxCommand().toString('hex'), '1b70003c78');
});

test('a method called on a foreign this raises an Error', () => {
  const kick = Business.prototype.generateOpenMoneyBoxCommand;
  for (const self of [{}, null, undefined, 42, Object.create(Business.prototype)]) {
    assert.throws(() => kick.call(self), Error);
  }
});

test('the module loads and works in a worker thread too', async () => {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const { Business } = require(workerData);
    parentPort.postMessage(new Business().generateOpenMoneyBoxCommand().toString('hex'));
  `;
  for (let round = 0; round < 2; round++) {
    const worker = new Worker(source, { eval: true, workerData: file });
    const message = await new Promise((resolve, reject) => {
      worker.once('message', resolve);
      worker.once('error', reject);
    });
    assert.equal(message, '1b70003c78');
    await new Promise((resolve) => worker.once('exit', resolve));
  }
  // The main thread's class still works after the workers are gone.
  assert.equal(new Business().generateOpenMoneyBoxCommand().toString('hex'), '1b70003c78');
});

// Each order in a fresh process, since what counts is which environment
// loads the module first: "worker" loads it in a worker thread that then
// ends, "main" in the main thread, "workers" in two workers at once.
const LOAD_ORDER = `
  const { Worker } = require('node:worker_threads');
  const [file, ...order] = process.argv.slice(1);
  const kick = (b) => new b.Business().generateOpenMoneyBoxCommand().toString('hex');
  const source = \`
    const { parentPort, workerData } = require('node:worker_threads');
    parentPort.postMessage(new (require(workerData).Business)().generateOpenMoneyBoxCommand().toString('hex'));
  \`;
  function inWorker() {
    const worker = new Worker(source, { eval: true, workerData: file });
    return new Promise((resolve, reject) => {
      let answer;
      worker.once('message', (m) => (answer = m));
      worker.once('error', reject);
      worker.once('exit', () => resolve(answer));
    });
  }
  (async () => {
    const answers = [];
    for (const step of order) {
      if (step === 'main') answers.push(kick(require(file)));
      if (step === 'worker') answers.push(await inWorker());
      if (step === 'workers') answers.push(...(await Promise.all([inWorker(), inWorker()])));
    }
    console.log(answers.join(' '));
  })().catch((e) => {
    console.log(e.message);
    process.exitCode = 1;
  });
`;

test('every load order works, also after the first environment has ended', () => {
  const orders = [
    ['worker', 'main'],
    ['worker', 'worker'],
    ['worker', 'worker', 'main'],
    ['workers', 'main'],
    ['main', 'worker', 'worker'],
    ['worker', 'main', 'worker'],
  ];
  for (const order of orders) {
    const run = spawnSync(process.execPath, ['-e', LOAD_ORDER, file, ...order], { encoding: 'utf8' });
    const answers = order.flatMap((step) => (step === 'workers' ? ['1b70003c78', '1b70003c78'] : ['1b70003c78']));
    assert.equal(run.stdout.trim(), answers.join(' '), `${order.join(' -> ')}: ${run.stderr}`);
    assert.equal(run.status, 0, order.join(' -> '));
  }
});
