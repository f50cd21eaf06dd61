// Reads an ADIF file with adif-parser-ts and prints its records as JSON; with
// "--time N" it prints instead the median milliseconds of N parses and the records read.
// The file is Windows-1252 unless ADIF_ENCODING names another encoding.
'use strict';
const fs = require('fs');
const { AdifParser } = require('adif-parser-ts');

const [, , file, mode, runsText] = process.argv;
const text = new TextDecoder(process.env.ADIF_ENCODING || 'windows-1252').decode(fs.readFileSync(file));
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
