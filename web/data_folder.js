// The game's data folder (/data, holding data.db) is kept in the browser's IndexedDB: read back
// before the game starts, and written back after every write to a file in it.
var Module = typeof Module !== 'undefined' ? Module : {};
Module['arguments'] = (Module['arguments'] || []).concat(['--data-dir', '/data']);
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('tov-data-folder');
  FS.syncfs(true, function (error) {
    if (error) console.warn('data folder: IndexedDB could not be read: ' + error);
    removeRunDependency('tov-data-folder');
  });

  // One write-back at a time; writes made while one runs are taken by the next.
  var flushing = false, again = false;
  function flush() {
    if (flushing) { again = true; return; }
    flushing = true;
    FS.syncfs(false, function (error) {
      if (error) console.warn('data folder: IndexedDB could not be written: ' + error);
      flushing = false;
      if (again) { again = false; flush(); }
    });
  }
  var pending = false;
  function changed(path) {
    if (!path || path.indexOf('/data/') !== 0 || pending) return;
    // After the call that wrote returns, so a transaction's writes go back together.
    pending = true;
    setTimeout(function () { pending = false; flush(); }, 0);
  }
  var write = FS.write, unlink = FS.unlink, rename = FS.rename;
  FS.write = function (stream) {
    var written = write.apply(this, arguments);
    changed(stream.path);
    return written;
  };
  FS.unlink = function (path) {
    unlink.apply(this, arguments);
    changed(path);
  };
  FS.rename = function (from, to) {
    rename.apply(this, arguments);
    changed(to);
  };
}]);
