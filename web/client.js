// The browser view: connects to the host, draws what it sends and sends
// back, in order, what the user does. The page changes no form state
// itself: a typed key is sent, and the edit shows the text the host sends
// back. Only presentation stays here (which menu is open).

import { render } from './dom.js';
import { keyAction } from './keys.js';
import { Model } from './model.js';
import { BORDER, CAPTION_HEIGHT, MENU_HEIGHT, drawDesktop, focusTarget, kindOf, mainMenuOf, menuItemsOf } from './view.js';
import { bool, captionParts, text } from './values.js';

const TAKEN_OVER = 4000;
const ZOOM_KEY = 'corvane.zoom';
const ZOOM_STEPS = [0.8, 0.9, 1, 1.1, 1.25, 1.4, 1.6, 1.8, 2];

// The zoom kept in the browser's storage (1 when none or not a step).
function storedZoom() {
  try {
    const z = Number(window.localStorage.getItem(ZOOM_KEY));
    return ZOOM_STEPS.includes(z) ? z : 1;
  } catch {
    return 1;
  }
}

export class Client {
  constructor(container, banner, location) {
    this.container = container;
    this.banner = banner;
    this.model = new Model();
    // dropOpen: the drop-down tool button whose menu is open; itemEdit: the
    // list view item being renamed {id, index, text}.
    this.viewState = { menuOpen: 0, menuHot: 0, comboOpen: 0, dropOpen: 0, itemEdit: null, width: 0, height: 0, restore: {} };
    this.pageUrl = `${location.protocol}//${location.host}${location.pathname.replace(/[^/]*$/, '')}`;
    this.zoom = 1;
    this.setZoom(storedZoom());
    this.drag = null;
    this.hoverId = 0;
    this.socketUrl = `ws://${location.host}${location.pathname.replace(/[^/]*$/, '')}ws`;
    this.socket = null;
    this.retry = 0;
    this.focusing = false;
    this.drawPending = false;
    this.listen();
  }

  // --- connection ---

  connect() {
    const socket = new WebSocket(this.socketUrl);
    this.socket = socket;
    socket.onopen = () => {
      this.retry = 0;
      this.showBanner('');
      this.sendScreenSize();
      this.hoverId = 0;
    };
    socket.onmessage = (ev) => this.receive(ev.data);
    socket.onclose = (ev) => {
      if (this.socket !== socket) return;
      this.socket = null;
      if (ev.code === TAKEN_OVER) {
        this.showBanner('此画面已在另一个浏览器窗口中打开。 This view was opened in another window.');
        return;
      }
      this.showBanner('与主机的连接已中断，正在重新连接… Connection to the host lost; reconnecting…');
      const delay = Math.min(5000, 500 * 2 ** this.retry++);
      setTimeout(() => this.reconnect(), delay);
    };
  }

  // Tries again unless the host answers that it no longer knows this
  // page's address: a host started afresh has a new address, and its
  // login is reached only through that one. The forms of the earlier
  // start are dropped then.
  async reconnect() {
    let gone = false;
    try {
      const answer = await fetch(this.pageUrl, { cache: 'no-store' });
      gone = answer.status === 404;
    } catch {
      // The host is not there (yet): try the socket again.
    }
    if (!gone) {
      this.connect();
      return;
    }
    this.model.reset();
    this.viewState.menuOpen = 0;
    this.viewState.comboOpen = 0;
    this.scheduleDraw();
    this.showBanner('主机已重新启动，此地址已失效：请打开主机给出的新地址重新登录。 ' +
      'The host was restarted and this address is no longer valid: open the address it gives and log in again.');
  }

  // The whole client is drawn larger or smaller (CSS zoom, so text stays
  // crisp); the host lays its forms out for the page's size in its own
  // pixels, the page's size divided by the zoom.
  setZoom(zoom) {
    this.zoom = zoom;
    this.container.style.zoom = zoom === 1 ? '' : String(zoom);
    try {
      if (zoom === 1) window.localStorage.removeItem(ZOOM_KEY);
      else window.localStorage.setItem(ZOOM_KEY, String(zoom));
    } catch {
      // storage refused: the zoom lasts for this page only
    }
    this.viewState.width = Math.floor(window.innerWidth / zoom);
    this.viewState.height = Math.floor(window.innerHeight / zoom);
    this.sendScreenSize();
    this.scheduleDraw();
  }

