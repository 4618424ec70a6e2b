'use strict';
// Prints the cash-drawer command that the module returns, as hex.
const { Business } = require('..');

const business = new Business();
const kick = business.generateOpenMoneyBoxCommand();
console.log('cash drawer:', kick.toString('hex').replace(/(..)(?!$)/g, '$1 '));
