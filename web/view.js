// Drawing: the model's forms as a tree of plain view nodes
//   { t: tag, k: key, cls: 'class names', a: {attributes}, s: {style}, c: [children] }
// with strings as text. dom.js puts them on the page; the golden-frame
// tests compare them with committed frames. Pure: the same model and view
// state always give the same tree.
//
// Geometry is the host's: every control is placed at its Left/Top with its
// Width/Height in pixels inside its parent; nothing is laid out here.

import {
  bool, captionParts, color, cssCursor, fontStyle, ident, int, picture, ref, shortHint, stripAccel, text,
} from './values.js';

export const CAPTION_HEIGHT = 24;
export const MENU_HEIGHT = 20;
export const BORDER = 3;

// The framework class each kind is drawn for; a node is drawn as the first
// class of its chain found here.
const KINDS = [
  ['TCustomForm', 'form'], ['TLabel', 'label'], ['TDBText', 'label'], ['TEdit', 'edit'],
  ['TDBEdit', 'edit'], ['TMaskEdit', 'edit'], ['TMemo', 'memo'], ['TDBMemo', 'memo'],
  ['TBitBtn', 'button'], ['TButton', 'button'], ['TCheckBox', 'check'], ['TDBCheckBox', 'check'],
  ['TRadioButton', 'radio'], ['TRadioGroup', 'radiogroup'], ['TComboBox', 'combo'],
  ['TDBComboBox', 'combo'], ['TListBox', 'listbox'], ['TListView', 'listview'], ['TPageControl', 'pages'], ['TTabSheet', 'sheet'],
  ['TGroupBox', 'group'], ['TPanel', 'panel'], ['TStatusBar', 'status'], ['TProgressBar', 'progress'],
  ['TGauge', 'progress'], ['TToolBar', 'toolbar'], ['TToolButton', 'toolbutton'],
  ['TSpeedButton', 'speed'], ['TStringGrid', 'grid'], ['TDBGrid', 'grid'], ['TCustomGrid', 'grid'],
  ['TMainMenu', 'mainmenu'], ['TPopupMenu', 'popup'], ['TMenuItem', 'menuitem'],
  ['TImageList', 'imagelist'], ['TImage', 'image'], ['TWinControl', 'control'], ['TControl', 'control'],
];
const KIND_OF = new Map(KINDS);

// The height of one line of a drop-down list (app.css .citem).
export const COMBO_ROW = 18;

export function kindOf(node) {
  for (const cls of node.classes) {
    const kind = KIND_OF.get(cls);
    if (kind) return kind;
  }
  return 'other';
}

function h(t, opts = {}, c = []) {
  const v = { t };
  if (opts.k !== undefined) v.k = String(opts.k);
  if (opts.cls) v.cls = opts.cls;
  if (opts.a && Object.keys(opts.a).length) v.a = opts.a;
  if (opts.s && Object.keys(opts.s).length) v.s = opts.s;
  const children = c.filter((x) => x !== null && x !== undefined && x !== '');
  if (children.length) v.c = children;
  return v;
}

function captionNodes(caption) {
  return captionParts(caption).map((p) => (p.accel ? h('u', {}, [p.text]) : p.text));
}

const KEY_NAMES = {
  8: 'BkSp', 9: 'Tab', 13: 'Enter', 27: 'Esc', 32: 'Space', 33: 'PgUp', 34: 'PgDn', 35: 'End',
  36: 'Home', 37: 'Left', 38: 'Up', 39: 'Right', 40: 'Down', 45: 'Ins', 46: 'Del',
};

// The text of a shortcut value, as the menus show it ("Ctrl+S", "F5").
export function shortCutText(sc) {
  if (!sc) return '';
  const key = sc & 0xff;
  let name = KEY_NAMES[key];
  if (!name && key >= 112 && key <= 135) name = `F${key - 111}`;
  if (!name && ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))) name = String.fromCharCode(key);
  if (!name) return '';
  return (sc & 0x4000 ? 'Ctrl+' : '') + (sc & 0x2000 ? 'Shift+' : '') + (sc & 0x8000 ? 'Alt+' : '') + name;
}

function px(n) {
  return `${n}px`;
}

function box(props) {
  return {
    left: px(int(props, 'Left')), top: px(int(props, 'Top')),
    width: px(Math.max(0, int(props, 'Width'))), height: px(Math.max(0, int(props, 'Height'))),
  };
}

class FormDrawing {
  constructor(form, model, viewState) {
    this.form = form;
    this.model = model;
    this.viewState = viewState;
    this.children = new Map(); // parent id -> [node]
    this.owned = new Map(); // owner id -> [node]
    for (const id of form.order) {
      const node = form.nodes.get(id);
      if (!node) continue;
      if (node.parent) push(this.children, node.parent, node);
      if (node.owner) push(this.owned, node.owner, node);
    }
  }

  node(id) {
    return this.form.nodes.get(id);
  }