  sendScreenSize() {
    this.send({ t: 'hello', width: Math.max(1, this.viewState.width), height: Math.max(1, this.viewState.height) });
  }

  // Ctrl+Alt with +, - or 0: the page's own zoom, not a key for the form.
  zoomKey(ev) {
    if (!ev.ctrlKey || !ev.altKey || ev.shiftKey) return false;
    const i = ZOOM_STEPS.indexOf(this.zoom);
    let next;
    if (ev.key === '=' || ev.key === '+') next = ZOOM_STEPS[Math.min(ZOOM_STEPS.length - 1, i + 1)];
    else if (ev.key === '-') next = ZOOM_STEPS[Math.max(0, i - 1)];
    else if (ev.key === '0') next = 1;
    else return false;
    ev.preventDefault();
    if (next !== this.zoom) this.setZoom(next);
    return true;
  }

  // A point of the page relative to an element's corner, in the host's
  // pixels.
  pointIn(el, ev) {
    const r = el.getBoundingClientRect();
    return { x: Math.round((ev.clientX - r.left) / this.zoom), y: Math.round((ev.clientY - r.top) / this.zoom) };
  }

  send(message) {
    // Input while disconnected is dropped: the host would not know of it.
    if (this.socket && this.socket.readyState === WebSocket.OPEN) this.socket.send(JSON.stringify(message));
  }

  showBanner(text) {
    this.banner.textContent = text;
    this.banner.hidden = !text;
  }

  receive(data) {
    let msg;
    try {
      msg = JSON.parse(data);
    } catch {
      return;
    }
    if (msg.type === 'beep') {
      // The system's beep, as a short flash of the active form.
      document.body.classList.add('beep');
      setTimeout(() => document.body.classList.remove('beep'), 150);
      return;
    }
    if (msg.type === 'open') {
      this.open(msg);
      return;
    }
    if (msg.type === 'reset') {
      this.viewState.menuOpen = 0;
      this.viewState.comboOpen = 0;
      this.viewState.restore = {};
    }
    this.model.apply(msg);
    if (this.viewState.menuOpen && !this.model.find(this.viewState.menuOpen)) this.viewState.menuOpen = 0;
    if (this.viewState.comboOpen && !this.model.find(this.viewState.comboOpen)) this.viewState.comboOpen = 0;
    this.scheduleDraw();
  }

  // A document or web address the host hands over: PDF, pictures and web
  // pages in a new tab, a PDF to print in a hidden frame that opens the
  // print dialog, anything else as a download. A document's address
  // serves it once. When the browser blocks the new tab (no click of the
  // user shortly before), a notice offers the link to click instead.
  open(msg) {
    const url = typeof msg.url === 'string' ? msg.url : '';
    if (!/^(\/[0-9a-f]+\/file\/[0-9a-f]+$|https?:\/\/)/i.test(url)) return;
    if (msg.view === 'print') {
      // Loaded out of sight; its print dialog opens once it is there.
      const frame = document.createElement('iframe');
      frame.className = 'print-frame';
      frame.setAttribute('aria-hidden', 'true');
      frame.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;border:0;opacity:0';
      frame.addEventListener('load', () => {
        frame.contentWindow.focus();
        frame.contentWindow.print();
      });
      frame.src = url;
      document.querySelectorAll('iframe.print-frame').forEach((old) => old.remove());
      document.body.appendChild(frame);
      return;
    }
    if (msg.view === 'download') {
      const a = document.createElement('a');
      a.href = url;
      a.download = msg.name || '';
      document.body.appendChild(a);
      a.click();
      a.remove();
      return;
    }
    const tab = window.open(url, '_blank');
    if (tab) tab.opener = null;
    else this.offerLink(url, msg.name || url);
  }

  offerLink(url, name) {
    const notice = document.createElement('div');
    notice.className = 'notice';
    const link = document.createElement('a');
    link.href = url;
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    link.textContent = `打开 Open ${name}`;
    const close = document.createElement('span');
    close.className = 'close';
    close.textContent = '×';
    link.addEventListener('click', () => notice.remove());
    close.addEventListener('click', () => notice.remove());
    notice.append(link, close);
    document.body.appendChild(notice);
  }

