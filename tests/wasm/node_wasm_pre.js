// Under node: the wasm file read from beside the JS (this Emscripten would fetch it, and node's
// fetch takes no file paths).
Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
