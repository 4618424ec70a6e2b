'use strict';
// The add-on under test: the one CTest built (BUSINESS_NODE), else the default build.
const path = require('path');

const file = process.env.BUSINESS_NODE
  ? path.resolve(process.env.BUSINESS_NODE)
  : path.join(__dirname, '..', '..', 'build', 'binding', 'business.node');

module.exports = { file, addon: require(file) };
