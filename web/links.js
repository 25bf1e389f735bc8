// The links the game opens (the How to play and about pages, the maker's page) go to a new tab
// that gets no handle on this page (noopener). The game asks from its frame, after the click's
// event has returned (the title opens How to play once its menu has cleared, 1.8 s on): the
// browser lets a page open a tab for a while after the player's click or key (its transient
// activation, 5 s in Chromium and Firefox) and blocks it after that. A noopener open answers
// null either way; a tab that opens uses the activation up, which tells. A link the browser
// would not open waits in the status line (#link), where a click of the player's opens it.
// Answers whether the tab opened.
var Module = typeof Module !== 'undefined' ? Module : {};
Module['openLink'] = function (url) {
  var offer = document.getElementById('link');
  var activation = navigator.userActivation;
  var opened;
  if (activation) {
    var allowed = activation.isActive;
    if (allowed) window.open(url, '_blank', 'noopener');
    opened = allowed && !activation.isActive;
  } else {
    // A browser without the activation's API: the tab answers, and loses its opener at once,
    // before its page runs.
    var tab = window.open(url, '_blank');
    if (tab) tab.opener = null;
    opened = tab !== null;
  }
  // The line offers the last link asked for that did not open.
  offer.hidden = opened;
  if (!opened) {
    offer.href = url;
    offer.textContent = 'Open ' + url;
    offer.onclick = function () { offer.hidden = true; };
  }
  return opened;
};
