// What the page offers its tests and tools once the module runs: window.cellblock.state() is the
// game's state (app/web/web_state.h), window.cellblock.position(path) an object's world place
// ([x, y, z], or null when the level has no such object). Both are null until the game runs.
(function () {
  const read = function (pointer) {
    return JSON.parse(UTF8ToString(pointer));
  };
  window.cellblock = {
    state: function () {
      if (!runtimeInitialized) return null;
      return read(_cb_state_json());
    },
    position: function (path) {
      if (!runtimeInitialized) return null;
      return read(ccall('cb_position_json', 'number', ['string'], [path]));
    },
  };
})();
