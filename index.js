'use strict';
// Loads the built add-on and re-exports it: { Business }.
const path = require('path');

module.exports = require(path.join(__dirname, 'build', 'binding', 'business.node'));
