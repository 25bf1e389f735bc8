// The browser's side of the Graph API transport (social/graph_fetch.cpp): each call's form is
// gathered by its id, sent with fetch, and its answer kept until the game takes it.
mergeInto(LibraryManager.library, {
  $tovGraphCalls: {},

  $tovGraphCall__deps: ['$tovGraphCalls'],
  $tovGraphCall: function (id) {
    return tovGraphCalls[id] || (tovGraphCalls[id] = { form: null, answer: null, controller: null });
  },

  tovGraphFormText__deps: ['$tovGraphCall'],
  tovGraphFormText: function (id, name, value, length) {
    var call = tovGraphCall(id);
    call.form = call.form || new FormData();
    call.form.append(UTF8ToString(name), new TextDecoder().decode(HEAPU8.slice(value, value + length)));
  },

  tovGraphFormFile__deps: ['$tovGraphCall'],
  tovGraphFormFile: function (id, name, bytes, length, filename, contentType) {
    var call = tovGraphCall(id);
    call.form = call.form || new FormData();
    var file = new Blob([HEAPU8.slice(bytes, bytes + length)], { type: UTF8ToString(contentType) });
    call.form.append(UTF8ToString(name), file, UTF8ToString(filename));
  },

  // Answers through tovGraphFetchDone(id, status, length, failed): the body (at most maxBytes of
  // it), or what went wrong; a call abandoned meanwhile answers nothing.
  tovGraphFetch__deps: ['$tovGraphCall', '$tovGraphCalls'],
  tovGraphFetch: function (id, url, method, authorization, timeoutMs, maxBytes) {
    var call = tovGraphCall(id);
    var controller = new AbortController();
    var timedOut = false;
    var timer = setTimeout(function () { timedOut = true; controller.abort(); }, timeoutMs);
    call.controller = controller;
    function finish(status, answer, failed) {
      clearTimeout(timer);
      if (tovGraphCalls[id] !== call) return;
      call.answer = answer;
      call.form = null;
      Module['_tovGraphFetchDone'](id, status, answer.length, failed ? 1 : 0);
    }
    // A runaway body is cut, not buffered whole.
    function readBody(response) {
      var answer = new Uint8Array(maxBytes);
      var kept = 0;
      var reader = response.body ? response.body.getReader() : null;
      function more() {
        if (!reader) return finish(response.status, answer.subarray(0, 0), false);
        return reader.read().then(function (chunk) {
          if (!chunk.done) {
            var take = Math.min(chunk.value.length, maxBytes - kept);
            answer.set(chunk.value.subarray(0, take), kept);
            kept += take;
          }
          if (chunk.done || kept >= maxBytes) {
            if (!chunk.done) reader.cancel();
            return finish(response.status, answer.subarray(0, kept), false);
          }
          return more();
        });
      }
      return more();
    }
    // The page's cookies and address stay at home: the call carries only its token. A redirect
    // is not followed, so the token goes nowhere it was not sent.
    fetch(UTF8ToString(url), {
      method: UTF8ToString(method),
      headers: { Authorization: UTF8ToString(authorization) },
      body: call.form || undefined,
      signal: controller.signal,
      credentials: 'omit',
      cache: 'no-store',
      referrerPolicy: 'no-referrer',
      redirect: 'error',
    }).then(readBody).catch(function (error) {
      var said = timedOut ? 'the request timed out'
                          : 'the request failed: ' + ((error && error.message) || error);
      finish(0, new TextEncoder().encode(said), true);
    });
  },

  tovGraphTakeAnswer__deps: ['$tovGraphCalls'],
  tovGraphTakeAnswer: function (id, into, length) {
    var call = tovGraphCalls[id];
    if (call && call.answer) HEAPU8.set(call.answer.subarray(0, length), into);
    delete tovGraphCalls[id];
  },

  tovGraphAbandon__deps: ['$tovGraphCalls'],
  tovGraphAbandon: function (id) {
    var call = tovGraphCalls[id];
    delete tovGraphCalls[id];
    if (call && call.controller) call.controller.abort();
  },
});
