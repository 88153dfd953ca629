// Drawing the web client's pages. Everything that users or the service wrote
// goes in as text (textContent, attribute values): never as markup.
(function () {
  'use strict';

  function el(tag, attributes, children) {
    var node = document.createElement(tag);
    Object.keys(attributes || {}).forEach(function (name) {
      var value = attributes[name];
      if (value === null || value === undefined || value === false)
        return;
      if (name === 'text')
        node.textContent = String(value);
      else if (name === 'className')
        node.className = value;
      else if (name.indexOf('on') === 0 && typeof value === 'function')
        node.addEventListener(name.substring(2), value);
      else
        node.setAttribute(name, value === true ? '' : String(value));
    });
    (children || []).forEach(function (child) {
      if (child)
        node.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
    });
    return node;
  }

  function clear(node) {
    while (node.firstChild)
      node.removeChild(node.firstChild);
    return node;
  }

  function when(ms) {
    if (!ms)
      return '';
    return new Date(ms).toLocaleString([], { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
  }

  function seconds(total) {
    total = Math.round(total || 0);
    var m = Math.floor(total / 60), s = total % 60;
    return m + ':' + (s < 10 ? '0' : '') + s;
  }

  function binderLink(board) {
    return '#/timeline/' + encodeURIComponent(board.id);
  }

  // A binder's title as the popover gives it: a binder by its name, a chat
  // after its other members (up to four first names), unless a group chat
  // was given a name of its own.
  function binderTitle(board) {
    var name = board.name || '';
    var members = board.members || [];
    if (!board.is_private && name)
      return name;
    if (members.length > 2 && name && ['Conversation', 'Chat', 'New Chat'].indexOf(name) < 0)
      return name;
    var text = members.filter(function (m) { return m && !m.is_myself; }).slice(0, 4).map(function (m) {
      return m.first_name || m.email || '';
    }).join(', ');
    if (!text && members.length && members[0])
      text = members[0].name || members[0].email || '';
    else if (!text)
      text = 'Unknown';
    return text.trim();
  }

  function memberName(member) {
    return member.name || [member.first_name, member.last_name].filter(Boolean).join(' ') || member.email || '';
  }

  function feedSummary(feed) {
    var who = feed.actor_name || '';
    switch (feed.type) {
    case 100: return who + ' created the binder';
    case 101: return who + ' renamed the binder to ' + (feed.board_name || '');
    case 102: return who + ': ' + ((feed.board_comment && feed.board_comment.text) || '');
    case 200:
    case 201: return who + ' added ' + (feed.file_name || (feed.page && feed.page.name) || 'a page');
    default:
      if (feed.type >= 600 && feed.type < 700)
        return who + ' changed the to-do ' + ((feed.todo && feed.todo.name) || '');
      return who;
    }
  }

  // ---- Views ----

  function message(text, className) {
    return el('p', { className: className || 'message', text: text });
  }

  function signInForm(onSubmit, error) {
    var email = el('input', { type: 'email', name: 'email', id: 'signin-email', autocomplete: 'username', required: true });
    var password = el('input', { type: 'password', name: 'password', id: 'signin-password', autocomplete: 'current-password', required: true });
    var status = el('p', { className: 'error', id: 'signin-error', role: 'alert', text: error || '' });
    var form = el('form', { id: 'signin', className: 'card', 'aria-label': 'Sign in' }, [
      el('h2', { text: 'Sign in to see this page' }),
      el('label', { 'for': 'signin-email', text: 'Email' }), email,
      el('label', { 'for': 'signin-password', text: 'Password' }), password,
      el('button', { type: 'submit', id: 'signin-submit', text: 'Sign In' }),
      status
    ]);
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      status.textContent = '';
      onSubmit(email.value, password.value, status);
    });
    return form;
  }

  // The timeline, filled page by page as the list comes: each binder kept as
  // the little its row shows, newest first, and only the rows up to where the
  // user has scrolled drawn (more as the end comes into view), so a long list
  // costs the page no more than its rows' text.
  var kRowsAtOnce = 100;

  function timelineEntry(board) {
    return {
      id: board.id,
      title: binderTitle(board),
      unread: board.unread || 0,
      summary: board.last_feed ? feedSummary(board.last_feed) : '',
      time: board.last_feed_time || 0
    };
  }

  function newerFirst(a, b) {
    return b.time - a.time;
  }

  // `entries` and `more` both newest first: one list, in order.
  function merged(entries, more) {
    var out = new Array(entries.length + more.length);
    var i = 0, j = 0, k = 0;
    while (i < entries.length && j < more.length)
      out[k++] = newerFirst(entries[i], more[j]) <= 0 ? entries[i++] : more[j++];
    while (i < entries.length)
      out[k++] = entries[i++];
    while (j < more.length)
      out[k++] = more[j++];
    return out;
  }

  function timelineRow(entry) {
    return el('li', { className: 'binder-row' }, [
      el('a', { href: binderLink(entry), className: 'binder-name', text: entry.title }),
      entry.unread ? el('span', { className: 'badge', text: String(entry.unread) }) : null,
      el('span', { className: 'summary', text: entry.summary }),
      el('time', { text: when(entry.time) })
    ]);
  }

  function timelineList() {
    var entries = [];
    var shown = kRowsAtOnce;
    var loading = true;
    var list = el('ul', { className: 'list' });
    var empty = message('No binders yet.');
    var status = el('p', { id: 'timeline-loading', className: 'message', role: 'status', text: 'Loading binders\u2026' });
    var end = el('div', { className: 'list-end' });
    var node = el('section', { id: 'timeline' }, [el('h2', { text: 'Timeline' }), list, empty, status, end]);

    // Drawn at once, so that what a page brought is there when it says so.
    function render() {
      var count = Math.min(shown, entries.length);
      var rows = list.children;
      // Rows are drawn again only where the list changed under them.
      for (var i = 0; i < count; ++i) {
        var row = rows[i];
        if (row && row.entry === entries[i])
          continue;
        var fresh = timelineRow(entries[i]);
        fresh.entry = entries[i];
        if (row)
          list.replaceChild(fresh, row);
        else
          list.appendChild(fresh);
      }
      while (list.children.length > count)
        list.removeChild(list.lastChild);
      empty.hidden = loading || entries.length > 0;
      list.hidden = entries.length === 0;
      // Asked again after each drawing: an end still in view draws the next rows.
      if (watcher) {
        watcher.unobserve(end);
        if (shown < entries.length)
          watcher.observe(end);
      }
    }

    // The end of the drawn rows in view: the next rows are drawn.
    var watcher = typeof IntersectionObserver === 'function' ? new IntersectionObserver(function (seen) {
      if (seen.some(function (e) { return e.isIntersecting; }) && shown < entries.length) {
        shown += kRowsAtOnce;
        render();
      }
    }) : null;

    render();
    return {
      node: node,
      add: function (boards) {
        var more = boards.filter(function (b) { return !b.is_meet; }).map(timelineEntry);
        more.sort(newerFirst);
        entries = merged(entries, more);
        render();
      },
      done: function () {
        loading = false;
        status.hidden = true;
        render();
      },
      failed: function (text) {
        loading = false;
        status.className = 'error';
        status.setAttribute('role', 'alert');
        status.textContent = 'Not every binder could be loaded: ' + text;
        render();
      },
      count: function () { return entries.length; },
      loading: function () { return loading; }
    };
  }

  function pageContent(page) {
    if (page.is_group)
      return el('span', { className: 'group', text: page.name });
    var name = page.original_name || page.name;
    if (!page.link)
      return el('span', { text: name + ' (not available)' });
    if (page.type === 10)
      return el('img', { src: page.link, alt: name, className: 'picture' });
    if (page.type === 30 || page.type === 70)
      return el('video', { src: page.link, controls: true, preload: 'metadata', className: 'movie', title: name });
    if (page.type === 40)
      return el('audio', { src: page.link, controls: true, preload: 'metadata', title: name });
    return el('a', { href: page.download_link, className: 'attachment', download: name, text: name });
  }

  function pageCard(page, highlighted) {
    return el('figure', { className: 'page' + (highlighted ? ' highlighted' : ''), id: 'page-' + page.sequence, 'data-sequence': page.sequence }, [
      pageContent(page),
      el('figcaption', {}, [
        el('span', { className: 'page-name', text: page.original_name || page.name }),
        page.media_length ? el('span', { className: 'length', text: ' ' + seconds(page.media_length) }) : null,
        page.comment ? el('span', { className: 'page-comment', text: ' \u2014 ' + page.comment }) : null
      ])
    ]);
  }

  function feedItem(feed, pagesBySequence) {
    var page = feed.page && pagesBySequence[feed.page.sequence];
    return el('li', { className: 'feed feed-' + feed.type, 'data-sequence': feed.sequence }, [
      el('span', { className: 'actor', text: feed.actor_name || '' }),
      el('time', { text: when(feed.timestamp) }),
      feed.type === 102
        ? el('p', { className: 'comment', text: (feed.board_comment && feed.board_comment.text) || '' })
        : el('p', { className: 'summary', text: feedSummary(feed) }),
      page ? pageCard(page, false) : null,
      feed.page_comment ? el('p', { className: 'comment', text: feed.page_comment.text || '' }) : null
    ]);
  }

  // The binder: feed with its pages, comment form, files, to-dos, members.
  function binder(data, options) {
    var board = data.board || {};
    var pages = data.pages || [];
    var pagesBySequence = {};
    pages.forEach(function (p) { pagesBySequence[p.sequence] = p; });
    var files = pages.filter(function (p) { return !p.is_group && p.download_link && [10, 30, 40, 70].indexOf(p.type) < 0; });
    var media = pages.filter(function (p) { return !p.is_group && [10, 30, 40, 70].indexOf(p.type) >= 0; });
    var text = el('textarea', { id: 'comment-text', name: 'comment', rows: 3, 'aria-label': 'Comment', required: true });
    var commentStatus = el('p', { className: 'error', id: 'comment-error', role: 'alert' });
    var form = el('form', { id: 'comment-form', 'aria-label': 'Add a comment' }, [
      text, el('button', { type: 'submit', id: 'comment-submit', text: 'Post' }), commentStatus
    ]);
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      if (text.value.trim())
        options.onComment(text.value, commentStatus);
    });
    var todos = data.todos || [];
    return el('section', { id: 'binder', 'data-board': board.id }, [
      el('h2', { id: 'binder-name', text: binderTitle(board) }),
      el('div', { className: 'columns' }, [
        el('div', { className: 'main-column' }, [
          el('h3', { text: 'Feed' }),
          el('ol', { id: 'feed', className: 'list' }, (data.feeds || []).map(function (f) { return feedItem(f, pagesBySequence); })),
          form
        ]),
        el('aside', { className: 'side-column' }, [
          el('h3', { text: 'Pages' }),
          media.length ? el('div', { id: 'pages' }, media.map(function (p) { return pageCard(p, p.sequence === options.pageSequence); }))
                       : message('No pages.'),
          el('h3', { text: 'Files' }),
          files.length ? el('ul', { id: 'files', className: 'list' }, files.map(function (p) {
            return el('li', { className: p.sequence === options.pageSequence ? 'highlighted' : '' }, [pageContent(p)]);
          })) : message('No files.'),
          el('h3', { text: 'To-Dos' }),
          todos.length ? el('ul', { id: 'todos', className: 'list' }, todos.map(function (t) {
            return el('li', { id: 'todo-' + t.sequence, className: 'todo' + (t.completed ? ' completed' : '') + (t.sequence === options.todoSequence ? ' highlighted' : '') }, [
              el('input', { type: 'checkbox', checked: !!t.completed, disabled: true, 'aria-label': 'Completed' }),
              el('span', { text: t.name })
            ]);
          })) : message('No to-dos.'),
          el('h3', { text: 'Members' }),
          el('ul', { id: 'members', className: 'list' }, (board.members || []).map(function (m) {
            return el('li', { className: 'member' }, [el('span', { text: memberName(m) }), m.is_myself ? el('span', { className: 'me', text: ' (you)' }) : null]);
          }))
        ])
      ])
    ]);
  }

  function meet(state, options) {
    var roster = state.roster || [];
    return el('section', { id: 'meet-page' }, [
      el('h2', { id: 'meet-name', text: state.name || 'Meet' }),
      el('p', { className: 'meet-key', text: 'Meet ID ' + (state.sessionKey || '') }),
      el('h3', { text: 'In this meet' }),
      el('ul', { id: 'roster', className: 'list' }, roster.map(function (r) {
        return el('li', { className: 'roster-entry', 'data-user': r.user_id, text: r.name || r.email || r.user_id });
      })),
      el('div', { className: 'buttons' }, [
        el('button', { type: 'button', id: 'meet-leave', text: 'Leave', onclick: options.onLeave }),
        el('button', { type: 'button', id: 'meet-end', text: 'End', onclick: options.onEnd })
      ])
    ]);
  }

  function meetList(snapshot, title) {
    var meets = (snapshot.boards || []).filter(function (b) { return b.is_meet; });
    meets.sort(function (a, b) { return (a.scheduled_start || a.start_time || 0) - (b.scheduled_start || b.start_time || 0); });
    return el('section', { id: 'meets' }, [
      el('h2', { text: title }),
      meets.length ? el('ul', { className: 'list' }, meets.map(function (m) {
        return el('li', { className: 'meet-row' }, [
          el('span', { className: 'meet-name', text: m.name }),
          el('time', { text: when(m.scheduled_start || m.start_time) }),
          m.meet_started ? el('a', { href: '#/api.joinMeet/' + encodeURIComponent(m.session_key), text: 'Join' }) : el('span', { text: 'Scheduled' })
        ]);
      })) : message('No meets.')
    ]);
  }

  function team(snapshot, teamId) {
    var found = (snapshot.teams || []).filter(function (t) { return t.id === teamId; })[0];
    if (!found)
      return message('This team is not one of yours.');
    return el('section', { id: 'team' }, [
      el('h2', { id: 'team-name', text: found.name }),
      el('p', { text: found.members_count + (found.members_count === 1 ? ' member' : ' members') })
    ]);
  }

  function chatPicker(snapshot, email) {
    var contact = (snapshot.contacts || []).filter(function (c) { return c.email === email; })[0];
    return el('section', { id: 'chat' }, [
      el('h2', { text: contact ? 'Chat with ' + contact.name : 'Chat' }),
      message(contact ? 'No conversation with ' + contact.name + ' yet.' : 'This person is not one of your contacts.')
    ]);
  }

  function list(id, title, items, emptyText) {
    return el('section', { id: id, className: 'card' }, [
      el('h3', { text: title }),
      items.length ? el('ul', { className: 'list' }, items) : message(emptyText)
    ]);
  }

  window.raveloViews = {
    el: el, clear: clear, when: when, message: message, signInForm: signInForm, timelineList: timelineList, binder: binder,
    meet: meet, meetList: meetList, team: team, chatPicker: chatPicker, list: list, binderLink: binderLink,
    binderTitle: binderTitle
  };
})();