  draw() {
    const f = this.node(this.form.id);
    if (!f) return null;
    const p = f.props;
    const modal = this.model.screen.modal;
    const isModal = modal === f.id;
    const blocked = modal !== 0 && !isModal && this.model.forms.has(modal);
    const menu = this.mainMenu();
    // Width and Height are the form's client area, where the host lays out
    // its controls; the caption, menu bar and border are drawn around it.
    const outerWidth = int(p, 'Width') + 2 * BORDER;
    const outerHeight = int(p, 'Height') + CAPTION_HEIGHT + (menu ? MENU_HEIGHT : 0) + BORDER;
    const style = { left: px(int(p, 'Left')), top: px(int(p, 'Top')), width: px(outerWidth), height: px(outerHeight) };
    if (isModal && int(p, 'Left') === 0 && int(p, 'Top') === 0 && this.viewState.width) {
      // A dialog nobody placed appears in the middle of the page.
      style.left = px(Math.max(0, Math.round((this.viewState.width - outerWidth) / 2)));
      style.top = px(Math.max(0, Math.round((this.viewState.height - outerHeight) / 3)));
    }
    // Modal forms (dialogs) keep their size; other forms can be sized and
    // maximised (the page keeps the size to restore).
    const sizable = !isModal;
    const maximized = sizable && !!(this.viewState.restore && this.viewState.restore[f.id]);
    const active = this.model.screen.active === f.id || isModal;
    const cls = ['form', active ? 'active' : '', isModal ? 'modal' : '', blocked ? 'blocked' : '']
      .filter(Boolean).join(' ');
    const clientStyle = {
      top: px(CAPTION_HEIGHT + (menu ? MENU_HEIGHT : 0)),
      left: px(BORDER),
      width: px(Math.max(0, int(p, 'Width'))),
      height: px(Math.max(0, int(p, 'Height'))),
      ...fontStyle(p),
    };
    const bg = color(p, 'Color');
    if (bg) clientStyle.background = bg;
    const cursor = cssCursor(ident(p, 'Cursor'));
    if (cursor) clientStyle.cursor = cursor;
    return h('div', {
      k: f.id, cls, a: { 'data-id': f.id, 'data-form': f.id, role: 'dialog', 'aria-label': text(p, 'Caption') }, s: style,
    }, [
      h('div', { cls: 'caption', a: { 'data-caption': f.id } }, [
        h('span', { cls: 'title' }, [text(p, 'Caption')]),
        sizable ? h('span', { cls: 'max', a: { 'data-max': f.id, title: maximized ? '还原' : '最大化' } }, [maximized ? '\u2750' : '\u25a1']) : null,
        h('span', { cls: 'close', a: { 'data-close': f.id, title: '关闭' } }, ['\u00d7']),
      ]),
      menu ? this.menuBar(menu) : null,
      h('div', { cls: 'client', s: clientStyle }, [this.dialogIcon(f), ...this.controls(f.id, true)]),
      // The border's grips: dragging one sizes the form (the host lays it out).
      ...(sizable && !maximized ? ['e', 's', 'se'].map((edge) => h('div', { k: `grip-${edge}`, cls: `grip ${edge}`, a: { 'data-grip': edge } })) : []),
    ]);
  }

  // A message dialog's icon, beside its text (the dialog leaves room).
  dialogIcon(f) {
    if (!f.classes.includes('TMessageForm')) return null;
    const icons = { mtWarning: ['warning', '!'], mtError: ['error', '\u00d7'], mtInformation: ['info', 'i'], mtConfirmation: ['confirm', '?'] };
    const icon = icons[ident(f.props, 'DialogType')];
    return icon ? h('span', { cls: `dlg-icon ${icon[0]}`, a: { 'aria-hidden': 'true' } }, [icon[1]]) : null;
  }

  mainMenu() {
    for (const node of this.owned.get(this.form.id) || []) if (kindOf(node) === 'mainmenu') return node;
    return null;
  }

  // The visible child items of a menu or menu item: the items whose parent
  // it is (items made by code are owned by their parent item, items read
  // from a form resource by the form; both nest through the parent).
  items(parentId) {
    return (this.children.get(parentId) || []).filter(isShownMenuItem);
  }

  menuBar(menu) {
    const tops = this.items(menu.id);
    return h('div', { cls: 'menubar', a: { role: 'menubar' } }, tops.map((item) => {
      const open = this.viewState.menuOpen === item.id;
      const enabled = bool(item.props, 'Enabled', true);
      return h('div', {
        k: item.id,
        cls: ['menu-top', open ? 'open' : '', enabled ? '' : 'disabled'].filter(Boolean).join(' '),
        a: { 'data-menu-id': item.id, 'data-menu-top': 1, role: 'menuitem' },
      }, [...captionNodes(text(item.props, 'Caption')), open ? this.dropDown(item.id) : null]);
    }));
  }

