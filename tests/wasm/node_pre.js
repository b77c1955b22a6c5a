// Under node: loads the navigation module (its path in CB_RECAST_JS, default: app/web's
// node_modules beside this checkout) before our main runs, as the page does in the browser.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  addRunDependency('cbRecast');
  const path = require('path');
  const file = process.env['CB_RECAST_JS'] ||
    path.join(process.cwd(), 'app/web/node_modules/@recast-navigation/wasm/dist/recast-navigation.wasm.js');
  // The module is an ES module; this file is a script, whose build tools do not parse import().
  const load = new Function('url', 'return import(url)');
  load(require('url').pathToFileURL(file).href)
    .then(function (m) {
      return m.default({ wasmBinary: require('fs').readFileSync(file.replace(/\.js$/, '.wasm')) });
    })
    .then(function (recast) {
      Module['cbRecast'] = recast;
      removeRunDependency('cbRecast');
    })
    .catch(function (e) {
      console.error('cellblock: the navigation module did not load: ' + e);
      process.exit(2);
    });
});
