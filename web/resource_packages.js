// The page starts with what the logo loads (tides-of-valor.data); once the game runs, the
// title's files and then the rest come in the background, one package each
// (tides-of-valor-NAME.data, its file list in tides-of-valor-NAME.json). Each is fetched with
// its progress in the page's status line, its files written into the file system, and the game
// told how many have arrived: the title waits for the first, every other scene for both
// (game/main.cpp). A failed fetch is tried again after a pause.
var Module = typeof Module !== 'undefined' ? Module : {};
Module['postRun'] = (Module['postRun'] || []).concat([function () {
  var packages = ['title', 'rest'];
  var retryMs = 2000;
  function status(text) {
    if (Module['setStatus']) Module['setStatus'](text);
  }
  function fetchOk(name) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
      return response;
    });
  }
  // The package's bytes, read as they come so that the status line can count them.
  function readPackage(response, size, shown) {
    var bytes = new Uint8Array(size), at = 0, reader = response.body.getReader();
    function next() {
      return reader.read().then(function (part) {
        if (part.done) {
          if (at !== size) throw new Error('the package has ' + at + ' bytes, its list says ' + size);
          return bytes;
        }
        if (at + part.value.length > size) throw new Error('the package is larger than its list says');
        bytes.set(part.value, at);
        at += part.value.length;
        status(shown + ': ' + Math.floor(100 * at / size) + '%');
        return next();
      });
    }
    return next();
  }
  function install(list, bytes) {
    list['files'].forEach(function (file) {
      var name = file['filename'];
      FS.mkdirTree(name.substring(0, name.lastIndexOf('/')));
      // The package's buffer is kept, not copied; writing again after a failed try overwrites.
      FS.writeFile(name, bytes.subarray(file['start'], file['end']), { canOwn: true });
    });
  }
  function load(index) {
    if (index === packages.length) {
      status('');
      return;
    }
    var base = 'tides-of-valor-' + packages[index];
    var shown = 'Loading ' + (index + 1) + ' of ' + packages.length;
    fetchOk(base + '.json')
      .then(function (response) { return response.json(); })
      .then(function (list) {
        return fetchOk(base + '.data')
          .then(function (response) { return readPackage(response, list['remote_package_size'], shown); })
          .then(function (bytes) { install(list, bytes); });
      })
      .then(function () {
        Module['_tovResourcePackagesArrived'](index + 1);
        load(index + 1);
      }, function (error) {
        console.warn('resources: ' + error.message + '; trying again');
        status(shown + ' failed; trying again...');
        setTimeout(function () { load(index); }, retryMs);
      });
  }
  load(0);
}]);
