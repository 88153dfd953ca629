// The page's own connection to the service: requests over /ws, signed in to
// the session of the profile's cookie (the desktop application's, which its
// web windows share; the page's scripts never see it), or else to the one the
// page's own form signs in to, kept in this page's memory only.
(function () {
  'use strict';
  var formSession = null;
  var socket = null;
  var opened = null;
  var signedIn = null;
  var nextId = 1;
  var pending = {};
  var listeners = [];
  var wire = { user: null };

  function failAll(message) {
    Object.keys(pending).forEach(function (id) {
      pending[id].reject({ code: 0, message: message });
    });
    pending = {};
  }

  function open() {
    if (opened)
      return opened;
    opened = new Promise(function (resolve, reject) {
      socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
      socket.onopen = function () { resolve(); };
      socket.onmessage = function (event) {
        var message;
        try { message = JSON.parse(event.data); } catch (e) { return; }
        if (typeof message.re === 'number' && pending[message.re]) {
          var waiter = pending[message.re];
          delete pending[message.re];
          if (message.code === 0)
            waiter.resolve(message.result || {});
          else
            waiter.reject({ code: message.code, message: message.message || '' });
        } else if (typeof message.event === 'string') {
          // Ended by the service, or signed out in the application or another page.
          if (message.event === 'session.revoked') {
            formSession = null;
            signedIn = null;
            wire.user = null;
          }
          listeners.forEach(function (listener) { listener(message); });
        }
      };
      socket.onclose = function () {
        opened = null;
        signedIn = null;
        wire.user = null;
        failAll('The connection to the service was lost.');
        reject({ code: 0, message: 'The service cannot be reached.' });
      };
    });
    return opened;
  }

  function send(op, args) {
    return open().then(function () {
      return new Promise(function (resolve, reject) {
        var id = nextId++;
        pending[id] = { resolve: resolve, reject: reject };
        socket.send(JSON.stringify({ id: id, op: op, args: args || {} }));
      });
    });
  }

  function failed(code, message) {
    return { code: code, message: message };
  }

  // The profile's session, through a ticket only this page's own request gets.
  function sharedSession() {
    return fetch('/service/session', { credentials: 'same-origin', cache: 'no-store' }).then(function (reply) {
      if (reply.status === 401)
        throw failed(401, 'Not signed in.');
      if (!reply.ok)
        throw failed(reply.status, 'The service did not answer.');
      return reply.json();
    }, function () {
      throw failed(0, 'The service cannot be reached.');
    }).then(function (body) {
      return send('web.session', { ticket: String(body.ticket || '') });
    });
  }

  // Signed in on this connection; 401 without a session.
  wire.session = function () {
    if (signedIn)
      return signedIn;
    var attempt = formSession
      ? send('session.resume', { user_id: formSession.user_id, token: formSession.token, app: 'web' })
      : sharedSession();
    signedIn = attempt.then(function (result) {
      wire.user = result.user || null;
      return wire.user;
    }, function (error) {
      signedIn = null;
      if (error.code === 401)
        formSession = null;
      throw error;
    });
    return signedIn;
  };

  wire.signIn = function (email, password) {
    return send('session.login', { email: email, password: password, app: 'web' }).then(function (result) {
      formSession = { user_id: result.user_id, token: result.token };
      wire.user = result.user || null;
      signedIn = Promise.resolve(wire.user);
      return wire.user;
    });
  };

  // Ends the session, the application's too when it is the shared one.
  wire.signOut = function () {
    var done = signedIn ? send('session.logout', {}).catch(function () {}) : Promise.resolve();
    formSession = null;
    signedIn = null;
    wire.user = null;
    return done;
  };

  // An operation that needs the session.
  wire.call = function (op, args) {
    return wire.session().then(function () { return send(op, args); });
  };

  // The user's list, read in pages as the desktop client reads it: no answer
  // is larger than a page, however long the list. `onPage(boards, first)` runs
  // as each page comes (`first` also holds the contacts and teams); when it
  // answers false the reading stops there. Resolves once the last page is in.
  var kSnapshotPage = 500;
  wire.snapshotPages = function (onPage) {
    function page(after) {
      var args = { size: kSnapshotPage };
      if (after)
        args.after = after;
      return wire.call('board.snapshot', args).then(function (result) {
        var next = typeof result.next === 'string' ? result.next : '';
        // Each page starts past the one before; anything else would never end.
        if (next && next <= after)
          return Promise.reject({ code: 500, message: 'The list of binders could not be read.' });
        if (onPage(result.boards || [], after ? null : result) === false)
          return false;
        return next ? page(next) : true;
      });
    }
    return page('');
  };

  // The whole list at once, for the pages that need all of it.
  wire.snapshot = function () {
    var boards = [];
    var first = null;
    return wire.snapshotPages(function (page, head) {
      if (head)
        first = head;
      Array.prototype.push.apply(boards, page);
    }).then(function () {
      return { boards: boards, contacts: first.contacts || [], teams: first.teams || [] };
    });
  };

  wire.onEvent = function (listener) { listeners.push(listener); };

  window.raveloWire = wire;
})();
