// Reads an ADIF file with adif-parser-ts and prints its records as JSON; with
// "--time N" it prints instead the median milliseconds of N parses and the records read.
// The file is Windows-1252 unless ADIF_ENCODING is "utf-8".
'use strict';
const fs = require('fs');
const { AdifParser } = require('adif-parser-ts');

// 0x80-0x9F of Windows-1252; the other bytes are Latin-1. Decoded here, since not every
// Node build carries that code page.
const HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d,
  0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d,
  0x17e, 0x178,
];
function decodeCp1252(bytes) {
  const codes = new Array(bytes.length);
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    codes[i] = b >= 0x80 && b <= 0x9f ? HIGH[b - 0x80] : b;
  }
  let out = '';
  for (let i = 0; i < codes.length; i += 8192) out += String.fromCharCode.apply(null, codes.slice(i, i + 8192));
  return out;
}

const [, , file, mode, runsText] = process.argv;
const bytes = fs.readFileSync(file);
const text = process.env.ADIF_ENCODING === 'utf-8' ? new TextDecoder('utf-8').decode(bytes) : decodeCp1252(bytes);
if (mode === '--time') {
  const runs = Math.max(1, parseInt(runsText || '5', 10));
  const times = [];
  let records = 0;
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    records = AdifParser.parseAdi(text).records.length;
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  console.log(JSON.stringify({ medianMs: times[Math.floor(times.length / 2)], records }));
} else {
  console.log(JSON.stringify(AdifParser.parseAdi(text)));
}
