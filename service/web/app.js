// The service's web client: a page per route under "#/", drawn from the
// service's data; meets reported to the application through its "PZNAtive"
// object, and the application's own events answered.
(function () {
  'use strict';
  var wire = window.raveloWire;
  var views = window.raveloViews;
  var el = views.el;
  var bridge = window.PZNAtive || null;
  var client = { route: '', view: '', drawn: '', meetKey: null, meetRole: null, events: [], posted: [] };
  window.raveloWebClient = client;
  var root = document.getElementById('view');
  var generation = 0;

  function post(message) {
    client.posted.push(message.action);
    if (bridge)
      bridge.jsPostMessage_(JSON.stringify(message));
  }

  function text(id, value) {
    document.getElementById(id).textContent = value;
  }

  function show(view) {
    client.view = view;
    text('title', view);
    document.title = view + ' \u2014 Ravelo';
  }

  // What the page shows now; `what` names it for whoever reads the page.
  function draw(node, what) {
    views.clear(root).appendChild(node);
    client.drawn = what;
  }

  function showUser() {
    var user = wire.user;
    text('who', user ? (user.name || user.email || '') : '');
    document.getElementById('signout').hidden = !user;
  }

  function failure(error) {
    return (error && error.message) || 'The service did not answer.';
  }

  // Runs `work` once the page is signed in; until then the page asks for it
  // (and runs `unsigned`, when given, first).
  function signedIn(work, unsigned) {
    var mine = generation;
    wire.session().then(function () {
      showUser();
      if (mine === generation)
        work();
    }, function (error) {
      showUser();
      if (mine !== generation)
        return;
      if (error.code === 401) {
        if (unsigned)
          unsigned();
        draw(views.signInForm(function (email, password, status) {
          wire.signIn(email, password).then(function () {
            showUser();
            route();
          }, function (e) {
            status.textContent = failure(e);
          });
        }), 'signin');
        var field = document.getElementById('signin-email');
        if (field)
          field.focus();
      } else {
        draw(views.message(failure(error), 'error'), 'error');
      }
    });
  }

  function params(query) {
    var out = {};
    (query || '').split('&').forEach(function (pair) {
      if (!pair)
        return;
      var at = pair.indexOf('=');
      var key = decodeURIComponent(at < 0 ? pair : pair.substring(0, at));
      out[key] = at < 0 ? '' : decodeURIComponent(pair.substring(at + 1).replace(/\+/g, ' '));
    });
    return out;
  }

  // ---- Binders and chats ----

  function showBinder(boardId, options) {
    signedIn(function () {
      var mine = generation;
      wire.call('web.board', { board_id: boardId }).then(function (data) {
        if (mine !== generation)
          return;
        options.onComment = function (value, status) {
          wire.call('comment.create', { board_id: boardId, text: value }).then(function () {
            showBinder(boardId, options);
          }, function (e) {
            status.textContent = failure(e);
          });
        };
        draw(views.binder(data, options), 'binder:' + boardId);
        // The header names the binder as the popover does, not by its id.
        var name = views.binderTitle(data.board || {});
        text('title', name);
        document.title = name + ' \u2014 Ravelo';
        var target = document.querySelector('.highlighted');
        if (target)
          target.scrollIntoView({ block: 'center' });
        // Marking it read moves the binder; it is drawn again only when asked.
        wire.call('board.markRead', { board_id: boardId }).catch(function () {});
      }, function (error) {
        if (mine === generation)
          draw(views.message(error.code === 404 ? 'This binder is not one of yours.' : failure(error), 'error'), 'error');
      });
    });
  }

  // The first page is drawn as soon as it is in, the later ones as they come.
  function showTimeline() {
    signedIn(function () {
      var mine = generation;
      var list = views.timelineList();
      var shown = false;
      client.timeline = list;
      wire.snapshotPages(function (boards) {
        if (mine !== generation)
          return false;
        list.add(boards);
        if (!shown)
          draw(list.node, 'timeline');
        shown = true;
      }).then(function (whole) {
        if (whole && mine === generation)
          list.done();
      }, function (error) {
        if (mine !== generation)
          return;
        if (shown)
          list.failed(failure(error));
        else
          draw(views.message(failure(error), 'error'), 'error');
      });
    });
  }

  function withSnapshot(what, render) {
    signedIn(function () {
      var mine = generation;
      wire.snapshot().then(function (snapshot) {
        if (mine === generation)
          draw(render(snapshot), what);
      }, function (error) {
        if (mine === generation)
          draw(views.message(failure(error), 'error'), 'error');
      });
    });
  }

  function showChat(email) {
    withSnapshot('chat', function (snapshot) {
      var chat = (snapshot.boards || []).filter(function (b) {
        var members = b.members || [];
        return !b.is_meet && members.length === 2 && members.some(function (m) { return m.email === email && !m.is_myself; });
      })[0];
      if (chat) {
        setTimeout(function () { showBinder(chat.id, {}); }, 0);
        return views.message('Opening the chat\u2026');
      }
      return views.chatPicker(snapshot, email);
    });
  }

  // ---- Meets ----

  // The meet the page is in, redrawn as the service tells of its roster.
  var meetState = null;

  function stopRoster() {
    meetState = null;
  }

  function showMeet(key, role) {
    client.meetKey = key;
    client.meetRole = role;
  }

  function drawMeet(state) {
    draw(views.meet(state, { onLeave: leave, onEnd: end }), 'meet:' + state.sessionKey + ':' + (state.roster || []).length);
  }

  function followRoster(state) {
    meetState = state;
  }

  // The session ended elsewhere: the page shows what it shows signed out.
  wire.onEvent(function (event) {
    if (event.event === 'session.revoked')
      route();
  });

  wire.onEvent(function (event) {
    var state = meetState;
    if (!state || (event.event !== 'meet.roster_entered' && event.event !== 'meet.roster_left') ||
        event.session_key !== state.sessionKey)
      return;
    wire.call('meet.roster', { session_key: state.sessionKey }).then(function (r) {
      if (meetState !== state)
        return;
      state.roster = r.roster || [];
      drawMeet(state);
    }, function () {});
  });

  // The application hears once that this window is in the meet.
  var toldMeet = null;
  function tellMeet(action, key) {
    if (toldMeet === key)
      return;
    toldMeet = key;
    post({ action: action, session_key: key });
  }

  function inMeet(result, action) {
    var state = { sessionKey: result.session_key, name: result.name, roster: result.roster || [] };
    showMeet(state.sessionKey, result.is_host ? 'host' : 'guest');
    drawMeet(state);
    followRoster(state);
    tellMeet(action, state.sessionKey);
  }

  function meetFailed(error) {
    showMeet(null, null);
    draw(views.message(error.code === 404 ? 'This meet has ended or is not one of yours.' : failure(error), 'error'), 'error');
  }

  function startMeet(email) {
    show('Meet');
    signedIn(function () {
      wire.call('web.meetStart', email ? { email: email } : {}).then(function (r) { inMeet(r, 'start'); }, meetFailed);
    });
  }

  function joinMeet(key) {
    show('Meet');
    signedIn(function () {
      wire.call('web.meetEnter', { session_key: key }).then(function (r) { inMeet(r, 'join'); }, meetFailed);
    }, function () {
      // Without a session the window still shows this meet (the application
      // knows it by its key); the roster is reached once the page is signed in.
      if (key) {
        showMeet(key, 'guest');
        tellMeet('join', key);
      }
    });
  }

  // The application hears of it once the service has been told (or could not be).
  function afterService(op, key, message) {
    stopRoster();
    showMeet(null, null);
    toldMeet = null;
    var tell = function () { post(message); };
    if (!key)
      return tell();
    wire.call(op, { session_key: key }).then(tell, tell);
  }

  function leave() {
    var key = client.meetKey;
    show('Meet left');
    draw(views.message('You left the meet.'), 'meet-left');
    afterService('web.meetLeave', key, { action: 'leave', session_key: key });
  }

  // The host ends the meet; a guest who presses End finds it ended for everyone.
  function end() {
    var key = client.meetKey;
    var host = client.meetRole === 'host';
    show('Meet ended');
    draw(views.message('The meet has ended.'), 'meet-ended');
    afterService(host ? 'web.meetEnd' : 'web.meetLeave', key, { action: host ? 'end' : 'leave_as_ended', session_key: key });
  }

  // ---- Lists the toolbar asks for ----

  function myTodos() {
    show('My To-Dos');
    signedIn(function () {
      var mine = generation;
      wire.snapshot().then(function (snapshot) {
        var binders = (snapshot.boards || []).filter(function (b) { return !b.is_meet; });
        return Promise.all(binders.map(function (b) {
          return wire.call('board.load', { board_id: b.id }).then(function (data) {
            return (data.todos || []).filter(function (t) { return !t.completed && t.assignee_id === wire.user.id; })
              .map(function (t) { return { todo: t, board: b }; });
          }, function () { return []; });
        }));
      }).then(function (lists) {
        if (mine !== generation)
          return;
        var items = [].concat.apply([], lists).map(function (entry) {
          return el('li', {}, [el('a', {
            href: '#/timeline/' + encodeURIComponent(entry.board.id) + '?tab=tab_todo&seq=' + entry.todo.sequence,
            text: entry.todo.name
          }), el('span', { className: 'summary', text: ' ' + entry.board.name })]);
        });
        draw(views.list('my-todos', 'My To-Dos', items, 'Nothing assigned to you.'), 'my-todos');
      }, function (error) {
        if (mine === generation)
          draw(views.message(failure(error), 'error'), 'error');
      });
    });
  }

  function togglePanel(id, title, shownAction, hiddenAction, open) {
    var panel = document.getElementById(id);
    if (!open) {
      if (panel)
        panel.remove();
      post({ action: hiddenAction });
      return;
    }
    if (!panel) {
      panel = views.list(id, title, [], 'Nothing here yet.');
      document.getElementById('panels').appendChild(panel);
    }
    post({ action: shownAction });
  }

  function nativeAction(event) {
    switch (event.detail) {
    case 'jumpMyTodo':
      location.hash = '#/mytodos';
      break;
    case 'showMention':
      togglePanel('mentions', 'Mentions', 'mention_list_shown', 'mention_list_hidden', true);
      break;
    case 'hideMention':
      togglePanel('mentions', 'Mentions', 'mention_list_shown', 'mention_list_hidden', false);
      break;
    case 'showFavorite':
      togglePanel('favorites', 'Favorites', 'favorite_list_shown', 'favorite_list_hidden', true);
      break;
    case 'hideFavorite':
      togglePanel('favorites', 'Favorites', 'favorite_list_shown', 'favorite_list_hidden', false);
      break;
    }
  }

  // ---- Routes: "#/name/arg?query" and "#api.name/arg" both come here ----

  function route() {
    generation++;
    var hash = location.hash.replace(/^#\/?/, '');
    var at = hash.indexOf('?');
    var path = at < 0 ? hash : hash.substring(0, at);
    var query = params(at < 0 ? '' : hash.substring(at + 1));
    var parts = path.split('/').map(function (p) { try { return decodeURIComponent(p); } catch (e) { return p; } });
    client.route = path;
    switch (parts[0]) {
    case 'timeline':
      if (parts[1]) {
        show('Binder ' + parts[1] + (parts[2] ? ' page ' + parts[2] : ''));
        sessionStorage.setItem('appstatus', 'binder:' + parts[1]);
        showBinder(parts[1], {
          pageSequence: parts[2] ? Number(parts[2]) : 0,
          todoSequence: query.tab === 'tab_todo' && query.seq ? Number(query.seq) : 0
        });
      } else {
        show('Timeline');
        showTimeline();
      }
      break;
    case 'api.startMeet':
      startMeet(query.email || '');
      break;
    case 'api.joinMeet':
      joinMeet(parts[1] || '');
      break;
    case 'api.endMeet':
      show('Meet ended');
      draw(views.message('The meet has ended.'), 'meet-ended');
      afterService('web.meetEnd', parts[1], { action: 'end', session_key: parts[1] });
      break;
    case 'api.leaveMeet':
      show('Meet left');
      draw(views.message('You left the meet.'), 'meet-left');
      afterService('web.meetLeave', parts[1], { action: 'leave', session_key: parts[1] });
      break;
    case 'mymeet':
      show('My meet');
      withSnapshot('mymeet', function (snapshot) { return views.meetList(snapshot, 'My Meets'); });
      break;
    case 'mytodos':
      myTodos();
      break;
    case 'api.startChat':
      show('Chat');
      showChat(query.email || '');
      break;
    case 'api.team':
      show('Team ' + (parts[1] || ''));
      withSnapshot('team:' + (parts[1] || ''), function (snapshot) { return views.team(snapshot, parts[1] || ''); });
      break;
    case 'api.calendar':
      show('Calendar');
      withSnapshot('calendar', function (snapshot) { return views.meetList(snapshot, 'Calendar'); });
      break;
    default:
      show('Timeline');
      showTimeline();
    }
    text('appstatus', sessionStorage.getItem('appstatus') || '');
  }

  function record(event) {
    client.events.push(event.type + ':' + event.detail);
    var item = document.createElement('li');
    item.textContent = event.type + ' ' + event.detail;
    document.getElementById('events').appendChild(item);
  }

  client.leave = leave;
  client.end = end;
  document.getElementById('signout').addEventListener('click', function () {
    wire.signOut().then(route);
  });
  document.getElementById('popup').addEventListener('click', function () {
    window.open('/service/popup.html', 'ravelo-popup', 'width=640,height=480');
  });
  document.getElementById('copy').addEventListener('click', function () {
    post({ action: 'request_copy_text', text: location.href });
  });
  document.addEventListener('AgentWindowVisibility', record);
  document.addEventListener('AgentNativeAction', function (event) {
    record(event);
    nativeAction(event);
  });
  window.addEventListener('hashchange', route);
  route();
})();
