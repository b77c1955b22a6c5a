// Every wasm program that uses cb_nav starts with this (platform/nav/web/CMakeLists.txt): it loads
// the navigation module before our main runs, since the module initialises asynchronously, and
// hands it to the bridge as Module.cbRecast. A page that loads the module itself sets
// Module.cbRecast (or Module.cbRecastUrl, the module's JS) before our script runs.
//   in a page: the module's JS is nav/recast-navigation.wasm.js beside the page (scripts/build-web
//              puts it there), its wasm beside that;
//   under node: CB_RECAST_JS names the module's JS, by default app/web's node_modules copy seen
//              from the working directory (the checkout's root).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (Module['cbRecast']) return;
  addRunDependency('cbRecast');
  // The module is an ES module; this file is a script, whose build tools do not parse import().
  const load = new Function('url', 'return import(url)');
  let url, options = {};
  if (typeof process == 'object' && process.versions && process.versions.node) {
    const path = require('path');
    const file = Module['cbRecastUrl'] || process.env['CB_RECAST_JS'] ||
      path.join(process.cwd(), 'app/web/node_modules/@recast-navigation/wasm/dist/recast-navigation.wasm.js');
    url = require('url').pathToFileURL(file).href;
    // Node's fetch takes no file paths: the module gets its wasm's bytes.
    options = { wasmBinary: require('fs').readFileSync(file.replace(/\.js$/, '.wasm')) };
  } else {
    url = new URL(Module['cbRecastUrl'] || 'nav/recast-navigation.wasm.js', document.baseURI).href;
  }
  // Our main runs inside removeRunDependency: its errors are its own, not a failed load.
  load(url)
    .then(function (m) { return m.default(options); })
    .then(function (recast) {
      Module['cbRecast'] = recast;
      removeRunDependency('cbRecast');
    }, function (e) {
      const message = 'Cellblock: the navigation module did not load (' + url + '): ' + e;
      if (typeof process == 'object' && process.exit) {
        console.error(message);
        process.exit(2);
      }
      if (Module['onAbort']) Module['onAbort'](message);
      throw e;
    });
});