  dropDown(ownerId) {
    return h('div', { cls: 'menu-drop', a: { role: 'menu' } }, this.items(ownerId).map((item) => {
      const caption = text(item.props, 'Caption');
      if (caption === '-') return h('div', { k: item.id, cls: 'menu-sep' });
      const sub = this.items(item.id);
      const enabled = bool(item.props, 'Enabled', true);
      const cls = ['menu-item', enabled ? '' : 'disabled', bool(item.props, 'Checked') ? 'checked' : '',
        sub.length ? 'has-sub' : '', this.viewState.menuHot === item.id ? 'hot' : ''].filter(Boolean).join(' ');
      const a = { 'data-menu-id': item.id, role: 'menuitem' };
      const hint = shortHint(text(item.props, 'Hint'));
      if (hint) a.title = hint;
      return h('div', { k: item.id, cls, a }, [
        h('span', { cls: 'mark' }, [bool(item.props, 'Checked') ? '\u2713' : '']),
        h('span', { cls: 'label' }, captionNodes(caption)),
        h('span', { cls: 'shortcut' }, [sub.length ? '\u25b8' : shortCutText(int(item.props, 'ShortCut'))]),
        sub.length ? this.dropDown(item.id) : null,
      ]);
    }));
  }

  // A list view: its items (in report style with their sub-items under the
  // column headers); the item being renamed shows an editor in its place.
  listView(node, a, style, cls) {
    const p = node.props;
    const report = ident(p, 'ViewStyle', 'vsIcon') === 'vsReport';
    const alignOf = (name) => (name === 'taRightJustify' ? 'right' : name === 'taCenter' ? 'center' : 'left');
    const columns = report ? Array.from({ length: int(p, 'Columns.Count', 0) }, (_, i) => ({
      caption: text(p, `Columns_${i}.Caption`), width: int(p, `Columns_${i}.Width`, 50), align: alignOf(ident(p, `Columns_${i}.Alignment`)),
    })) : [];
    const edit = this.viewState.itemEdit;
    const editing = edit && edit.id === node.id ? edit.index : -1;
    const rows = [];
    for (let i = 0; i < int(p, 'Items.Count', 0); i++) {
      const selected = bool(p, `Items_${i}.Selected`);
      const subs = lines(text(p, `Items_${i}.SubItems`));
      const first = editing === i
        ? h('input', { cls: 'lv-edit', a: { type: 'text', value: edit.text, 'data-item-edit': node.id, 'data-index': i, spellcheck: 'false', autocomplete: 'off' } })
        : text(p, `Items_${i}.Caption`);
      const cells = columns.length
        ? columns.map((c, n) => h('span', { k: n, cls: 'lvcell', s: { width: px(c.width), 'text-align': c.align } }, [n === 0 ? first : subs[n - 1] || '']))
        : [h('span', { cls: 'lvcell' }, [first])];
      rows.push(h('div', { k: i, cls: `lvitem${selected ? ' on' : ''}`, a: { role: 'option', 'aria-selected': String(selected), 'data-item-id': node.id, 'data-index': i } }, cells));
    }
    const header = columns.length ? h('div', { cls: 'lvhead' }, columns.map((c, n) => h('span', { k: n, cls: 'lvcol', s: { width: px(c.width), 'text-align': c.align } }, [c.caption]))) : null;
    return h('div', { k: node.id, cls, a: { ...a, role: 'listbox' }, s: style }, [header, h('div', { cls: 'lvbody' }, rows)]);
  }

  controls(parentId, enabled) {
    return (this.children.get(parentId) || []).map((n) => this.control(n, enabled)).filter(Boolean);
  }

