// The service's own small web client: routes under "#/", meets reported to
// the application through its "PZNAtive" object, and the two events the
// application sends back.
(function () {
  'use strict';
  var bridge = window.PZNAtive || null;
  var client = { route: '', view: '', meetKey: null, meetRole: null, events: [], posted: [] };
  window.raveloWebClient = client;

  function post(message) {
    client.posted.push(message.action);
    if (bridge)
      bridge.jsPostMessage_(JSON.stringify(message));
  }

  function text(id, value) {
    document.getElementById(id).textContent = value;
  }

  function showMeet(key, role) {
    client.meetKey = key;
    client.meetRole = role;
    document.getElementById('meet').hidden = !key;
    text('meet-key', key || '');
  }

  function newMeetKey() {
    return String(Math.floor(100000000 + Math.random() * 899999999));
  }

  function show(view) {
    client.view = view;
    text('view', view);
  }

  // "#/name/arg?query" and "#api.name/arg" both come here.
  function route() {
    var hash = location.hash.replace(/^#\/?/, '');
    var path = hash.split('?')[0];
    var parts = path.split('/').map(function (p) { return decodeURIComponent(p); });
    client.route = path;
    switch (parts[0]) {
    case 'timeline':
      if (parts[1]) {
        show('Binder ' + parts[1] + (parts[2] ? ' page ' + parts[2] : ''));
        sessionStorage.setItem('appstatus', 'binder:' + parts[1]);
      } else {
        show('Timeline');
      }
      break;
    case 'api.startMeet':
      var key = newMeetKey();
      show('Meet');
      showMeet(key, 'host');
      post({ action: 'start', session_key: key });
      break;
    case 'api.joinMeet':
      show('Meet');
      showMeet(parts[1], 'guest');
      post({ action: 'join', session_key: parts[1] });
      break;
    case 'api.endMeet':
      showMeet(null, null);
      show('Meet ended');
      post({ action: 'end', session_key: parts[1] });
      break;
    case 'api.leaveMeet':
      showMeet(null, null);
      show('Meet left');
      post({ action: 'leave', session_key: parts[1] });
      break;
    case 'mymeet':
      show('My meet');
      break;
    case 'api.startChat':
      show('Chat');
      break;
    case 'api.team':
      show('Team ' + (parts[1] || ''));
      break;
    case 'api.calendar':
      show('Calendar');
      break;
    default:
      show('Timeline');
    }
    text('appstatus', sessionStorage.getItem('appstatus') || '');
  }

  function leave() {
    var key = client.meetKey;
    showMeet(null, null);
    show('Meet left');
    post({ action: 'leave', session_key: key });
  }

  // The host ends the meet; a guest who presses End finds it ended for everyone.
  function end() {
    var key = client.meetKey;
    var action = client.meetRole === 'host' ? 'end' : 'leave_as_ended';
    showMeet(null, null);
    show('Meet ended');
    post({ action: action, session_key: key });
  }

  function record(event) {
    client.events.push(event.type + ':' + event.detail);
    var item = document.createElement('li');
    item.textContent = event.type + ' ' + event.detail;
    document.getElementById('events').appendChild(item);
  }

  client.leave = leave;
  client.end = end;
  document.getElementById('leave').addEventListener('click', leave);
  document.getElementById('end').addEventListener('click', end);
  document.getElementById('popup').addEventListener('click', function () {
    window.open('/service/popup.html', 'ravelo-popup', 'width=640,height=480');
  });
  document.getElementById('copy').addEventListener('click', function () {
    post({ action: 'request_copy_text', text: location.href });
  });
  document.addEventListener('AgentWindowVisibility', record);
  document.addEventListener('AgentNativeAction', record);
  window.addEventListener('hashchange', route);
  route();
})();
