// One visit of the page for tests/wasm/store_check: a localStorage stand-in kept in a JSON file
// (every setItem writes the file before it returns; with globalThis.cbStorageFull set it throws as
// a browser over its quota does), then the store check's wasm with the phase given.
//   node store_visit.cjs STORAGE.json PHASE     (CB_STORAGE_UNSAVED=1: the file is not written,
//                                              for the measure phase's figures)
const fs = require('fs');
const path = require('path');
const [storageFile, phase] = process.argv.slice(2);
const items = fs.existsSync(storageFile) ? JSON.parse(fs.readFileSync(storageFile, 'utf8')) : {};
const save = () => { if (!process.env.CB_STORAGE_UNSAVED) fs.writeFileSync(storageFile, JSON.stringify(items)); };
globalThis.localStorage = {
  get length() { return Object.keys(items).length; },
  key(i) { return Object.keys(items)[i] ?? null; },
  getItem(k) { return k in items ? items[k] : null; },
  setItem(k, v) {
    if (globalThis.cbStorageFull) throw new Error('QuotaExceededError');
    items[k] = String(v);
    save();
  },
  removeItem(k) { delete items[k]; save(); },
};
const wasm = path.join(process.cwd(), 'build/web/tests/wasm/store_check');
process.argv = [process.argv[0], wasm + '.js', phase];
require(wasm + '.js');