  control(node, parentEnabled) {
    const p = node.props;
    if (!bool(p, 'Visible', true)) return null;
    const kind = kindOf(node);
    const enabled = parentEnabled && bool(p, 'Enabled', true);
    const style = { ...box(p), ...fontStyle(p) };
    const bg = color(p, 'Color');
    const cursor = cssCursor(ident(p, 'Cursor'));
    if (cursor) style.cursor = cursor;
    const a = { 'data-id': node.id, 'data-name': node.name };
    const hint = shortHint(text(p, 'Hint'));
    if (hint && bool(p, 'ShowHint')) a.title = hint;
    if (!enabled) a['aria-disabled'] = 'true';
    const cls = (extra) => ['ctl', `c-${kind}`, enabled ? '' : 'disabled', extra || ''].filter(Boolean).join(' ');
    const caption = text(p, 'Caption');
    const self = this;
    const inner = () => self.controls(node.id, enabled);

    switch (kind) {
      case 'label': {
        const align = ident(p, 'Alignment');
        if (align === 'taCenter') style['text-align'] = 'center';
        if (align === 'taRightJustify') style['text-align'] = 'right';
        if (bool(p, 'WordWrap')) style['white-space'] = 'normal';
        if (bg && !bool(p, 'Transparent', true) && bg !== this.parentColor(node)) style.background = bg;
        return h('span', { k: node.id, cls: cls(), a, s: style }, captionNodes(caption));
      }
      case 'edit': {
        if (bg) style.background = bg;
        Object.assign(a, { type: 'text', value: text(p, 'Text'), tabindex: '-1', spellcheck: 'false', autocomplete: 'off' });
        if (bool(p, 'ReadOnly')) a.readonly = '';
        if (!enabled) a.disabled = '';
        // PasswordChar comes as its code (a number, or {int, name}); 0 is none.
        const mask = p.PasswordChar;
        const maskCode = typeof mask === 'number' ? mask : mask && typeof mask === 'object' ? Number(mask.int) || 0 : 0;
        if (maskCode !== 0) a.type = 'password';
        return h('input', { k: node.id, cls: cls(), a, s: style });
      }
      case 'memo': {
        if (bg) style.background = bg;
        Object.assign(a, { value: text(p, 'Lines', text(p, 'Text')), tabindex: '-1', spellcheck: 'false' });
        if (bool(p, 'ReadOnly')) a.readonly = '';
        if (!enabled) a.disabled = '';
        return h('textarea', { k: node.id, cls: cls(), a, s: style });
      }
      case 'button': {
        a.tabindex = '-1';
        if (!enabled) a.disabled = '';
        const glyph = picture(p, 'Glyph');
        return h('button', { k: node.id, cls: cls(bool(p, 'Default') ? 'default' : ''), a, s: style }, [
          glyph ? this.picture(glyph, enabled ? 0 : 1) : null, h('span', {}, captionNodes(caption)),
        ]);
      }
      case 'check':
      case 'radio': {
        const state = ident(p, 'State', bool(p, 'Checked') ? 'cbChecked' : 'cbUnchecked');
        const checked = kind === 'radio' ? bool(p, 'Checked') : state === 'cbChecked';
        const grayed = state === 'cbGrayed';
        Object.assign(a, {
          role: kind === 'radio' ? 'radio' : 'checkbox', tabindex: '-1',
          'aria-checked': grayed ? 'mixed' : String(checked),
        });
        const mark = h('span', { cls: kind === 'radio' ? 'dot' : 'box' }, [checked ? (kind === 'radio' ? '\u25cf' : '\u2713') : grayed ? '\u25a0' : '']);
        const label = h('span', { cls: 'cap' }, captionNodes(caption));
        const left = ident(p, 'Alignment') === 'taLeftJustify';
        return h('div', { k: node.id, cls: cls(left ? 'left' : ''), a, s: style }, left ? [label, mark] : [mark, label]);
      }
      case 'radiogroup': {
        const items = text(p, 'Items').split(/\r?\n/).filter((x, i, all) => x !== '' || i < all.length - 1);
        const index = int(p, 'ItemIndex', -1);
        const rows = items.map((item, i) => h('div', { k: i, cls: `ritem${i === index ? ' on' : ''}`, a: { role: 'radio', 'aria-checked': String(i === index), 'data-select-id': node.id, 'data-index': i } }, [
          h('span', { cls: 'dot' }, [i === index ? '\u25cf' : '']), h('span', {}, captionNodes(item)),
        ]));
        return h('fieldset', { k: node.id, cls: cls(), a: { ...a, role: 'radiogroup' }, s: style }, [
          // Columns: the items fill the columns one after the other, top down.
          h('legend', {}, captionNodes(caption)), h('div', {
            cls: 'ritems',
            s: int(p, 'Columns', 1) > 1 ? {
              display: 'grid', 'grid-auto-flow': 'column',
              'grid-template-columns': `repeat(${int(p, 'Columns', 1)}, 1fr)`,
              'grid-template-rows': `repeat(${Math.ceil(items.length / int(p, 'Columns', 1))}, auto)`,
            } : {},
          }, rows), ...inner(),
        ]);
      }
      case 'combo': {
        if (bg) style.background = bg;
        a.tabindex = '-1';
        const open = this.viewState.comboOpen === node.id;
        const index = int(p, 'ItemIndex', -1);
        // A mapped item is "shown text<Tab>stored value": the list shows the text.
        const shown = (item) => (bool(p, 'MapList') ? item.split('\t')[0] : item);
        // DropDownCount items show at once; the list scrolls for the rest.
        const rows = Math.max(1, int(p, 'DropDownCount', 8));
        const list = open ? h('div', { cls: 'combo-list', a: { role: 'listbox' }, s: { top: px(int(p, 'Height')), width: px(int(p, 'Width')), 'max-height': px(rows * COMBO_ROW + 2) } },
          lines(text(p, 'Items')).map(shown).map((item, i) => h('div', {
            k: i, cls: i === index ? 'citem on' : 'citem', a: { role: 'option', 'data-select-id': node.id, 'data-index': i },
          }, [item]))) : null;
        return h('div', { k: node.id, cls: cls(open ? 'open' : ''), a: { ...a, role: 'combobox', 'aria-expanded': String(open) }, s: style }, [
          h('span', { cls: 'value' }, [text(p, 'Text')]), h('span', { cls: 'drop' }, ['\u25be']), list,
        ]);
      }
      case 'listbox': {
        if (bg) style.background = bg;
        const items = text(p, 'Items').split(/\r?\n/);
        if (items.length && items[items.length - 1] === '') items.pop();
        const index = int(p, 'ItemIndex', -1);
        a.tabindex = '-1';
        // A check list box shows each item's check box (CheckedItems: "0,2").
        const checks = node.classes.includes('TCheckListBox')
          ? new Set(text(p, 'CheckedItems').split(',').filter((x) => x !== '').map(Number)) : null;
        return h('div', { k: node.id, cls: cls(), a: { ...a, role: 'listbox' }, s: style },
          items.map((item, i) => h('div', { k: i, cls: `litem${i === index ? ' on' : ''}`, a: { role: 'option', 'data-select-id': node.id, 'data-index': i } }, [
            checks ? h('span', { cls: 'lcheck', a: { role: 'checkbox', 'aria-checked': String(checks.has(i)), 'data-check-id': node.id, 'data-index': i } }, [checks.has(i) ? '\u2713' : '']) : null,
            item,
          ])));
      }
      case 'listview':
        if (bg) style.background = bg;
        a.tabindex = '-1';
        return this.listView(node, a, style, cls(ident(p, 'ViewStyle', 'vsIcon')));
      case 'pages':
        return this.pages(node, a, style, cls(), enabled);
      case 'sheet':
        return h('div', { k: node.id, cls: cls(), a: { ...a, role: 'tabpanel' }, s: style }, inner());
      case 'group':
        return h('fieldset', { k: node.id, cls: cls(), a, s: style }, [h('legend', {}, captionNodes(caption)), ...inner()]);
      case 'panel': {
        if (bg) style.background = bg;
        const bevel = ident(p, 'BevelOuter', 'bvRaised');
        return h('div', { k: node.id, cls: cls(bevel === 'bvLowered' ? 'lowered' : bevel === 'bvNone' ? 'flat' : ''), a, s: style }, [
          caption ? h('span', { cls: 'pcap' }, captionNodes(caption)) : null, ...inner(),
        ]);
      }
      case 'status':
        return this.statusBar(node, a, style, cls());
      case 'progress': {
        const min = int(p, 'Min', int(p, 'MinValue', 0));
        const max = int(p, 'Max', int(p, 'MaxValue', 100));
        const pos = int(p, 'Position', int(p, 'Progress', 0));
        const share = max > min ? Math.min(1, Math.max(0, (pos - min) / (max - min))) : 0;
        Object.assign(a, { role: 'progressbar', 'aria-valuemin': String(min), 'aria-valuemax': String(max), 'aria-valuenow': String(pos) });
        return h('div', { k: node.id, cls: cls(), a, s: style }, [h('div', { cls: 'bar', s: { width: `${Math.round(share * 1000) / 10}%` } })]);
      }
      case 'toolbar':
        if (bg) style.background = bg;
        return h('div', { k: node.id, cls: cls(), a: { ...a, role: 'toolbar' }, s: style }, inner());
      case 'toolbutton': {
        const styleName = ident(p, 'Style', 'tbsButton');
        if (styleName === 'tbsSeparator' || styleName === 'tbsDivider') return h('div', { k: node.id, cls: cls('sep'), a, s: style });
        const bar = this.node(node.parent);
        const list = bar ? this.node(ref(bar.props, 'Images')) : null;
        const strip = list ? picture(list.props, 'Images') : null;
        const index = int(p, 'ImageIndex', -1);
        // A drop-down button's arrow opens its menu below the button.
        const menu = styleName === 'tbsDropDown' ? ref(p, 'DropdownMenu') : 0;
        const open = menu && this.viewState.dropOpen === node.id;
        return h('div', { k: node.id, cls: cls([bool(p, 'Down') ? 'down' : '', menu ? 'has-drop' : ''].filter(Boolean).join(' ')), a: { ...a, role: 'button' }, s: style }, [
          strip && index >= 0 && index < strip.count ? this.picture(strip, index) : null,
          caption && !(strip && index >= 0) ? h('span', {}, captionNodes(caption)) : null,
          menu ? h('span', { cls: 'tb-arrow', a: { 'data-dropdown': node.id, 'data-dropdown-menu': menu, 'aria-haspopup': 'menu', 'aria-expanded': String(!!open) } }, ['\u25be']) : null,
          open ? this.dropDown(menu) : null,
        ]);
      }
      case 'speed': {
        const glyph = picture(p, 'Glyph');
        let part = 0;
        if (glyph && !enabled && glyph.count > 1) part = 1;
        else if (glyph && bool(p, 'Down') && glyph.count > 2) part = 2;
        return h('div', { k: node.id, cls: cls([bool(p, 'Flat') ? 'flat' : '', bool(p, 'Down') ? 'down' : ''].filter(Boolean).join(' ')), a: { ...a, role: 'button' }, s: style }, [
          glyph ? this.picture(glyph, part) : null, caption ? h('span', {}, captionNodes(caption)) : null,
        ]);
      }
      case 'image': {
        const pic = picture(p, 'Picture');
        if (bool(p, 'Center')) Object.assign(style, { display: 'flex', 'align-items': 'center', 'justify-content': 'center' });
        return h('div', { k: node.id, cls: cls(), a, s: style }, [pic ? this.picture(pic, 0) : null]);
      }
      case 'grid':
        if (node.classes.includes('TDBGrid')) return this.dataGrid(node, a, style, cls());
        return this.grid(node, a, style, cls());
      case 'control':
        if (bg) style.background = bg;
        return h('div', { k: node.id, cls: cls(), a, s: style }, [caption ? h('span', { cls: 'pcap' }, [stripAccel(caption)]) : null, ...inner()]);
      default:
        return null;
    }
  }

