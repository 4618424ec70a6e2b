'use strict';
// index.js, the package's entry point: it loads the build of the platform it
// runs on (build-win/ for Windows, build/ elsewhere) and, when that build is
// missing, says which command makes it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');

const root = path.join(__dirname, '..', '..');
const windows = process.platform === 'win32';
const folder = windows ? 'build-win' : 'build';
const otherFolder = windows ? 'build' : 'build-win';
const command = windows ? 'scripts/build-windows.sh' : 'scripts/bootstrap.sh';
const builtHere = path.join(root, folder, 'binding', 'business.node');

// Runs index.js as if it lay in folder dir.
function runIndexIn(dir) {
  const filename = path.join(dir, 'index.js');
  const body = vm.compileFunction(fs.readFileSync(path.join(root, 'index.js'), 'utf8'),
    ['exports', 'require', 'module', '__filename', '__dirname'], { filename });
  const module = { exports: {} };
  body(module.exports, require, module, filename, dir);
  return module.exports;
}

test('the package loads the build of this platform',
  { skip: !fs.existsSync(builtHere) && `nothing built at ${builtHere}` }, () => {
    const loaded = require(root);
    assert.equal(loaded, require(builtHere));
    assert.deepEqual(Object.keys(loaded), ['Business']);
  });

test('without a build of this platform the error names the command that makes it', () => {
  // A folder holding only the other platform's build, then one holding none.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'business-loader-'));
  try {
    fs.mkdirSync(path.join(dir, otherFolder, 'binding'), { recursive: true });
    fs.writeFileSync(path.join(dir, otherFolder, 'binding', 'business.node'), '');
    const missing = path.join(dir, folder, 'binding', 'business.node');
    for (const tree of ['with the other build', 'empty']) {
      if (tree === 'empty') fs.rmSync(path.join(dir, otherFolder), { recursive: true });
      assert.throws(() => runIndexIn(dir), {
        code: 'MODULE_NOT_FOUND',
        message: `no business.node built for ${process.platform} at ${missing}: build it with ${command}`,
      }, tree);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