  scheduleDraw() {
    if (this.drawPending) return;
    this.drawPending = true;
    queueMicrotask(() => {
      this.drawPending = false;
      this.draw();
    });
  }

  draw() {
    render(this.container, drawDesktop(this.model, this.viewState));
    this.placeComboList();
    document.body.dataset.modal = String(this.model.screen.modal);
    const editor = this.viewState.itemEdit && this.container.querySelector('[data-item-edit]');
    if (editor) {
      // The renamed item's editor has the browser's focus while it is open.
      if (document.activeElement !== editor) {
        editor.focus({ preventScroll: true });
        if (!this.viewState.itemEdit.selected) editor.select();
        this.viewState.itemEdit.selected = true;
      }
      return;
    }
    if (this.viewState.itemEdit) this.viewState.itemEdit = null;  // the item went
    this.syncFocus();
  }

  // Starts renaming item index of the list view id in place.
  editItem(id, index) {
    const found = this.model.find(id);
    if (!found || found.node.props.ReadOnly === true || found.node.props.Enabled === false) return;
    const caption = found.node.props[`Items_${index}.Caption`];
    this.viewState.itemEdit = { id, index, text: String(caption?.text ?? caption ?? ''), selected: false };
    this.scheduleDraw();
  }

  // Ends the rename: the text goes to the host (commit), or the caption stays.
  endItemEdit(commit) {
    const edit = this.viewState.itemEdit;
    if (!edit) return;
    this.viewState.itemEdit = null;
    if (commit) this.send({ t: 'itemtext', id: edit.id, index: edit.index, text: edit.text });
    this.scheduleDraw();
  }

  // An open drop-down list that would be cut by the bottom of its window
  // opens upwards when there is more room above, and keeps its current item
  // in view.
  placeComboList() {
    const list = this.viewState.comboOpen && this.container.querySelector('.combo-list');
    if (!list) return;
    const client = list.closest('.client');
    const box = list.parentElement.getBoundingClientRect();
    const room = client ? client.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
    const below = room.bottom - box.bottom;
    const above = box.top - room.top;
    list.classList.toggle('up', list.offsetHeight * this.zoom > below && above > below);
    const on = list.querySelector('.citem.on');
    if (on) on.scrollIntoView({ block: 'nearest' });
  }

  // The element of the host's focused control gets the browser's focus.
  syncFocus() {
    const id = focusTarget(this.model);
    const el = id ? this.container.querySelector(`[data-id="${id}"]`) : null;
    if (!el || document.activeElement === el) return;
    this.focusing = true;
    try {
      el.focus({ preventScroll: true });
      if ((el.tagName === 'INPUT' || el.tagName === 'TEXTAREA') && typeof el.value === 'string') {
        el.setSelectionRange(el.value.length, el.value.length);
      }
    } finally {
      this.focusing = false;
    }
  }

  // --- input ---

  elementNode(el) {
    const target = el && el.closest ? el.closest('[data-id]') : null;
    if (!target) return null;
    const id = Number(target.dataset.id);
    const found = this.model.find(id);
    return found ? { id, el: target, ...found } : null;
  }

  // The column and row of a string grid's cell under the element, or null.
  stringGridCell(el, kind) {
    if (kind !== 'grid' || el.closest('[data-grid]')) return null;
    const row = el.closest('[data-row]');
    const cell = el.closest('.gcell');
    if (!row || !cell) return null;
    const col = [...row.children].indexOf(cell);
    return col < 0 ? null : { col, row: Number(row.dataset.row) };
  }