  parentColor(node) {
    const parent = this.node(node.parent);
    return parent ? color(parent.props, 'Color') : null;
  }

  // One image of a picture strip, as a sub-rectangle of the served picture.
  picture(strip, index) {
    return h('span', {
      cls: 'pic',
      s: {
        width: px(strip.w), height: px(strip.h),
        'background-image': `url("pic/${strip.pic}.png")`,
        'background-position': `${-index * strip.w}px 0px`,
      },
    });
  }

  pages(node, a, style, cls, enabled) {
    const p = node.props;
    const active = ref(p, 'ActivePage');
    const sheets = (this.children.get(node.id) || []).filter((n) => kindOf(n) === 'sheet')
      .sort((x, y) => int(x.props, 'PageIndex') - int(y.props, 'PageIndex'));
    const tabs = sheets.filter((s) => bool(s.props, 'TabVisible', true)).map((s) => h('div', {
      k: s.id,
      cls: ['tab', s.id === active ? 'active' : '', bool(s.props, 'Enabled', true) ? '' : 'disabled'].filter(Boolean).join(' '),
      a: { role: 'tab', 'data-pages': node.id, 'data-page-index': int(s.props, 'PageIndex'), 'aria-selected': String(s.id === active) },
    }, captionNodes(text(s.props, 'Caption'))));
    const others = (this.children.get(node.id) || []).filter((n) => kindOf(n) !== 'sheet');
    return h('div', { k: node.id, cls, a, s: style }, [
      h('div', { cls: 'tabs', a: { role: 'tablist' } }, tabs),
      h('div', { cls: 'frame' }),
      ...sheets.map((s) => this.control(s, enabled)),
      ...others.map((n) => this.control(n, enabled)),
    ]);
  }

