// Runs before the game's main(): the preference folder on IndexedDB, read in before main() opens
// the store, and the copy back after each committed write (called from the preference store).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/prefs');
  FS.mount(IDBFS, {}, '/prefs');
  addRunDependency('prefs');
  FS.syncfs(true, function (err) {
    if (err) console.warn('shardrun: preferences could not be read back: ' + err);
    removeRunDependency('prefs');
  });
});

(function () {
  var busy = false, again = false;
  Module.srSyncPrefs = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('shardrun: preferences not saved to IndexedDB: ' + err);
      if (again) { again = false; Module.srSyncPrefs(); }
      else if (Module.srPrefsSaved) Module.srPrefsSaved();
    });
  };
  Module.srPrefsPending = function () { return busy || again; };
})();

// The data the menu does not need (the courses' scenes, music, sounds and pictures) comes as
// one file after the menu's first frame, so that frame waits for none of it: its files are
// written into the file system in one go, and a course asked for before then waits, its
// loading cover up, until they are (web_main.cpp). A page opened straight into a scene
// (?scene=...) fetches it before the game starts instead.
(function () {
  var state = 'idle', tries = 0;
  function unpack(buffer) {
    var view = new DataView(buffer);
    var headLength = view.getUint32(0, true);
    var index = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, headLength)));
    var at = 4 + headLength;
    index.forEach(function (entry) {
      var path = entry[0], size = entry[1];
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, new Uint8Array(buffer, at, size), { canOwn: true });
      at += size;
    });
    if (at !== buffer.byteLength) throw new Error('the index names ' + at + ' bytes of ' + buffer.byteLength);
  }
  function fetchLater(done) {
    var url = Module.locateFile ? Module.locateFile('shardrun-later.data', '') : 'shardrun-later.data';
    var xhr = new XMLHttpRequest();
    xhr.open('GET', url);
    xhr.responseType = 'arraybuffer';
    xhr.onprogress = function (e) {
      if (Module.srLaterProgress) Module.srLaterProgress(e.loaded, e.lengthComputable ? e.total : Module.srLaterBytes || 0);
    };
    xhr.onload = function () {
      if (xhr.status !== 200 && xhr.status !== 0) { xhr.onerror(); return; }
      try {
        unpack(xhr.response);
      } catch (err) {
        done('the courses\' data ' + url + ' is damaged (' + err.message + ')');
        return;
      }
      done(null);
    };
    xhr.onerror = function () {
      // A dropped connection is tried again a few times before the player is told.
      if (++tries < 4) setTimeout(function () { fetchLater(done); }, 1000 * tries);
      else done('the courses\' data ' + url + ' could not be downloaded');
    };
    xhr.send();
  }
  function arrived(error) {
    state = error ? 'failed' : 'here';
    if (!error) return;
    console.error('shardrun: ' + error);
    if (Module.srLaterFailed) Module.srLaterFailed('The game could not load its courses: ' + error + '. Reload the page to try again.');
  }
  // The data is here, or will not come: a scene still missing then is not waited for.
  Module.srLaterSettled = function () { return state === 'here' || state === 'failed'; };
  // After the menu's first frame (web_main.cpp calls it then).
  Module.srFetchLater = function () {
    if (state !== 'idle') return;
    state = 'loading';
    fetchLater(arrived);
  };
  Module.preRun.push(function () {
    if ((Module.arguments || []).indexOf('--scene') < 0) return;
    state = 'loading';
    addRunDependency('later data');
    fetchLater(function (error) {
      arrived(error);
      removeRunDependency('later data');
    });
  });
})();