  listen() {
    const root = this.container;
    window.addEventListener('resize', () => {
      this.viewState.width = Math.floor(window.innerWidth / this.zoom);
      this.viewState.height = Math.floor(window.innerHeight / this.zoom);
      this.sendScreenSize();
      // Maximised forms keep filling the page.
      for (const id of Object.keys(this.viewState.restore)) {
        const el = this.container.querySelector(`[data-form="${id}"]`);
        if (el) this.sendBounds(Number(id), this.maximizedBounds(el));
      }
      this.scheduleDraw();
    });

    // The control under the mouse, for its hint in a status bar (the host
    // decides which hint and where it shows).
    root.addEventListener('mouseover', (ev) => {
      if (this.drag) return;
      const hit = this.elementNode(ev.target);
      const id = hit ? hit.id : 0;
      if (!id || id === this.hoverId) return;
      this.hoverId = id;
      this.send({ t: 'hover', id });
    });

    root.addEventListener('mousedown', (ev) => {
      if (ev.button !== 0) return;
      const t = ev.target;
      const menu = t.closest('[data-menu-id]');
      const tab = t.closest('[data-page-index]');
      const close = t.closest('[data-close]');
      const grip = t.closest('[data-grip]');
      const caption = t.closest('.caption');
      if (grip || (caption && !close && !t.closest('[data-max]'))) {
        ev.preventDefault();
        this.startDrag(ev, t.closest('[data-form]'), grip ? grip.dataset.grip : '');
        return;
      }
      const hbar = t.closest('[data-hbar]');
      if (hbar) {
        // Left or right of the thumb: the grid scrolls by a column.
        ev.preventDefault();
        const thumb = hbar.querySelector('.thumb').getBoundingClientRect();
        const grid = hbar.closest('[data-grid]');
        const left = Number(grid.dataset.leftCol || 0) + (ev.clientX < thumb.left ? -1 : ev.clientX > thumb.right ? 1 : 0);
        if (left >= 0) this.send({ t: 'hscroll', id: Number(hbar.dataset.hbar), left });
        return;
      }
      if (menu || tab || close || caption || t.closest('[data-select-id]') || t.closest('[data-dropdown]')) {
        ev.preventDefault();
        return;
      }
      if (!t.closest('[data-menu-top]') && this.viewState.menuOpen) {
        this.viewState.menuOpen = 0;
        this.scheduleDraw();
      }
      if (this.viewState.comboOpen && !t.closest('.c-combo')) {
        this.viewState.comboOpen = 0;
        this.scheduleDraw();
      }
      const hit = this.elementNode(t);
      if (!hit || hit.id === hit.form.id) {
        ev.preventDefault();
        return;
      }
      const kind = kindOf(hit.node);
      const grid = t.closest('[data-grid]');
      if (grid) {
        // A data grid decides from the point what was clicked (cell, title,
        // the blank area below the rows).
        ev.preventDefault();
        const at = this.pointIn(grid, ev);
        this.send({ t: 'focus', id: hit.id });
        this.send({
          t: 'gridclick', id: hit.id, x: at.x, y: at.y,
          shift: ev.shiftKey, ctrl: ev.ctrlKey, alt: ev.altKey,
        });
        return;
      }
      // A string grid's cell: the grid decides whether it may be chosen.
      const cell = this.stringGridCell(t, kind);
      if (cell) {
        ev.preventDefault();
        this.send({ t: 'focus', id: hit.id });
        this.send({ t: 'cell', id: hit.id, col: cell.col, row: cell.row, double: false });
        return;
      }
      // The host moves the focus; the browser does not do it on its own.
      if (kind !== 'edit' && kind !== 'memo') ev.preventDefault();
      // Edits take the browser's focus and report it (focusin below).
      if (['button', 'check', 'radio', 'combo', 'listbox', 'listview', 'grid', 'pages', 'control', 'radiogroup'].includes(kind)) {
        this.send({ t: 'focus', id: hit.id });
      }
    });

    root.addEventListener('wheel', (ev) => {
      const grid = ev.target.closest('[data-grid]');
      if (!grid) return;
      ev.preventDefault();
      // Shift+wheel, or a sideways wheel, scrolls the columns.
      const sideways = ev.shiftKey ? ev.deltaY || ev.deltaX : Math.abs(ev.deltaX) > Math.abs(ev.deltaY) ? ev.deltaX : 0;
      if (sideways) {
        const left = Math.max(0, Number(grid.dataset.leftCol || 0) + (sideways > 0 ? 1 : -1));
        this.send({ t: 'hscroll', id: Number(grid.dataset.id), left });
        return;
      }
      const top = Math.max(0, Number(grid.dataset.topRow || 0) + (ev.deltaY > 0 ? 3 : -3));
      this.send({ t: 'scroll', id: Number(grid.dataset.id), top });
    }, { passive: false });

    root.addEventListener('dblclick', (ev) => {
      const caption = ev.target.closest('.caption');
      if (caption) {
        if (!ev.target.closest('[data-close]') && !ev.target.closest('[data-max]')) this.toggleMaximized(Number(caption.dataset.caption));
        return;
      }
      const hit = this.elementNode(ev.target);
      const grid = hit ? ev.target.closest('[data-grid]') : null;
      if (grid) {
        // The second press of a double click on a data grid: the grid runs
        // its double-click handler for the point.
        const at = this.pointIn(grid, ev);
        this.send({
          t: 'gridclick', id: hit.id, x: at.x, y: at.y,
          shift: ev.shiftKey, ctrl: ev.ctrlKey, alt: ev.altKey, double: true,
        });
        return;
      }
      const cell = hit ? this.stringGridCell(ev.target, kindOf(hit.node)) : null;
      if (cell) this.send({ t: 'cell', id: hit.id, col: cell.col, row: cell.row, double: true });
    });

    root.addEventListener('click', (ev) => {
      const t = ev.target;
      const close = t.closest('[data-close]');
      if (close) {
        this.send({ t: 'close', id: Number(close.dataset.close) });
        return;
      }
      const max = t.closest('[data-max]');
      if (max) {
        this.toggleMaximized(Number(max.dataset.max));
        return;
      }
      if (t.closest('[data-item-edit]')) return;  // the rename editor's own clicks
      if (this.viewState.itemEdit) this.endItemEdit(true);
      const arrow = t.closest('[data-dropdown]');
      if (arrow) {
        ev.stopPropagation();
        const id = Number(arrow.dataset.dropdown);
        this.viewState.dropOpen = this.viewState.dropOpen === id ? 0 : id;
        // The menu prepares its items as it opens.
        if (this.viewState.dropOpen && arrow.dataset.dropdownMenu) this.send({ t: 'menu', id: Number(arrow.dataset.dropdownMenu) });
        this.scheduleDraw();
        return;
      }
      if (this.viewState.dropOpen && !t.closest('[data-menu-id]')) {
        this.viewState.dropOpen = 0;
        this.scheduleDraw();
      }
      const item = t.closest('[data-item-id]');
      if (item) {
        const id = Number(item.dataset.itemId);
        const index = Number(item.dataset.index);
        clearTimeout(this.itemEditTimer);
        // A second click on the selected item, without a double click
        // following, renames it.
        const wasSelected = item.classList.contains('on');
        this.send({ t: 'select', id, index, shift: ev.shiftKey, ctrl: ev.ctrlKey, double: ev.detail === 2 });
        if (wasSelected && ev.detail === 1 && !ev.shiftKey && !ev.ctrlKey)
          this.itemEditTimer = setTimeout(() => this.editItem(id, index), 600);
        return;
      }
      const menu = t.closest('[data-menu-id]');
      if (menu) {
        ev.stopPropagation();
        this.chooseMenu(Number(menu.dataset.menuId), !!menu.dataset.menuTop);
        return;
      }
      const tab = t.closest('[data-page-index]');
      if (tab) {
        this.send({ t: 'page', id: Number(tab.dataset.pages), index: Number(tab.dataset.pageIndex) });
        return;
      }
      const check = t.closest('[data-check-id]');
      if (check) {
        this.send({ t: 'check', id: Number(check.dataset.checkId), index: Number(check.dataset.index) });
        return;
      }
      const option = t.closest('[data-select-id]');
      if (option) {
        this.viewState.comboOpen = 0;
        this.scheduleDraw();
        this.send({ t: 'select', id: Number(option.dataset.selectId), index: Number(option.dataset.index), shift: ev.shiftKey, ctrl: ev.ctrlKey });
        return;
      }
      const combo = t.closest('.c-combo');
      if (combo && !combo.classList.contains('disabled')) {
        // Only the list's being open is the page's own; the choice is the form's.
        const id = Number(combo.dataset.id);
        this.viewState.comboOpen = this.viewState.comboOpen === id ? 0 : id;
        this.scheduleDraw();
      }
      const hit = this.elementNode(t);
      if (!hit || hit.id === hit.form.id || t.closest('[data-grid]')) return;
      ev.preventDefault();
      this.send({ t: 'click', id: hit.id });
    });

    document.addEventListener('keydown', (ev) => {
      if (ev.isComposing || ev.keyCode === 229) return; // the IME has the key
      if (this.zoomKey(ev)) return;
      if (this.viewState.itemEdit) {
        // The rename editor keeps its keys: Enter ends it, Escape drops it.
        if (ev.key === 'Enter' || ev.key === 'Escape') {
          ev.preventDefault();
          this.endItemEdit(ev.key === 'Enter');
        }
        return;
      }
      if (this.viewState.dropOpen && ev.key === 'Escape') {
        ev.preventDefault();
        this.viewState.dropOpen = 0;
        this.scheduleDraw();
        return;
      }
      if ((this.viewState.menuOpen || this.viewState.comboOpen) && ev.key === 'Escape') {
        ev.preventDefault();
        this.viewState.menuOpen = 0;
        this.viewState.menuHot = 0;
        this.viewState.comboOpen = 0;
        this.scheduleDraw();
        return;
      }
      const formId = this.model.keyForm();
      if (!formId) return;
      if (this.menuKey(ev, formId) || this.comboKey(ev)) {
        ev.preventDefault();
        return;
      }
      const k = keyAction(ev);
      if (k.prevent) ev.preventDefault();
      if (!k.vk) return;
      // F2 renames the selected item of a focused list view.
      if (ev.key === 'F2' && !ev.shiftKey && !ev.ctrlKey && !ev.altKey) {
        const found = this.model.find(focusTarget(this.model));
        if (found && kindOf(found.node) === 'listview') {
          for (let i = 0; i < (found.node.props['Items.Count'] ?? 0); i++) {
            if (found.node.props[`Items_${i}.Selected`] === true) {
              this.editItem(found.node.id, i);
              return;
            }
          }
        }
      }
      this.send({ t: 'key', form: formId, vk: k.vk, shift: k.shift, ctrl: k.ctrl, alt: k.alt });
      if (k.char) this.send({ t: 'char', form: formId, text: k.char });
    });

    document.addEventListener('keyup', (ev) => {
      if (ev.isComposing || ev.keyCode === 229) return;
      const formId = this.model.keyForm();
      const k = keyAction(ev);
      if (!formId || !k.vk) return;
      if (k.prevent) ev.preventDefault();
      this.send({ t: 'keyup', form: formId, vk: k.vk, shift: k.shift, ctrl: k.ctrl, alt: k.alt });
    });

    // Text that arrives without a key of its own: paste, drop, text inserted
    // by assistive tools. It is sent as typed characters; the edit shows it
    // when the host sends its new text.
    root.addEventListener('beforeinput', (ev) => {
      if (ev.target.closest && ev.target.closest('[data-item-edit]')) return;  // the rename editor's own text
      if (ev.inputType === 'insertCompositionText' || ev.isComposing) return;
      ev.preventDefault();
      let data = ev.data;
      if (!data && ev.dataTransfer) data = ev.dataTransfer.getData('text/plain');
      if (!data || !ev.inputType.startsWith('insert')) return;
      const formId = this.model.keyForm();
      if (formId) this.send({ t: 'char', form: formId, text: data.replace(/\r?\n/g, '\r') });
    });

    root.addEventListener('compositionstart', (ev) => {
      ev.target.__composing = true;
    });
    root.addEventListener('input', (ev) => {
      const editor = ev.target.closest && ev.target.closest('[data-item-edit]');
      if (editor && this.viewState.itemEdit) this.viewState.itemEdit.text = editor.value;
    });

    root.addEventListener('compositionend', (ev) => {
      const el = ev.target;
      if (el.closest && el.closest('[data-item-edit]')) return;
      el.__composing = false;
      const formId = this.model.keyForm();
      if (ev.data && formId) this.send({ t: 'char', form: formId, text: ev.data });
      this.scheduleDraw(); // back to the host's text until its answer comes
      const hit = this.elementNode(el);
      if (hit && typeof el.value === 'string') el.value = String(hit.node.props.Text?.text ?? '');
    });

    root.addEventListener('focusin', (ev) => {
      if (this.focusing) return;
      const hit = this.elementNode(ev.target);
      if (hit && hit.id !== hit.form.id && hit.id !== focusTarget(this.model)) this.send({ t: 'focus', id: hit.id });
    });

    document.addEventListener('mousedown', (ev) => {
      if (!this.container.contains(ev.target) && this.viewState.menuOpen) {
        this.viewState.menuOpen = 0;
        this.scheduleDraw();
      }
    });
  }