  statusBar(node, a, style, cls) {
    const p = node.props;
    if (bool(p, 'SimplePanel')) {
      return h('div', { k: node.id, cls, a, s: style }, [h('span', { cls: 'panel fill' }, [text(p, 'SimpleText')])]);
    }
    const count = int(p, 'Panels.Count', 0);
    const panels = [];
    for (let i = 0; i < count; i++) {
      const last = i === count - 1;
      const s = last ? {} : { width: px(int(p, `Panels_${i}.Width`)) };
      const align = ident(p, `Panels_${i}.Alignment`);
      if (align === 'taCenter') s['text-align'] = 'center';
      if (align === 'taRightJustify') s['text-align'] = 'right';
      panels.push(h('span', { k: i, cls: last ? 'panel fill' : 'panel', s }, [text(p, `Panels_${i}.Text`)]));
    }
    return h('div', { k: node.id, cls, a, s: style }, panels);
  }

  // A string grid draws the rows it was sent ("VisibleRows": the fixed
  // rows, then the rows from TopRow that fit), each with its row number,
  // height, cell texts, colours, alignments ("L", "C", "R") and check marks
  // ("0"/"1" for a check box cell); "ColWidths" holds every column width,
  // comma-separated. An align grid's open editor is drawn over the current
  // cell from EditText, its dropped-down list below it from PickItems and
  // PickIndex; a choice in the list is sent as the grid's "select".
  grid(node, a, style, cls) {
    const p = node.props;
    const bg = color(p, 'Color');
    if (bg) style.background = bg;
    const widths = text(p, 'ColWidths').split(',').map((w) => Number.parseInt(w, 10)).filter((w) => w >= 0);
    const fixedCols = int(p, 'FixedCols', 0);
    const fixedRows = int(p, 'FixedRows', 0);
    const current = [int(p, 'Col', -1), int(p, 'Row', -1)];
    const editing = bool(p, 'EditorMode');
    const dropped = bool(p, 'DroppedDown');
    const count = int(p, 'VisibleRows.Count', 0);
    const rows = [];
    let top = 0;
    let overlay = null;
    for (let i = 0; i < count; i++) {
      const row = int(p, `VisibleRows_${i}.Row`, i);
      const height = int(p, `VisibleRows_${i}.Height`, int(p, 'DefaultRowHeight', 24));
      const texts = lines(text(p, `VisibleRows_${i}.Cells`));
      const colours = lines(text(p, `VisibleRows_${i}.Colors`));
      const fonts = lines(text(p, `VisibleRows_${i}.FontColors`));
      const aligns = lines(text(p, `VisibleRows_${i}.Alignments`));
      const checks = lines(text(p, `VisibleRows_${i}.Checks`));
      let left = 0;
      const cells = widths.map((w, c) => {
        const s = { left: px(left), width: px(w) };
        const isCurrent = c === current[0] && row === current[1];
        if (isCurrent && editing) overlay = { left, top, width: w, height };
        left += w;
        const brush = cssColour(colours[c]);
        const font = cssColour(fonts[c]);
        if (brush) s.background = brush;
        if (font) s.color = font;
        if (aligns[c] === 'R') s['text-align'] = 'right';
        if (aligns[c] === 'C') s['text-align'] = 'center';
        const fixed = c < fixedCols || row < fixedRows;
        const cellCls = ['gcell', fixed ? 'fixed' : '', isCurrent ? 'focus' : ''].filter(Boolean).join(' ');
        const check = checks[c];
        const content = check === '1' ? '\u2611' : check === '0' ? '\u2610' : texts[c] || '';
        const ca = { role: fixed ? 'columnheader' : 'gridcell' };
        if (check === '0' || check === '1') ca['aria-checked'] = String(check === '1');
        return h('div', { k: c, cls: cellCls, a: ca, s }, [content]);
      });
      rows.push(h('div', { k: `r${row}`, cls: row < fixedRows ? 'grow title' : 'grow', a: { role: 'row', 'data-row': row }, s: { top: px(top), height: px(height), width: px(left) } }, cells));
      top += height;
    }
    if (overlay) {
      const at = { left: px(overlay.left), top: px(overlay.top), width: px(overlay.width), height: px(overlay.height) };
      if (dropped) {
        const index = int(p, 'PickIndex', -1);
        const items = lines(text(p, 'PickItems'));
        rows.push(h('div', { k: 'pick', cls: 'combo-list gpick', a: { role: 'listbox' }, s: { left: at.left, top: px(overlay.top + overlay.height), 'min-width': at.width } },
          items.map((item, i) => h('div', {
            k: i, cls: i === index ? 'citem on' : 'citem', a: { role: 'option', 'aria-selected': String(i === index), 'data-select-id': node.id, 'data-index': i },
          }, [item]))));
      } else {
        rows.push(h('div', { k: 'editor', cls: 'geditor', a: { role: 'textbox' }, s: at }, [text(p, 'EditText'), h('span', { cls: 'caret' })]));
      }
    }
    a.tabindex = '-1';
    return h('div', { k: node.id, cls, a: { ...a, role: 'grid' }, s: style }, rows);
  }
}

