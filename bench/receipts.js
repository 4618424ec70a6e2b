'use strict';
// The receipts that both benchmarks render: the bundled sample, and a
// text-only receipt of 30 lines around a table of 20 rows.
const fs = require('fs');
const path = require('path');

const read = (...parts) => fs.readFileSync(path.join(__dirname, ...parts), 'utf8');

module.exports = {
  sample: { template: read('..', 'examples', 'receipt-template.json'), data: read('..', 'examples', 'receipt-data.json') },
  textOnly: { template: read('text-receipt-template.json'), data: read('text-receipt-data.json') },
};