  // --- window geometry: the page proposes, the host sets the form's bounds
  // (and lays it out), and the page draws what the host sends back ---

  formBounds(id) {
    const found = this.model.find(id);
    if (!found) return null;
    const p = found.node.props;
    const n = (v) => (typeof v === 'number' ? v : 0);
    return { left: n(p.Left), top: n(p.Top), width: n(p.Width), height: n(p.Height) };
  }

  sendBounds(id, b) {
    this.send({ t: 'bounds', id, left: Math.round(b.left), top: Math.round(b.top), width: Math.round(b.width), height: Math.round(b.height) });
  }

  // The client area a maximised form gets: the page less the caption,
  // menu bar and border drawn around it.
  maximizedBounds(el) {
    const menu = el && el.querySelector(':scope > .menubar') ? MENU_HEIGHT : 0;
    return {
      left: 0, top: 0, width: this.viewState.width - 2 * BORDER, height: this.viewState.height - CAPTION_HEIGHT - menu - BORDER,
    };
  }

  toggleMaximized(id) {
    const el = this.container.querySelector(`[data-form="${id}"]`);
    if (!el || el.classList.contains('modal')) return;
    const saved = this.viewState.restore[id];
    if (saved) {
      delete this.viewState.restore[id];
      this.sendBounds(id, saved);
    } else {
      const now = this.formBounds(id);
      if (!now) return;
      this.viewState.restore[id] = now;
      this.sendBounds(id, this.maximizedBounds(el));
    }
    this.scheduleDraw();
  }