// A colour as the grids send it: "#RRGGBB", or a number 0x00BBGGRR.
function cssColour(value) {
  if (!value) return null;
  if (value.startsWith('#')) return value;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0 || n > 0xffffff) return null;
  const hex = (v) => v.toString(16).padStart(2, '0');
  return `#${hex(n & 0xff)}${hex((n >> 8) & 0xff)}${hex((n >> 16) & 0xff)}`;
}

// The lines of a string-list text.
function lines(value) {
  const out = value.split(/\r?\n/);
  if (out.length && out[out.length - 1] === '') out.pop();
  return out;
}

// A cell's or title's colours from its look ({brush, color} as "#rrggbb").
function lookStyle(look, s) {
  if (look && typeof look.brush === 'string' && look.brush.startsWith('#')) s.background = look.brush;
  if (look && typeof look.color === 'string' && look.color.startsWith('#')) s.color = look.color;
  return s;
}

FormDrawing.prototype.dataGrid = function dataGrid(node, a, style, cls) {
  // The grid's render state is its visible rows ("View", structured: the
  // columns, the rows of cells with their looks, the blank rows below);
  // geometry as the grid computes it (title row and data rows
  // DefaultRowHeight high, the indicator column 11 pixels wide).
  const p = node.props;
  const view = p.View && typeof p.View === 'object' ? p.View : {};
  const list = (v) => (Array.isArray(v) ? v : []);
  const num = (v, fallback) => (Number.isInteger(v) ? v : fallback);
  const bg = color(p, 'Color');
  if (bg) style.background = bg;
  const options = ident(p, 'Options', '[]');
  const titles = options.includes('dgTitles');
  const indicator = options.includes('dgIndicator') ? 11 : 0;
  const rh = int(p, 'DefaultRowHeight', 18);
  const columns = list(view.columns);
  // Columns are drawn from the host's LeftCol; those before it are
  // scrolled out to the left.
  const allWidths = columns.map((c) => num(c && c.width, 0));
  const leftCol = Math.min(Math.max(0, num(view.left, 0)), Math.max(0, allWidths.length - 1));
  const widths = allWidths.map((w, i) => (i < leftCol ? 0 : w));
  const lefts = [];
  let x = indicator;
  for (const w of widths) { lefts.push(x); x += w; }
  const drawn = (i) => i >= leftCol;
  const gridRows = list(view.rows);
  const current = num(view.current, -1);
  const col = num(view.col, -1);
  const rows = [];
  if (titles) {
    rows.push(h('div', { k: 'title', cls: 'grow title', s: { top: '0px', height: px(rh), width: px(x) } }, [
      indicator ? h('div', { cls: 'gind', s: { left: '0px', width: px(indicator) } }) : null,
      ...widths.map((w, i) => {
        if (!drawn(i)) return null;
        const column = columns[i] || {};
        const s = lookStyle(column, { left: px(lefts[i]), width: px(w) });
        return h('div', { k: i, cls: 'gcell', a: { role: 'columnheader' }, s }, [String(column.title || '')]);
      }),
    ]));
  }
  const top0 = titles ? rh : 0;
  gridRows.forEach((row, r) => {
    const cells = list(row && row.cells);
    const rowCls = ['grow', r === current ? 'current' : '', row && row.selected === true ? 'selected' : ''].filter(Boolean).join(' ');
    rows.push(h('div', { k: `r${r}`, cls: rowCls, a: { role: 'row', 'data-row': r }, s: { top: px(top0 + r * rh), height: px(rh), width: px(x) } }, [
      indicator ? h('div', { cls: 'gind', s: { left: '0px', width: px(indicator) } }, [r === current ? '\u25b6' : '']) : null,
      ...widths.map((w, i) => {
        if (!drawn(i)) return null;
        const cell = cells[i] || {};
        const s = lookStyle(cell, { left: px(lefts[i]), width: px(w) });
        const content = cell.check === true ? '\u2611' : cell.check === false ? '\u2610' : String(cell.text || '');
        return h('div', { k: i, cls: r === current && i === col ? 'gcell focus' : 'gcell', a: { role: 'gridcell' }, s }, [content]);
      }),
    ]));
  });
  list(view.blank).forEach((c, i) => {
    rows.push(h('div', { k: `b${i}`, cls: 'grow blank', s: { top: px(top0 + (gridRows.length + i) * rh), height: px(rh), width: px(x), ...(typeof c === 'string' && c.startsWith('#') ? { background: c } : {}) } }));
  });
  // A horizontal scroll bar when the columns are wider than the grid: a
  // click left or right of its thumb scrolls by a column.
  const total = allWidths.reduce((sum, w) => sum + w, 0);
  const room = int(p, 'Width') - indicator;
  if (allWidths.length > 1 && (total > room || leftCol > 0)) {
    const before = allWidths.slice(0, leftCol).reduce((sum, w) => sum + w, 0);
    const share = Math.min(1, room / Math.max(1, total));
    const at = Math.min(1 - share, before / Math.max(1, total));
    rows.push(h('div', { k: 'hbar', cls: 'hbar', a: { 'data-hbar': node.id } }, [
      h('div', { cls: 'thumb', s: { left: `${Math.round(at * 1000) / 10}%`, width: `${Math.round(share * 1000) / 10}%` } }),
    ]));
  }
  return h('div', {
    k: node.id, cls, a: { ...a, role: 'grid', tabindex: '-1', 'data-grid': 1, 'data-top-row': num(view.top, 0), 'data-left-col': leftCol }, s: style,
  }, rows);
};

