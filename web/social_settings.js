// The social network's settings in the browser. Its public ones are the site's: social.json
// beside the page ({"appId", "apiBase", "dialogBase"}, written by web/build-site.sh), never the
// page's address, which anyone may hand a player. The player's access token arrives in the
// page's fragment (#access_token=...), as the network's browser login returns it: it is taken
// out of the address at once, so it stays out of the history, and reaches the game through its
// environment, as on the desktop, where the settings above are read too.
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  var fragment = new URLSearchParams(location.hash.slice(1));
  var token = fragment.get('access_token');
  if (token !== null) {
    fragment.delete('access_token');
    var rest = fragment.toString();
    history.replaceState(history.state, '', location.pathname + location.search + (rest ? '#' + rest : ''));
  }
  var names = { appId: 'TOV_FB_APP_ID', apiBase: 'TOV_FB_API_BASE', dialogBase: 'TOV_FB_DIALOG_BASE' };
  Module['preRun'] = (Module['preRun'] || []).concat([function () {
    if (token) ENV['TOV_FB_ACCESS_TOKEN'] = token;
    token = null;
    addRunDependency('tov-social-settings');
    fetch('social.json', { cache: 'no-cache', credentials: 'same-origin' }).then(function (response) {
      return response.ok ? response.json() : {};
    }).then(function (settings) {
      Object.keys(names).forEach(function (key) {
        if (typeof settings[key] === 'string' && settings[key] !== '') ENV[names[key]] = settings[key];
      });
    }).catch(function (error) {
      console.warn('social.json could not be read, the social network keeps its defaults: ' + error);
    }).then(function () {
      removeRunDependency('tov-social-settings');
    });
  }]);
  // The game has read its settings once main has started; the token goes from the environment
  // then, as the desktop game's does.
  Module['postRun'] = (Module['postRun'] || []).concat([function () {
    delete ENV['TOV_FB_ACCESS_TOKEN'];
  }]);
})();