  // A drag of the caption moves the form, of a border grip sizes it; the
  // element follows the mouse and the bounds are sent when it is let go.
  startDrag(ev, formEl, grip) {
    const id = Number(formEl.dataset.form);
    const start = this.formBounds(id);
    if (!start) return;
    if (this.viewState.restore[id]) return; // a maximised form stays put
    const drag = { id, el: formEl, grip, x: ev.clientX, y: ev.clientY, start, now: { ...start }, moved: false };
    const outer = { width: formEl.offsetWidth - start.width, height: formEl.offsetHeight - start.height };
    const move = (e) => {
      const dx = Math.round((e.clientX - drag.x) / this.zoom);
      const dy = Math.round((e.clientY - drag.y) / this.zoom);
      if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 3) return;
      drag.moved = true;
      if (!grip) {
        drag.now.left = start.left + dx;
        drag.now.top = Math.max(0, start.top + dy);
        formEl.style.left = `${drag.now.left}px`;
        formEl.style.top = `${drag.now.top}px`;
      } else {
        if (grip.includes('e')) drag.now.width = Math.max(120, start.width + dx);
        if (grip.includes('s')) drag.now.height = Math.max(40, start.height + dy);
        formEl.style.width = `${drag.now.width + outer.width}px`;
        formEl.style.height = `${drag.now.height + outer.height}px`;
      }
    };
    const up = () => {
      window.removeEventListener('mousemove', move, true);
      window.removeEventListener('mouseup', up, true);
      this.drag = null;
      // The next drawing puts the host's bounds back on the element.
      formEl.__s = {};
      if (drag.moved) this.sendBounds(id, drag.now);
      this.scheduleDraw();
    };
    this.drag = drag;
    window.addEventListener('mousemove', move, true);
    window.addEventListener('mouseup', up, true);
  }

  // --- the page's own keys: menus and drop-down lists ---

  // The menu bar by keyboard: Alt with an item's underlined letter, or F10,
  // opens a menu; while one is open Up and Down move through its items,
  // Left and Right to the neighbouring menus, Enter or an item's letter
  // chooses. True when the key was the menu's.
  menuKey(ev, formId) {
    const form = this.model.forms.get(formId);
    const menu = form && mainMenuOf(form);
    if (!menu) return false;
    const enabled = (n) => bool(n.props, 'Enabled', true) && text(n.props, 'Caption') !== '-';
    const letterOf = (n) => (captionParts(text(n.props, 'Caption')).find((p) => p.accel)?.text || '').toUpperCase();
    const tops = menuItemsOf(form, menu.id).filter(enabled);
    const open = this.viewState.menuOpen;
    const letter = ev.key.length === 1 ? ev.key.toUpperCase() : '';
    if (!open) {
      let top = null;
      if (ev.altKey && !ev.ctrlKey && letter) top = tops.find((n) => letterOf(n) === letter);
      else if (ev.key === 'F10' && !ev.altKey && !ev.ctrlKey && !ev.shiftKey) top = tops[0];
      if (!top) return false;
      this.viewState.menuHot = 0;
      this.chooseMenu(top.id, true);
      return true;
    }
    const items = menuItemsOf(form, open).filter(enabled);
    const at = items.findIndex((n) => n.id === this.viewState.menuHot);
    const topAt = tops.findIndex((n) => n.id === open);
    switch (ev.key) {
      case 'ArrowDown':
      case 'ArrowUp': {
        if (!items.length) return true;
        const step = ev.key === 'ArrowDown' ? 1 : -1;
        const next = at < 0 ? (step > 0 ? 0 : items.length - 1) : (at + step + items.length) % items.length;
        this.viewState.menuHot = items[next].id;
        this.scheduleDraw();
        return true;
      }
      case 'ArrowLeft':
      case 'ArrowRight': {
        if (!tops.length) return true;
        const next = tops[(Math.max(0, topAt) + (ev.key === 'ArrowRight' ? 1 : -1) + tops.length) % tops.length];
        this.viewState.menuHot = 0;
        if (next.id !== open) this.chooseMenu(next.id, true);
        return true;
      }
      case 'Enter':
        if (at >= 0) this.chooseMenu(items[at].id, false);
        return true;
      case 'F10':
      case 'Alt':
        this.viewState.menuOpen = 0;
        this.viewState.menuHot = 0;
        this.scheduleDraw();
        return true;
      default: {
        const item = letter && items.find((n) => letterOf(n) === letter);
        if (item) this.chooseMenu(item.id, false);
        // Every other key stays with the open menu.
        return true;
      }
    }
  }

  // A drop-down list by keyboard: Alt+Down, Alt+Up and F4 open and close
  // the focused box's list; Enter closes it (the item shown is the
  // choice). The keys that move through the items go to the form, which
  // shows the item they reach. True when the key was the list's.
  comboKey(ev) {
    const id = focusTarget(this.model);
    const found = id && this.model.find(id);
    if (!found || kindOf(found.node) !== 'combo' || !bool(found.node.props, 'Enabled', true)) return false;
    const open = this.viewState.comboOpen === id;
    const toggles = (ev.altKey && (ev.key === 'ArrowDown' || ev.key === 'ArrowUp')) ||
      (ev.key === 'F4' && !ev.altKey && !ev.ctrlKey && !ev.shiftKey);
    if (toggles || (open && ev.key === 'Enter')) {
      this.viewState.comboOpen = open || !toggles ? 0 : id;
      this.scheduleDraw();
      return true;
    }
    if (open && ev.key === 'Tab') {
      this.viewState.comboOpen = 0;
      this.scheduleDraw();
    }
    return false;
  }

  chooseMenu(id, isTop) {
    const found = this.model.find(id);
    if (!found) return;
    const node = found.node;
    if (node.props.Enabled === false) return;
    const hasItems = [...found.form.nodes.values()].some((n) => n.parent === id && kindOf(n) === 'menuitem');
    if (isTop) {
      const opening = this.viewState.menuOpen !== id;
      this.viewState.menuOpen = opening ? id : 0;
      // An item with a submenu is clicked before it opens, so its handler
      // may prepare the items.
      if (opening) this.send({ t: 'menu', id });
      this.scheduleDraw();
      if (!hasItems) this.viewState.menuOpen = 0;
      return;
    }
    if (hasItems) {
      this.send({ t: 'menu', id });
      return;
    }
    this.viewState.menuOpen = 0;
    this.viewState.menuHot = 0;
    this.viewState.dropOpen = 0;
    this.scheduleDraw();
    this.send({ t: 'menu', id });
  }
}
