'use strict';
// Renders the bundled sample receipt (with its barcode, QR code and the shop's
// logo closing it) to ESC/POS bytes and writes them to a file
// (build/receipt.bin unless given), then prints it in the YLY markup of Wi-Fi
// printers: node examples/receipt.js [out.bin] [58 or 80]
const fs = require('fs');
const path = require('path');
const { Business } = require('..');

const out = process.argv[2] || path.join(__dirname, '..', 'build', 'receipt.bin');
const paperWidth = Number(process.argv[3] || 80);
const template = fs.readFileSync(path.join(__dirname, 'receipt-template.json'), 'utf8');
const data = fs.readFileSync(path.join(__dirname, 'receipt-data.json'), 'utf8');
const logo = fs.readFileSync(path.join(__dirname, 'logo.png'));

const business = new Business();
const bytes = business.generateEscPosCommands(template, data, paperWidth, logo);
fs.writeFileSync(out, bytes);

const preview = bytes.subarray(0, 48).toString('hex').replace(/(..)(?!$)/g, '$1 ');
console.log(`${out}: ${bytes.length} bytes of ESC/POS for ${paperWidth} mm paper`);
console.log(`first bytes: ${preview} ...`);

const markup = business.generateWifiCommands(template, data, paperWidth, 0);
console.log(`\nYLY markup (${Buffer.byteLength(markup)} bytes):\n${markup}`);
