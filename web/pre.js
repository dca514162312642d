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