function push(map, key, value) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

// One form's drawing; null when the model does not hold it.
export function drawForm(model, formId, viewState = {}) {
  const form = model.forms.get(formId);
  if (!form) return null;
  return new FormDrawing(form, model, viewState).draw();
}

// Every form in stacking order, a shade under the modal form.
export function drawDesktop(model, viewState = {}) {
  const children = [];
  const modal = model.screen.modal;
  for (const id of model.formOrder) {
    if (id === modal) continue;
    children.push(drawForm(model, id, viewState));
  }
  if (modal && model.forms.has(modal)) {
    children.push(h('div', { k: 'shade', cls: 'shade' }));
    children.push(drawForm(model, modal, viewState));
  }
  const cursor = cssCursor(model.screen.cursor);
  return h('div', { k: 'desktop', cls: cursor === 'wait' ? 'desktop busy' : 'desktop', s: cursor ? { cursor } : {} }, children);
}

// The main menu of a form, and the visible items under a menu or an item
// in the form's order: the keyboard walks them as the menu bar draws them.
export function mainMenuOf(form) {
  for (const id of form.order) {
    const n = form.nodes.get(id);
    if (n && n.owner === form.id && kindOf(n) === 'mainmenu') return n;
  }
  return null;
}

const isShownMenuItem = (n) => kindOf(n) === 'menuitem' && bool(n.props, 'Visible', true);

export function menuItemsOf(form, parentId) {
  const items = [];
  for (const id of form.order) {
    const n = form.nodes.get(id);
    if (n && n.parent === parentId && isShownMenuItem(n)) items.push(n);
  }
  return items;
}

// The control whose element should have the keyboard focus: the active
// control of the form that gets keys.
export function focusTarget(model) {
  const formId = model.keyForm();
  const form = model.forms.get(formId);
  const node = form && form.nodes.get(formId);
  return node ? ref(node.props, 'ActiveControl') : 0;
}
