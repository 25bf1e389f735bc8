// The relay the page's game plays through comes from the page's address: ?relay=HOST:PORT, or
// the page's own host on the relay's WebSocket port. The game's sockets open a WebSocket there;
// a page served over HTTPS may only open wss:// (a proxy in front of the relay ends TLS).
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  var webSocketPort = 1338;
  var asked = new URLSearchParams(location.search).get('relay');
  var relay = asked !== null ? asked : (location.hostname || '127.0.0.1') + ':' + webSocketPort;
  Module['arguments'] = (Module['arguments'] || []).concat(['--relay', relay]);
  Module['websocket'] = { url: location.protocol === 'https:' ? 'wss://' : 'ws://' };
})();
