'use strict';
// Loads the add-on built for the platform this runs on and re-exports it:
// { Business }. The Windows module is cross-built into build-win/, the
// native one into build/.
const fs = require('fs');
const path = require('path');

const [folder, command] = process.platform === 'win32'
  ? ['build-win', 'scripts/build-windows.sh']
  : ['build', 'scripts/bootstrap.sh'];
const file = path.join(__dirname, folder, 'binding', 'business.node');
if (!fs.existsSync(file)) {
  const error = new Error(`no business.node built for ${process.platform} at ${file}: build it with ${command}`);
  error.code = 'MODULE_NOT_FOUND';
  throw error;
}
module.exports = require(file);
