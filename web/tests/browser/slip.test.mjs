// The personnel change slip (Vorn21C.so, program code VORN21) end to end in
// Chromium: HaldenWorkCenter on a throwaway demo installation with its
// application server in the process. The clerk opens "人事异动单" from the
// host's menu and enters, one after the other with the keyboard, a slip for
// each group of change items: a department change (a base-data item,
// picked from the look-up window), a resignation (a date item), a pay-type
// change (a coded item) and an education change. Each one reaches the
// company's database; the browse page lists them; quick locate (Ctrl+F)
// finds one by its date; the query form finds one employee's slips in a
// date range, newest first, kept as a scheme that the query button's menu
// recalls after the slip is opened again, renamed and deleted in the
// query form's list; one slip is changed, one deleted, and a second slip
// for the same employee, date and item is refused. The approver approves a
// slip with the date dialog and cancels it (the employee's record follows),
// voids and restores it, and batch-approves five slips; the clerk finds the
// approval commands disabled; the server refuses the restricted clerk's
// change of a slip outside the permitted departments; a large export shows
// its status window while it runs, and the exported files are downloaded
// again from the menu's list. With sign-off turned on the clerk sends a
// slip's confirmation; the approver finds it in the host's sign-off inbox
// with its voucher picture and approves it (the slip is confirmed and the
// employee record follows), rejects a second one, which the clerk may
// change again, and the clerk views the first one's sign-off history.
//
// CORVANE_BIN names the build's bin folder (corvane-demo and
// HALDEN/HaldenWorkCenter); CORVANE_SLIP_PROGRAM the module Vorn21C.so.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser, startHost, stopHost } from './harness.mjs';

const CAPTION = '人事异动单[科文示范]';
const shots = process.env.CORVANE_SCREENSHOT_DIR;

let folder;
let host;
let browser;
let page;
const output = [];

const program = () => page.locator(`.form[aria-label="${CAPTION}"]:not(.modal)`);
const control = (name) => program().locator(`[data-name="${name}"]`);
const panel = (i) => program().locator('[data-name="StatusBar1"] .panel').nth(i);
const dialog = () => page.locator(`.form.modal[aria-label="${CAPTION}"]`);
const shell = (name) => page.locator(`[data-name="${name}"]`);

// The host's login form: the user (whose password is the user code in the
// demo) logs in to the demo company; the program menu follows.
async function signIn(user) {
  await shell('edUser').waitFor();
  for (const [name, value] of [['edUser', user], ['edCompany', 'DEMO'], ['edPassword', user]]) {
    await shell(name).click();
    await page.keyboard.type(value);
  }
  await shell('btnOK').click();
  await shell('btnOpenVORN21').waitFor();
}

// A stored date (yyyymmdd) as the slip shows it.
const shownDate = (ymd) => `${ymd.slice(0, 4)}/${ymd.slice(4, 6)}/${ymd.slice(6)}`;

// Rows of a query on the demo company's database (the SQLite file of the
// installation), through the system's Python; a change is committed.
function sql(query, database = join(folder, 'server', 'demo.db')) {
  const script = 'import sqlite3, sys, json\n'
    + 'c = sqlite3.connect(sys.argv[1])\n'
    + 'rows = c.execute(sys.argv[2]).fetchall()\n'
    + 'c.commit()\n'
    + 'print(json.dumps(rows))\n';
  const run = spawnSync('/usr/bin/python3', ['-c', script, database, query], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

const valueIs = (name, value) => page.waitForFunction(([caption, n, v]) =>
  document.querySelector(`.form[aria-label="${caption}"]:not(.modal) [data-name="${n}"]`)?.value === v, [CAPTION, name, value]);

// Replaces what an edit shows with the typed text and leaves it with
// Enter, as a clerk does; the form decides where the focus goes next.
async function enter(name, text) {
  const edit = control(name);
  await edit.click();
  await page.keyboard.press('End');
  const length = (await edit.inputValue()).length;
  for (let i = 0; i < length; ++i) await page.keyboard.press('Backspace');
  await valueIs(name, '');
  await page.keyboard.type(text);
  await valueIs(name, text);
  await page.keyboard.press('Enter');
}

async function chooseItem(text) {
  await control('cboTE003').click();
  await page.locator('.combo-list .citem', { hasText: new RegExp(`^${text}$`) }).click();
}

async function statusIs(i, text) {
  await panel(i).filter({ hasText: new RegExp(`^${text}$`) }).waitFor();
}

async function answer(question, button) {
  const box = dialog();
  await box.waitFor();
  assert.match(await box.textContent(), question);
  await box.locator(`[data-name="${button}"]`).click();
  await box.waitFor({ state: 'detached' });
}

const slip = (employee, date, item) =>
  sql(`SELECT TE004, TE005, TE007, TE009, TE006, CREATOR, TE010 FROM PALTE WHERE TE001='${employee}' AND TE002='${date}' AND TE003='${item}'`);

before(async () => {
  const bin = process.env.CORVANE_BIN;
  if (!bin) throw new Error('CORVANE_BIN must name the build\'s bin folder');
  const module = process.env.CORVANE_SLIP_PROGRAM;
  if (!module) throw new Error('CORVANE_SLIP_PROGRAM must name Vorn21C.so');
  folder = mkdtempSync(join(tmpdir(), 'corvane-slip-'));
  const made = spawnSync(join(bin, 'corvane-demo'), [folder], { encoding: 'utf8' });
  assert.equal(made.status, 0, `corvane-demo failed:\n${made.stdout}${made.stderr}`);
  copyFileSync(module, join(folder, 'client', 'C_PKG', 'Vorn21C.so'));
  // The language files the build ships beside the modules.
  cpSync(join(dirname(module), 'MultiLanguage'), join(folder, 'client', 'MultiLanguage'), { recursive: true });
  host = await startHost(bin, join(folder, 'registry.ini'), output);
  browser = await startBrowser();
  page = browser.context.pages()[0] || (await browser.context.newPage());
  await page.setViewportSize({ width: 1024, height: 640 });
});

after(async () => {
  await browser?.close();
  await stopHost(host);
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// An employee in service, hired years ago, and the codes the slips use.
let employee;
let department;
let education;

test('the clerk opens the personnel change slip from the menu', async () => {
  [[employee]] = sql("SELECT MV001 FROM CMSMV WHERE MV012 = '' AND MV011 < '20200101' ORDER BY MV001 LIMIT 1");
  [[department]] = sql('SELECT ME001 FROM CMSME ORDER BY ME001 DESC LIMIT 1');
  [[education]] = sql('SELECT MI001 FROM PALMI ORDER BY MI001 DESC LIMIT 1');
  await page.goto(host.url);
  await signIn('clerk');
  assert.equal(await shell('lblVORN21').textContent(), 'VORN21  人事异动单');
  await shell('btnOpenVORN21').click();
  await program().waitFor();
  await statusIs(0, '浏览');
});

test('F5 and Enter enter a slip for each group of change items, each saved to the database', async () => {
  await page.keyboard.press('F5');
  await statusIs(0, '新增');

  // A department change: the after value picked from the look-up window.
  await enter('edTE001', employee);
  await program().locator('[data-name="lblTE001C"]').filter({ hasText: /\S/ }).waitFor();
  await enter('edTE002', '20260105');
  await chooseItem('部门调动');
  await control('edTE005').click();
  await page.keyboard.press('F2');
  const lookup = page.locator('.form.modal', { has: page.locator('[data-name="grdRows"]') });
  await lookup.waitFor();
  await lookup.locator('[data-name="grdRows"] [data-row]', { hasText: department }).click();
  await lookup.locator('[data-name="btnOK"]').click();
  await lookup.waitFor({ state: 'detached' });
  await valueIs('edTE005', department);
  await control('edTE006').click();
  await page.keyboard.type('组织调整');
  if (shots) await page.screenshot({ path: `${shots}/slip-edit.png` });
  await page.keyboard.press('Enter');
  // Saved; with keep-on-add the next slip starts with the same date.
  await page.waitForFunction(() => true);
  await valueIs('edTE001', '');
  await valueIs('edTE002', '2026/01/05');
  let [row] = slip(employee, '20260105', '0002');
  assert.ok(row, 'the department change is in the database');
  assert.deepEqual(row.slice(1, 3), [department, '部门调动']);
  assert.equal(row[5], 'clerk');
  assert.equal(row[6], 'N');

  // A resignation: a date item, typed without separators.
  await enter('edTE001', employee);
  await enter('edTE002', '20260131');
  await chooseItem('离职');
  await enter('edTE005', '20260131');
  await valueIs('edTE005', '2026/01/31');
  await enter('edTE006', '个人原因');
  await valueIs('edTE001', '');
  [row] = slip(employee, '20260131', '0003');
  assert.ok(row, 'the resignation is in the database');
  assert.equal(row[1], '20260131');

  // A pay-type change: a coded item takes only its two values.
  await enter('edTE001', employee);
  await enter('edTE002', '20260201');
  await chooseItem('薪资异动');
  await control('edTE005').click();
  await page.keyboard.type('3x2');
  await valueIs('edTE005', '2');
  await page.keyboard.press('Enter');
  await enter('edTE006', '转日薪');
  await valueIs('edTE001', '');
  [row] = slip(employee, '20260201', '0006');
  assert.deepEqual(row.slice(1, 4), ['2', '薪别异动', '日薪']);

  // An education change.
  await enter('edTE001', employee);
  await enter('edTE002', '20260202');
  await chooseItem('学历');
  await enter('edTE005', education);
  await enter('edTE006', '进修毕业');
  await valueIs('edTE001', '');
  [row] = slip(employee, '20260202', '0011');
  assert.equal(row[1], education);

  // Esc leaves the empty new slip without a question.
  await page.keyboard.press('Escape');
  await statusIs(0, '浏览');
});

test('the browse page lists the slips, the new ones among them', async () => {
  // Leaving the adding shows the list the clerk had, the last slip saved
  // current.
  await panel(3).filter({ hasText: /^\d+\/\d+$/ }).waitFor();
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  const grid = control('gdHead');
  await grid.waitFor();
  for (const date of ['2026/01/05', '2026/01/31', '2026/02/01', '2026/02/02']) {
    await grid.locator('[role="row"]', { hasText: employee }).filter({ hasText: date }).waitFor();
  }
  if (shots) await page.screenshot({ path: `${shots}/slip-browse.png` });
});

test('quick locate finds a slip by its date on the browse grid', async () => {
  const grid = control('gdHead');
  const rows = grid.locator('[role="row"]', { hasText: employee });
  // The date column of the first new slip becomes the grid's column.
  const first = rows.filter({ hasText: '2026/01/05' }).first();
  const texts = await first.locator('.gcell').allTextContents();
  const column = texts.indexOf('2026/01/05');
  assert.ok(column >= 0, 'the date is in a cell of its own');
  await first.locator('.gcell').nth(column).click();
  await grid.locator('.grow.current', { hasText: '2026/01/05' }).waitFor();

  await page.keyboard.press('Control+f');
  const box = page.locator('.form.modal[aria-label="快速定位"]');
  await box.waitFor();
  assert.match(await box.textContent(), /查找的值/);
  await box.locator('[data-name="cbbText"]').click();
  await page.keyboard.type('2026/02/01');
  await box.locator('[data-name="rbBeginning"]').click();
  await box.locator('[data-name="btnNext"]').click();
  await grid.locator('.grow.current', { hasText: '2026/02/01' }).waitFor();
  if (shots) await page.screenshot({ path: `${shots}/quick-locate.png` });
  // Enter in the text searches on from the slip found: no other slip of
  // that date.
  await box.locator('[data-name="cbbText"]').click();
  await page.keyboard.press('Enter');
  await answer(/没有找到/, 'OK');
  await grid.locator('.grow.current', { hasText: '2026/02/01' }).waitFor();
  await box.locator('[data-name="cbbText"]').click();
  await page.keyboard.press('Escape');
  await box.waitFor({ state: 'detached' });
});

// The query form and the dialogs it opens.
const qbe = () => page.locator('.form.modal[aria-label="设置查询条件"]');
const inQbe = (name) => qbe().locator(`[data-name="${name}"]`);
const modalWith = (pattern) => page.locator('.form.modal').filter({ hasText: pattern });

async function pick(name, pattern) {
  await inQbe(name).click();
  await qbe().locator('.combo-list .citem', { hasText: pattern }).first().click();
}

// The advanced page's Add with a field, an operator and a typed value.
async function addLine(field, operator, value) {
  await pick('cboField', field);
  await pick('CbOperator', operator);
  await inQbe('cboValue').click();
  await page.keyboard.type(value);
  await inQbe('BbAssign').click();
}

// The record counter of the status bar shows the total.
const totalIs = (n) => panel(3).filter({ hasText: new RegExp(`(^|/)${n}$`) }).waitFor();

const SCHEME = '本月离职';
const RENAMED = '一名员工';
let inRange;

test('a clerk queries the slips of one employee in a date range, newest first, and keeps the query as a scheme', async () => {
  [[inRange]] = sql(`SELECT count(*) FROM PALTE WHERE TE001='${employee}' AND TE002 >= '20260101' AND TE002 <= '20261231'`);
  const [[all]] = sql('SELECT count(*) FROM PALTE');
  assert.ok(inRange >= 2 && inRange < all, `${inRange} of ${all}`);
  await page.keyboard.press('F6');
  await qbe().waitFor();
  // The grid page first: one row per key field.
  await inQbe('sg1').locator('.gcell', { hasText: '员工编号' }).first().waitFor();
  if (shots) await page.screenshot({ path: `${shots}/query-grid.png` });

  await qbe().locator('[data-page-index]', { hasText: '高级设置' }).click();
  await addLine(/\sTE001$/, /^等于$/, employee);
  await addLine(/\sTE002$/, /^大于或等于$/, '20260101');
  await addLine(/\sTE002$/, /^小于或等于$/, '20261231');
  await page.waitForFunction(() => /TE002 <= '20261231'/.test(
    document.querySelector('.form.modal[aria-label="设置查询条件"] [data-name="Memo1"]')?.value ?? ''));
  const memo = await inQbe('Memo1').inputValue();
  assert.match(memo, new RegExp(`TE001 = '${employee}'`));
  assert.match(memo, /TE002 >= '20260101'/);
  // Newest first: the change date, ticked descending.
  await inQbe('ListBox1').locator('.litem', { hasText: /\sTE002$/ }).click();
  await inQbe('SpeedButton1').click();
  await inQbe('ListBox2').locator('.lcheck').first().click();
  await inQbe('ListBox2').locator('.lcheck[aria-checked="true"]').waitFor();

  // A number that is SQL is refused with a message; nothing is added.
  await addLine(/\sFLAG$/, /^等于$/, '5) or (1=1');
  const refusal = modalWith(/数值|数字|number/i);
  await refusal.waitFor();
  await refusal.locator('[data-name="OK"]').click();
  await refusal.waitFor({ state: 'detached' });
  assert.equal(await inQbe('Memo1').inputValue(), memo, 'the refused line adds nothing');
  if (shots) await page.screenshot({ path: `${shots}/query-advanced.png` });

  // Kept as a scheme under a name.
  await inQbe('btnInsert').click();
  const naming = page.locator('.form.modal', { has: page.locator('[data-name="edConName"]') });
  await naming.waitFor();
  await naming.locator('[data-name="edConName"]').click();
  await page.keyboard.type(SCHEME);
  await naming.locator('[data-name="btnOk"]').click();
  await naming.waitFor({ state: 'detached' });
  await inQbe('lstCondition').locator('.lvitem', { hasText: SCHEME }).waitFor();
  if (shots) await page.screenshot({ path: `${shots}/query-schemes.png` });
  assert.deepEqual(sql("SELECT NCONDITION, CREATOR, PROGRAMME, ACTIVE_PAGE FROM DOCUS WHERE CREATOR = 'clerk'"),
    [[SCHEME, 'clerk', 'VORN21', 1]]);

  await inQbe('BBOK').click();
  await qbe().waitFor({ state: 'detached' });
  await totalIs(inRange);
  const dates = await control('gdHead').locator('[role="row"]').evaluateAll((rows) =>
    rows.map((r) => [...r.querySelectorAll('.gcell')].map((c) => c.textContent)).filter((cells) => cells.some((t) => /^\d{4}\/\d\d\/\d\d$/.test(t))));
  const shown = dates.map((cells) => cells.find((t) => /^\d{4}\/\d\d\/\d\d$/.test(t)));
  assert.ok(shown.length >= 2, 'the slips are listed');
  assert.deepEqual(shown, [...shown].sort().reverse(), 'newest first');
});

test('the scheme is recalled from the query button\'s menu after the slip is opened again, renamed and deleted', async () => {
  await program().locator('[data-close]').click();
  await program().waitFor({ state: 'detached' });
  await page.locator('[data-name="btnOpenVORN21"]').click();
  await program().waitFor();
  await statusIs(0, '浏览');
  // The query button carries the scheme's menu.
  await control('btnQuery').locator('[data-dropdown]').click();
  await program().locator('.menu-item', { hasText: SCHEME }).click();
  await totalIs(inRange);

  // Renamed in the query form's list (F2), deleted after the question.
  await page.keyboard.press('F6');
  await qbe().waitFor();
  const item = inQbe('lstCondition').locator('.lvitem', { hasText: SCHEME });
  await item.click();
  await inQbe('lstCondition').locator('.lvitem.on').waitFor();
  await page.keyboard.press('F2');
  const editor = inQbe('lstCondition').locator('input.lv-edit');
  await editor.waitFor();
  await page.keyboard.press('Control+a');
  await page.keyboard.type(RENAMED);
  await page.keyboard.press('Enter');
  await inQbe('lstCondition').locator('.lvitem', { hasText: RENAMED }).waitFor();
  assert.deepEqual(sql("SELECT NCONDITION FROM DOCUS WHERE CREATOR = 'clerk'"), [[RENAMED]]);

  await inQbe('lstCondition').locator('.lvitem', { hasText: RENAMED }).click();
  await inQbe('btnDelete').click();
  const question = modalWith(new RegExp(RENAMED));
  await question.waitFor();
  await question.locator('[data-name="Yes"]').click();
  await inQbe('lstCondition').locator('.lvitem').first().waitFor({ state: 'detached' });
  assert.deepEqual(sql("SELECT count(*) FROM DOCUS WHERE CREATOR = 'clerk'"), [[0]]);
  // The slip has no detail rows: no detail filter is offered.
  assert.equal(await inQbe('chkBody').count(), 0);
  await inQbe('BBCancel').click();
  await qbe().waitFor({ state: 'detached' });
  // Without a scheme the query button has no arrow.
  await control('btnQuery').locator('[data-dropdown]').waitFor({ state: 'detached' });
});

// The PDFs the host hands to the browser, as the page fetches them (each
// address serves once); read back with poppler's pdftotext and pdfinfo.
const pdfs = [];
async function catchPdfs() {
  await browser.context.route(/\/file\/[0-9a-f]+$/, async (route) => {
    const response = await route.fetch();
    const body = await response.body();
    if (response.headers()['content-type'] === 'application/pdf') pdfs.push(body);
    if (route.request().frame().parentFrame()) {
      // The hidden frame of a direct print: a headless browser has no print
      // dialog to show, so the frame gets a page whose print() counts.
      await route.fulfill({
        contentType: 'text/html',
        body: '<script>window.print = () => { const d = parent.document.body.dataset; '
          + 'd.printed = String(Number(d.printed || 0) + 1); };</script>',
      });
      return;
    }
    await route.fulfill({ response, body });
  });
}
async function nextPdf(count) {
  for (let i = 0; i < 300 && pdfs.length < count; ++i) await page.waitForTimeout(100);
  assert.equal(pdfs.length, count, 'the host handed the PDF over');
  const file = join(folder, `printed-${count}.pdf`);
  writeFileSync(file, pdfs[count - 1]);
  const text = spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).stdout;
  const info = spawnSync('pdfinfo', [file], { encoding: 'utf8' }).stdout;
  return { text, pages: Number(/Pages:\s+(\d+)/.exec(info)?.[1] ?? 0) };
}

// Opens a menu of the menu bar and chooses an item (under a sub-menu).
async function chooseMenu(top, ...path) {
  await program().locator('.menu-top', { hasText: top }).click();
  for (const [i, caption] of path.entries()) {
    // The item's own label: an item with a sub-menu holds its items' texts too.
    const item = program().locator('.menu-drop .menu-item > .label', { hasText: caption }).first();
    if (i < path.length - 1) await item.hover();
    else await item.click();
  }
}

test('the clerk makes a voucher format this machine\'s default, previews the slip with it and batch-prints three slips', async () => {
  await catchPdfs();
  await statusIs(0, '浏览');
  // One of the clerk's own slips (the clerk prints only those).
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  const grid = control('gdHead');
  await grid.locator('[role="row"]', { hasText: employee }).filter({ hasText: '2026/02/02' }).locator('.gcell').nth(2).click();
  await program().locator('.tab', { hasText: '详细字段' }).click();
  const who = await control('edTE001').inputValue();
  assert.equal(who, employee);

  // "资料" lists the slip's formats; 简易格式 becomes the default of this
  // employee's slips on this machine.
  await chooseMenu('资料', '凭证格式', '简易格式');
  const question = modalWith(/将格式\[简易格式\]设为本机默认格式/);
  await question.waitFor();
  await question.locator('[data-name="OK"]').click();
  await question.waitFor({ state: 'detached' });
  const userDef = readdirSync(folder, { recursive: true }).find((f) => String(f).endsWith('UserDef.ini'));
  assert.ok(userDef, 'UserDef.ini written');
  assert.match(readFileSync(join(folder, String(userDef)), 'utf8'), new RegExp(`VORN21_${who}=`));
  await program().locator('.menu-top', { hasText: '资料' }).click();
  await program().locator('.menu-item > .label', { hasText: '凭证格式' }).first().hover();
  await program().locator('.menu-item.checked > .label', { hasText: '简易格式' }).waitFor();
  await page.keyboard.press('Escape');

  // The preview comes as a PDF in the simple format: the slip's employee,
  // name and item in words, and no company heading (the standard's).
  await chooseMenu('资料', '预览');
  const preview = await nextPdf(1);
  assert.equal(preview.pages, 1);
  const [[name]] = sql(`SELECT MV002 FROM CMSMV WHERE MV001 = '${who}'`);
  assert.ok(preview.text.includes(who) && preview.text.includes(name), preview.text);
  const items = sql(`SELECT DISTINCT TE007 FROM PALTE WHERE TE001 = '${who}'`).map(([i]) => i);
  assert.ok(items.some((i) => preview.text.includes(i)), preview.text);
  assert.ok(!preview.text.includes('科文示范股份有限公司'), 'the simple format has no company heading');

  // Three of the clerk's slips ticked in the browse grid, printed as one
  // document.
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  for (const date of ['2026/01/05', '2026/01/31', '2026/02/01']) {
    await grid.locator('[role="row"]', { hasText: employee }).filter({ hasText: date })
      .locator('.gcell', { hasText: '\u2610' }).first().click();
    await page.keyboard.press('Space');
  }
  await grid.locator('.gcell', { hasText: '\u2611' }).nth(2).waitFor();
  await chooseMenu('整批处理', '整批打印');
  const batch = await nextPdf(2);
  assert.equal(batch.pages, 3, batch.text);
  await page.waitForFunction(() => document.body.dataset.printed === '1');
  assert.equal(await grid.locator('.gcell', { hasText: '\u2611' }).count(), 0, 'the selection is cleared');
  if (shots) await page.screenshot({ path: `${shots}/print-batch.png` });
});

// A workbook the browser downloaded, read with xlrd: the sheet's name and
// its rows as lists of cell texts.
function readWorkbook(file) {
  const script = 'import sys, json, xlrd\n'
    + 's = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n'
    + 'print(json.dumps([s.name, [[str(c.value) for c in s.row(r)] for r in range(s.nrows)]]))\n';
  const run = spawnSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

// The workbook's first page as an office suite prints it (LibreOffice
// headless to PDF, when it is installed; the pictures only).
function officeRender(file, picture) {
  if (spawnSync('sh', ['-c', 'command -v soffice']).status !== 0) return;
  const out = mkdtempSync(join(tmpdir(), 'corvane-office-'));
  const run = spawnSync('soffice', [`-env:UserInstallation=file://${out}/profile`, '--headless', '--convert-to', 'pdf',
    '--outdir', out, file], { encoding: 'utf8', timeout: 120000 });
  const pdf = readdirSync(out).find((f) => f.endsWith('.pdf'));
  assert.ok(pdf, `the office suite printed nothing: ${run.stdout}${run.stderr}`);
  const drawn = spawnSync('pdftoppm', ['-png', '-r', '90', '-f', '1', '-l', '1', '-singlefile', join(out, pdf), join(out, 'page')]);
  assert.equal(drawn.status, 0, String(drawn.stderr));
  copyFileSync(join(out, 'page.png'), picture);
  rmSync(out, { recursive: true, force: true });
}

test('the slips the clerk found go to a workbook with and without formats, and the browser receives it', async () => {
  await statusIs(0, '浏览');
  const [, total] = /\/(\d+)$/.exec(await panel(3).textContent());
  for (const [item, formatted] of [['资料转Excel(含格式)', true], ['资料转Excel(不含格式)', false]]) {
    const download = page.waitForEvent('download');
    await chooseMenu('汇出', item);
    const question = modalWith(/转出文档:[\s\S]*VORN21_\d{14}\.xls[\s\S]*是否打开文档/);
    await question.waitFor();
    if (shots && formatted) await page.screenshot({ path: `${shots}/export-question.png` });
    await question.locator('[data-name="Yes"]').click();
    const file = join(folder, `export-${formatted}.xls`);
    const received = await download;
    assert.match(received.suggestedFilename(), /^VORN21_\d{14}\.xls$/);
    await received.saveAs(file);
    const [sheet, rows] = readWorkbook(file);
    if (formatted) assert.equal(sheet, 'VORN21');
    // A title row, then one row per slip the program shows.
    assert.equal(rows.length, Number(total) + 1, `${item}: ${JSON.stringify(rows.slice(0, 2))}`);
    assert.ok(rows[0].includes('员工编号'), JSON.stringify(rows[0]));
    assert.equal(rows.slice(1).filter((r) => r.includes(employee)).length, Number(total), item);
    if (formatted && shots) officeRender(file, `${shots}/export-office.png`);
  }
});

test('the exported workbooks stay in the user\'s export folder, listed newest first on the menu and downloaded again', async () => {
  // The installation spells the folder "c_Data"; names are found without
  // regard to case. The workbooks of the last journey, the newest first.
  const exports = join(folder, 'client', readdirSync(join(folder, 'client')).find((n) => n.toLowerCase() === 'c_data'), 'clerk');
  const names = readdirSync(exports).filter((n) => /^VORN21_\d{14}\.xls$/.test(n)).sort().reverse();
  assert.ok(names.length >= 2, JSON.stringify(names));
  await close();
  await shell('btnExports').click();
  const list = page.locator('.form[aria-label="导出文件"]');
  await list.waitFor();
  try {
    const grid = list.locator('[data-name="grdFiles"]');
    await grid.locator('[role="row"]', { hasText: names[0] }).waitFor();
    assert.match(await grid.locator('[role="row"]').nth(1).textContent(), new RegExp(names[0]), 'the newest first');
    if (shots) await page.screenshot({ path: `${shots}/export-files.png` });
    const download = page.waitForEvent('download');
    await grid.locator('[role="row"]', { hasText: names[1] }).dblclick();
    const received = await download;
    assert.equal(received.suggestedFilename(), names[1]);
    const file = join(folder, 'again.xls');
    await received.saveAs(file);
    assert.deepEqual(readFileSync(file), readFileSync(join(exports, names[1])));
  } finally {
    await list.locator('[data-name="btnClose"]').click();
    await list.waitFor({ state: 'detached' });
  }
  await shell('btnOpenVORN21').click();
  await program().waitFor();
  await statusIs(0, '浏览');
});

// The form's bounds as the host last sent them (the element's style).
const bounds = () => program().evaluate((el) => ({
  left: parseInt(el.style.left, 10), top: parseInt(el.style.top, 10),
  width: parseInt(el.style.width, 10), height: parseInt(el.style.height, 10),
}));
const widthOf = (name) => control(name).evaluate((el) => parseInt(el.style.width, 10));

async function drag(locator, dx, dy) {
  const box = await locator.boundingBox();
  const x = box.x + Math.min(box.width / 2, 40);
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2, { steps: 3 });
  await page.mouse.move(x + dx, y + dy, { steps: 3 });
  await page.mouse.up();
}

test('the slip window moves by its title bar, grows by its border and fills the page on a double click', async () => {
  const start = await bounds();
  await drag(program().locator('.caption .title'), 60, 40);
  await page.waitForFunction(([caption, left, top]) => {
    const el = document.querySelector(`.form[aria-label="${caption}"]:not(.modal)`);
    return parseInt(el.style.left, 10) === left && parseInt(el.style.top, 10) === top;
  }, [CAPTION, start.left + 60, start.top + 40]);

  // The border's corner: the page control (alClient) grows with the form.
  const pages = await widthOf('pgHead');
  await drag(program().locator('[data-grip="se"]'), 120, 60);
  await page.waitForFunction(([caption, width]) => parseInt(document.querySelector(
    `.form[aria-label="${caption}"]:not(.modal) [data-name="pgHead"]`).style.width, 10) === width, [CAPTION, pages + 120]);
  const grown = await bounds();
  assert.deepEqual([grown.width - start.width, grown.height - start.height], [120, 60]);

  // A double click on the title fills the page; another restores the form.
  await program().locator('.caption .title').dblclick();
  await page.waitForFunction((caption) => {
    const r = document.querySelector(`.form[aria-label="${caption}"]:not(.modal)`).getBoundingClientRect();
    return r.left === 0 && r.top === 0 && r.width === window.innerWidth && r.height === window.innerHeight;
  }, CAPTION);
  assert.equal(await widthOf('pgHead'), pages + 120 + (1024 - grown.width));
  await program().locator('.caption .title').dblclick();
  await page.waitForFunction(([caption, left]) => parseInt(document.querySelector(
    `.form[aria-label="${caption}"]:not(.modal)`).style.left, 10) === left, [CAPTION, grown.left]);
  assert.deepEqual(await bounds(), grown);
});

test('hints show on the slip\'s edits and tool buttons', async () => {
  await program().locator('.tab').first().click();
  await control('edTE001').waitFor();
  assert.equal(await control('btnQuery').getAttribute('title'), '查询');
  assert.equal(await control('edTE001').getAttribute('title'), '[F2]员工信息查询');
});

test('the maximised slip\'s browse grid scrolls sideways to its last columns by keys and by Shift+wheel', async () => {
  await program().locator('[data-max]').click();
  await page.waitForFunction((caption) => document.querySelector(
    `.form[aria-label="${caption}"]:not(.modal)`).getBoundingClientRect().width === window.innerWidth, CAPTION);
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  const grid = control('gdHead');
  await grid.locator('[role="row"]', { hasText: employee }).first().waitFor();
  // Whether a column's title lies within the grid.
  const inView = async (title) => {
    const [g, t] = [await grid.boundingBox(), await title.boundingBox()];
    return !!t && t.x >= g.x && t.x + t.width <= g.x + g.width + 1;
  };
  const lastInView = () => inView(grid.locator('.grow.title .gcell').last());
  const approval = grid.locator('.grow.title .gcell', { hasText: /^审核码$/ });
  const leftCol = () => grid.evaluate((el) => Number(el.dataset.leftCol));
  assert.equal(await lastInView(), false, 'the last columns start out of view');
  assert.equal(await inView(approval), false);

  // By keys: End selects the last column, which comes into view.
  await grid.locator('[role="row"]', { hasText: employee }).first().locator('.gcell').first().click();
  await page.keyboard.press('End');
  await page.waitForFunction((caption) => Number(document.querySelector(
    `.form[aria-label="${caption}"]:not(.modal) [data-name="gdHead"]`).dataset.leftCol) > 0, CAPTION);
  assert.equal(await lastInView(), true);
  assert.equal(await inView(approval), true, 'the approval columns are in view');
  assert.ok(await grid.locator('.gcell.focus').count(), 'the current cell is drawn');
  if (shots) await page.screenshot({ path: `${shots}/slip-wide-grid.png` });
  await page.keyboard.press('Home');
  await page.waitForFunction((caption) => document.querySelector(
    `.form[aria-label="${caption}"]:not(.modal) [data-name="gdHead"]`).dataset.leftCol === '0', CAPTION);

  // By the wheel with Shift, a column a turn.
  const box = await grid.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.down('Shift');
  for (let turn = 0; turn < 40 && !(await lastInView()); ++turn) {
    const before = await leftCol();
    await page.mouse.wheel(0, 100);
    await page.waitForFunction(([caption, was]) => Number(document.querySelector(
      `.form[aria-label="${caption}"]:not(.modal) [data-name="gdHead"]`).dataset.leftCol) > was, [CAPTION, before]);
  }
  await page.keyboard.up('Shift');
  assert.equal(await lastInView(), true);
  // Back to the form's own size for what follows.
  await program().locator('[data-max]').click();
});

test('a slip is changed with F7 and F12 and deleted with F8 after the question', async () => {
  // The department change, chosen on the browse page.
  const grid = control('gdHead');
  await grid.locator('[role="row"]', { hasText: employee }).filter({ hasText: '2026/01/05' }).dblclick();
  await valueIs('edTE002', '2026/01/05');
  await page.keyboard.press('F7');
  await statusIs(0, '更改');
  await enter('edTE006', '补登资料');
  await statusIs(0, '浏览');
  assert.deepEqual(sql(`SELECT TE006, MODIFIER FROM PALTE WHERE TE001='${employee}' AND TE002='20260105' AND TE003='0002'`),
    [['补登资料', 'clerk']]);

  await page.keyboard.press('F8');
  await answer(/删除/, 'OK');
  await statusIs(0, '浏览');
  assert.deepEqual(slip(employee, '20260105', '0002'), []);
});

test('a second slip for the same employee, date and item is refused', async () => {
  await page.keyboard.press('F5');
  await statusIs(0, '新增');
  await enter('edTE001', employee);
  await enter('edTE002', '20260201');
  await chooseItem('薪资异动');
  await answer(/已存在，不可重复/, 'OK');
  assert.equal(await control('cboTE003').locator('.value').textContent(), '');
  await page.keyboard.press('Escape');
  await answer(/放弃/, 'OK');
  await statusIs(0, '浏览');
  assert.equal(slip(employee, '20260201', '0006').length, 1);
});

test('the change item is chosen by keyboard past an item already entered, and the menus open by keyboard', async () => {
  const combo = control('cboTE003');
  await page.keyboard.press('F5');
  await statusIs(0, '新增');
  await enter('edTE001', employee);
  await enter('edTE002', '20260201');
  // The list opens and closes with F4 and Alt+Down; Escape closes it too.
  await combo.click();
  assert.equal(await combo.getAttribute('aria-expanded'), 'true');
  await page.keyboard.press('Escape');
  assert.equal(await combo.getAttribute('aria-expanded'), 'false');
  await page.keyboard.press('F4');
  assert.equal(await combo.getAttribute('aria-expanded'), 'true');
  const texts = await combo.locator('.combo-list .citem').allTextContents();
  assert.ok(texts.length > 8, `every item is in the list: ${texts}`);
  const taken = texts.indexOf('薪资异动');  // entered for this employee and date before
  assert.ok(taken >= 0);
  // Down steps over the item already entered without a word; the item the
  // user stops on is the choice.
  for (let i = 0; i <= taken + 1; ++i) await page.keyboard.press('ArrowDown');
  await combo.locator('.combo-list .citem.on', { hasText: texts[taken + 1] }).waitFor();
  await page.keyboard.press('Enter');
  assert.equal(await combo.getAttribute('aria-expanded'), 'false');
  await page.keyboard.press('Alt+ArrowDown');
  assert.equal(await combo.getAttribute('aria-expanded'), 'true');
  await page.keyboard.press('Alt+ArrowUp');
  await page.keyboard.press('Tab');
  await combo.locator('.value', { hasText: texts[taken + 1] }).waitFor();
  assert.equal(await dialog().count(), 0, 'no message on the way');
  await page.keyboard.press('Escape');
  await answer(/放弃/, 'OK');
  await statusIs(0, '浏览');

  // Alt with the underlined letter opens a menu, a letter chooses in it;
  // F10 opens the first menu, the arrows walk the menus.
  await page.keyboard.press('Alt+d');
  await program().locator('.menu-top.open', { hasText: '资料' }).waitFor();
  await page.keyboard.press('a');
  await statusIs(0, '新增');
  await page.keyboard.press('Escape');
  await statusIs(0, '浏览');
  await page.keyboard.press('F10');
  const first = program().locator('.menu-top.open');
  await first.waitFor();
  const firstText = await first.textContent();
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction((t) => document.querySelector('.menu-top.open') && !document.querySelector('.menu-top.open').textContent.startsWith(t.slice(0, 2)), firstText);
  await page.keyboard.press('ArrowDown');
  await program().locator('.menu-item.hot').first().waitFor();
  await page.keyboard.press('Escape');
  assert.equal(await program().locator('.menu-top.open').count(), 0);
});

// Polls the database until check holds; a message the work shows on the
// way (a result, a question) is answered with its first of OK, Yes, and
// its text kept.
async function settle(check, told = []) {
  for (let i = 0; i < 150; ++i) {
    if (check()) return told;
    const box = page.locator('.form.modal').filter({ has: page.locator('[data-name="OK"], [data-name="Yes"]') });
    if (await box.count()) {
      told.push(await box.first().textContent());
      const yes = box.first().locator('[data-name="Yes"]');
      await (await yes.count() ? yes : box.first().locator('[data-name="OK"]')).click();
    }
    await page.waitForTimeout(200);
  }
  assert.fail(`the database did not follow; told: ${told.join(' | ')}`);
}

async function close() {
  if (!await program().count()) return;
  await program().locator('[data-close]').click();
  await program().waitFor({ state: 'detached' });
}

async function reopen() {
  await close();
  await shell('btnOpenVORN21').click();
  await program().waitFor();
  await statusIs(0, '浏览');
}

async function logIn(user) {
  await close();
  await shell('btnLogOut').click();
  await signIn(user);
  await shell('btnOpenVORN21').click();
  await program().waitFor();
  await statusIs(0, '浏览');
}

test('the approver approves the clerk\'s education change with the date dialog, and the employee record follows it and back', async () => {
  // The clerk logs out; the approver logs in.
  await logIn('approver');

  const where = `TE001='${employee}' AND TE002='20260202' AND TE003='0011'`;
  const [[before, after]] = sql(`SELECT TE004, TE005 FROM PALTE WHERE ${where}`);
  const education = () => sql(`SELECT MV014 FROM CMSMV WHERE MV001='${employee}'`)[0][0];
  const status = () => sql(`SELECT TE010 FROM PALTE WHERE ${where}`)[0][0];
  assert.notEqual(before, after);
  assert.equal(status(), 'N');

  await program().locator('.tab', { hasText: '信息浏览' }).click();
  await control('gdHead').locator('[role="row"]', { hasText: employee }).filter({ hasText: '2026/02/02' }).dblclick();
  await valueIs('edTE002', '2026/02/02');
  await control('btnConfirm').click();
  const dateDialog = page.locator('.form.modal', { has: page.locator('[data-name="edDate01"]') });
  await dateDialog.waitFor();
  if (shots) await page.screenshot({ path: `${shots}/approval-date.png` });
  await dateDialog.locator('[data-name="btnOK"]').click();
  await dateDialog.waitFor({ state: 'detached' });
  await settle(() => status() === 'Y');
  assert.equal(education(), after, 'the employee record carries the value after the change');
  assert.deepEqual(sql(`SELECT TE012 FROM PALTE WHERE ${where}`), [['approver']]);
  // The slip shows its "confirmed" stamp.
  await control('ImgConfirm').locator('.pic').waitFor();
  if (shots) await page.screenshot({ path: `${shots}/slip-approved.png` });

  // Cancelling the approval puts the value before the change back.
  await control('btnUnConfirm').click();
  await settle(() => status() === 'N');
  assert.equal(education(), before);
  await control('ImgConfirm').waitFor({ state: 'hidden' });
});

// Ticks the browse grid's rows of the given employees and dates.
// The browse grid's row of an employee and date, brought into the grid's
// window with the wheel when it lies below it.
async function rowOf(who, date) {
  const grid = control('gdHead');
  // The grid shows its rows before it is searched.
  await grid.locator('[role="row"]', { hasText: /E\d{5}/ }).first().waitFor();
  const row = grid.locator('[role="row"]', { hasText: who }).filter({ hasText: date });
  for (let i = 0; i < 30 && !await row.count(); ++i) {
    await grid.hover();
    await page.mouse.wheel(0, 120);
    await page.waitForTimeout(100);
  }
  return row;
}

async function tick(rows) {
  for (const [who, date] of rows) {
    const row = await rowOf(who, date);
    await row.locator('.gcell', { hasText: '\u2610' }).first().click();
    await page.keyboard.press('Space');
    await row.locator('.gcell', { hasText: '\u2611' }).waitFor();
  }
}

const statusOf = (who, date) => sql(`SELECT TE010 FROM PALTE WHERE TE001='${who}' AND TE002='${date}'`)[0][0];

test('the approver voids the slip and restores it with the same command', async () => {
  // The education change the approval left current.
  await valueIs('edTE002', '2026/02/02');
  const where = `TE001='${employee}' AND TE002='20260202'`;
  const flag = () => sql(`SELECT FLAG FROM PALTE WHERE ${where}`)[0][0];
  const saved = flag();
  for (const status of ['V', 'N']) {
    await control('btnInvalid').click();
    const question = modalWith(/确定要作废\(或还原\)此单据吗/);
    await question.waitFor();
    await question.locator('[data-name="OK"]').click();
    await question.waitFor({ state: 'detached' });
    await settle(() => statusOf(employee, '20260202') === status);
    assert.equal(await control('btnInvalid').getAttribute('aria-disabled'), null, 'a void slip can be restored');
  }
  // Each of the two is a save of its own, stamped by the server.
  assert.equal(flag(), saved + 2);
  assert.deepEqual(sql(`SELECT MODIFIER FROM PALTE WHERE ${where}`), [['approver']]);
});

test('the approver batch-approves five ticked slips of which two were approved already: three are approved', async () => {
  // Opened again, the program lists every slip (a refresh lists them from
  // the current one on).
  await reopen();
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  // The first slips in key order not in the workflow: three waiting for
  // approval and two approved long ago.
  const shown = (rows) => rows.map(([who, date]) => [who, shownDate(date)]);
  const pick = (status) => sql(`SELECT TE001, TE002 FROM PALTE WHERE TE010='${status}' AND TE013='N' ORDER BY TE001, TE002, TE003 LIMIT ${status === 'N' ? 3 : 2}`);
  const waiting = pick('N');
  const approved = pick('Y');
  assert.equal(waiting.length + approved.length, 5);
  // Ticked in the grid's order, scrolling down.
  await tick(shown([...waiting, ...approved].sort((a, b) => (a.join() < b.join() ? -1 : 1))));
  await chooseMenu('整批处理', '整批审核');
  const summary = modalWith(/共有3笔资料,成功3笔/);
  // A result the transaction reports on the way is acknowledged.
  await settle(() => waiting.every(([who, date]) => statusOf(who, date) === 'Y'));
  await summary.waitFor();
  if (shots) await page.screenshot({ path: `${shots}/batch-summary.png` });
  await summary.locator('[data-name="OK"]').click();
  await summary.waitFor({ state: 'detached' });
  for (const [who, date] of approved) assert.equal(statusOf(who, date), 'Y');
  assert.deepEqual(sql(`SELECT DISTINCT TE012 FROM PALTE WHERE TE001 || TE002 IN (${waiting.map(([w, d]) => `'${w}${d}'`).join(', ')})`),
    [['approver']]);
  assert.equal(await control('gdHead').locator('.gcell', { hasText: '\u2611' }).count(), 0, 'the selection is cleared');
});

test('the clerk finds the approval commands disabled, on a slip and on a selection', async () => {
  await logIn('clerk');
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  await control('gdHead').locator('[role="row"]', { hasText: employee }).filter({ hasText: '2026/02/02' }).locator('.gcell').nth(2).click();
  for (const name of ['btnConfirm', 'btnUnConfirm', 'btnInvalid']) {
    assert.equal(await control(name).getAttribute('aria-disabled'), 'true', name);
  }
  await tick([[employee, '2026/02/01']]);
  await program().locator('.menu-top', { hasText: '整批处理' }).click();
  for (const caption of ['整批审核', '整批撤销审核']) {
    await program().locator('.menu-drop .menu-item.disabled > .label', { hasText: caption }).waitFor();
  }
  await page.keyboard.press('Escape');
});

test('the restricted clerk\'s change of a slip of an employee outside the permitted departments is refused by the server', async () => {
  // A slip the restricted clerk entered before the limit was set: an
  // employee of a department the clerk may no longer touch.
  const [[who, date, remark]] = sql("SELECT TE001, TE002, TE006 FROM PALTE JOIN CMSMV ON MV001 = TE001 WHERE TE010 = 'N' "
    + `AND MV004 NOT IN ('D03', 'D09') AND TE001 <> '${employee}' ORDER BY TE001 LIMIT 1`);
  sql(`UPDATE PALTE SET CREATOR = 'clerk2' WHERE TE001 = '${who}' AND TE002 = '${date}'`);
  await logIn('clerk2');
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  const shown = shownDate(date);
  await (await rowOf(who, shown)).dblclick();
  await valueIs('edTE002', shown);
  await page.keyboard.press('F7');
  await statusIs(0, '更改');
  await control('edTE006').click();
  await page.keyboard.press('End');
  await page.keyboard.type('（补）');
  await page.keyboard.press('F12');
  const refusal = modalWith(/超出您的基础资料权限/);
  await refusal.waitFor();
  assert.match(await refusal.textContent(), new RegExp(who));
  if (shots) await page.screenshot({ path: `${shots}/base-rights-refused.png` });
  await refusal.locator('[data-name="OK"]').click();
  await refusal.waitFor({ state: 'detached' });
  await answer(/保存失败/, 'OK');
  assert.deepEqual(sql(`SELECT TE006 FROM PALTE WHERE TE001 = '${who}' AND TE002 = '${date}'`), [[remark]]);
  // What the clerk typed is still on the form.
  assert.match(await control('edTE006').inputValue(), /（补）$/);
});

// Keeps, in the page, what the status window showed while a long piece of
// work ran: the window as drawn once its gauge passed a third, and every
// position of its gauge.
async function watchStatusWindow() {
  await page.evaluate(() => {
    const seen = { html: '', positions: [], max: 0 };
    window.statusSeen = seen;
    const look = () => {
      const gauge = document.querySelector('.form [data-name="StatusBar"][role="progressbar"]');
      if (!gauge) return;
      const at = Number(gauge.getAttribute('aria-valuenow'));
      seen.max = Number(gauge.getAttribute('aria-valuemax'));
      if (seen.positions.at(-1) !== at) seen.positions.push(at);
      if (!seen.html && at >= seen.max / 3) seen.html = gauge.closest('.form').outerHTML;
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, attributes: true });
  });
}

test('a large export shows its status window in the browser, the gauge moving on while the rows are written', async () => {
  // The restricted clerk's refused change is given up.
  await page.keyboard.press('Escape');
  await answer(/放弃/, 'OK');
  await statusIs(0, '浏览');
  // Three thousand more slips: forty employees, seventy-five days each.
  sql('WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) '
    + 'INSERT INTO PALTE (COMPANY, CREATOR, USR_GROUP, FLAG, TE001, TE002, TE003, TE006, TE010, TE013) '
    + "SELECT 'DEMO', 'admin', 'G01', 1, printf('E%05d', 1 + i / 75), strftime('%Y%m%d', '2027-01-01', '+' || (i % 75) || ' days'), "
    + "'0002', '批量', 'N', 'N' FROM n");
  const [[count]] = sql('SELECT COUNT(*) FROM PALTE');
  await logIn('viewer');
  await watchStatusWindow();
  await chooseMenu('汇出', '资料转Excel(含格式)');
  const question = modalWith(/转出文档:[\s\S]*是否打开文档/);
  await question.waitFor({ timeout: 120000 });
  await question.locator('[data-name="No"]').click();
  await question.waitFor({ state: 'detached' });
  const seen = await page.evaluate(() => window.statusSeen);
  // The gauge runs over every slip, and the browser saw it move on.
  assert.equal(seen.max, count, JSON.stringify({ ...seen, html: undefined }));
  assert.ok(seen.positions.length >= 3 && seen.positions.at(-1) > seen.positions[1], JSON.stringify(seen.positions));
  assert.equal(await page.locator('[data-name="StatusBar"][role="progressbar"]').count(), 0, 'the window is gone');
  if (shots) {
    // The window as the page drew it, on a page of its own.
    const css = await page.evaluate(() => Array.from(document.styleSheets)
      .flatMap((sheet) => Array.from(sheet.cssRules).map((rule) => rule.cssText)).join('\n'));
    const still = await browser.context.newPage();
    await still.setViewportSize({ width: 800, height: 400 });
    await still.setContent(`<style>${css}</style>${seen.html}`);
    await still.locator('.form').screenshot({ path: `${shots}/export-status.png` });
    await still.close();
  }
});

// The sign-off journey: sign-off is turned on for the slip (confirmation
// goes through the workflow), and the clerk is given the right to confirm,
// which then only sends a slip for sign-off; two waiting slips of
// employees whose slips go to the personnel managers (the approver) alone,
// posted since sign-off was set up (sign-off status "0").
let sent;
const keyText = ([who, date, item]) => `${who}||${date}||${item}`;
// The keys as the inbox shows them.
const shownKeys = ([who, date, item]) => `${who} / ${date} / ${item}`;
const signOff = (slipKeys) => sql(`SELECT TE010, TE012, TE013 FROM PALTE WHERE TE001='${slipKeys[0]}' AND TE002='${slipKeys[1]}' AND TE003='${slipKeys[2]}'`)[0];
const inbox = () => page.locator('.form[aria-label="签核待办"]');

async function signInAgain(user) {
  await close();
  await shell('btnLogOut').click();
  await signIn(user);
}

// The clerk selects the slip on the browse page and sends its
// confirmation: the approval date, then urgency and related person.
async function sendForSignOff(slipKeys, picture) {
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  await (await rowOf(slipKeys[0], shownDate(slipKeys[1]))).dblclick();
  await valueIs('edTE001', slipKeys[0]);
  await valueIs('edTE002', shownDate(slipKeys[1]));
  // The sign-off button's own part sends the confirmation.
  await control('btnTessera').click({ position: { x: 8, y: 10 } });
  const dateDialog = page.locator('.form.modal', { has: page.locator('[data-name="edDate01"]') });
  await dateDialog.waitFor();
  await dateDialog.locator('[data-name="btnOK"]').click();
  const send = page.locator('.form.modal', { has: page.locator('[data-name="ed02"]') });
  await send.waitFor();
  assert.equal(await send.locator('[data-name="ed02"]').inputValue(), 'clerk', 'the sender is preset');
  if (picture) await page.screenshot({ path: picture });
  await send.locator('[data-name="btnOK"]').click();
  await send.waitFor({ state: 'detached' });
  // "sent" is acknowledged on the way.
  await settle(() => signOff(slipKeys)[2] === 'S');
  assert.equal(await control('btnEdit').getAttribute('aria-disabled'), 'true', 'a slip in the workflow is not changed');
}

async function openInbox() {
  await shell('btnInbox').click();
  await inbox().waitFor();
}

test('the clerk sends a slip for sign-off; the approver finds it in the inbox with its voucher picture and approves it', async () => {
  sql("UPDATE ADMSY SET SY002='Y' WHERE SY001='SYS060'");
  sql("UPDATE ADMMQ SET MQ003='C' WHERE MQ001='VORN21'");
  sql("UPDATE SYS_RIGHTS SET POWER_DATA='0,0,Y,YYYYNYYYYYYN,YNNNNNN,YNNNNNN' WHERE USER_ID='clerk' AND PROGRAM='VORN21'",
    join(folder, 'server', 'corvane.db'));
  // Two position changes the clerk entered for the second employee (whose
  // slips go to the personnel managers alone), posted since sign-off was
  // set up (sign-off status "0"), near the top of the browse grid.
  const [[second]] = sql('SELECT MIN(MV001) FROM CMSMV WHERE MV001 > (SELECT MIN(MV001) FROM CMSMV)');
  sent = [[second, '20260301', '0004'], [second, '20260302', '0004']];
  for (const [who, date, item] of sent) {
    sql('INSERT INTO PALTE (COMPANY, CREATOR, USR_GROUP, FLAG, TE001, TE002, TE003, TE004, TE005, TE006, TE010, TE011, TE013) '
      + `SELECT 'DEMO', 'clerk', 'G01', 1, MV001, '${date}', '${item}', MV005, `
      + `(SELECT MIN(MJ001) FROM CMSMJ WHERE MJ001 <> MV005), '签核', 'N', '${date}', '0' `
      + `FROM CMSMV WHERE MV001 = '${who}'`);
  }
  await logIn('clerk');
  await sendForSignOff(sent[0], shots && `${shots}/signoff-send.png`);
  // The job waits in the queue with the voucher's picture.
  const [[job, pictures]] = sql(`SELECT JX010, (SELECT COUNT(*) FROM JXJIMG WHERE JI001 = JX010) FROM JXJOBQUE WHERE JX003='${keyText(sent[0])}'`);
  assert.ok(job > 0 && pictures >= 1, JSON.stringify([job, pictures]));

  await signInAgain('approver');
  await openInbox();
  await inbox().locator('[data-name="grdJobs"] [role="row"]', { hasText: shownKeys(sent[0]) }).waitFor();
  // The form information the program handed over, with the sender.
  await page.waitForFunction(() => /员工编号: E\d+/.test(document.querySelector('.form[aria-label="签核待办"] [data-name="memInfo"]')?.value ?? ''));
  assert.match(await inbox().locator('[data-name="memInfo"]').inputValue(), new RegExp(`${sent[0][0]}[\\s\\S]*clerk`));
  // The picture is the voucher's page, scaled into the window.
  const pic = inbox().locator('[data-name="imgVoucher"] .pic');
  await pic.waitFor();
  const [width, height] = await pic.evaluate((el) => new Promise((done) => {
    const img = new Image();
    img.onload = () => done([img.naturalWidth, img.naturalHeight]);
    img.src = getComputedStyle(el).backgroundImage.slice(5, -2);
  }));
  assert.ok(width > 200 && height > 200 && width <= 384 && height <= 440, JSON.stringify([width, height]));
  if (shots) await page.screenshot({ path: `${shots}/signoff-inbox.png` });

  await inbox().locator('[data-name="edOpinion"]').click();
  await page.keyboard.type('同意');
  await inbox().locator('[data-name="btnApprove"]').click();
  await inbox().locator('[data-name="lblJobs"]', { hasText: '没有等待您签核的表单' }).waitFor();
  // Confirmed through the status change, by the approver, and the
  // workflow's approval recorded.
  assert.deepEqual(signOff(sent[0]), ['Y', 'approver', '3']);
  assert.deepEqual(sql(`SELECT COUNT(*) FROM JXJOBQUE WHERE JX003='${keyText(sent[0])}'`), [[0]]);
  const [[after]] = sql(`SELECT TE005 FROM PALTE WHERE TE001='${sent[0][0]}' AND TE002='${sent[0][1]}' AND TE003='${sent[0][2]}'`);
  const field = 'MV005';  // the position
  assert.deepEqual(sql(`SELECT ${field} FROM CMSMV WHERE MV001='${sent[0][0]}'`), [[after]], 'the employee record follows');
  await inbox().locator('[data-name="btnClose"]').click();
  await inbox().waitFor({ state: 'detached' });
});

test('a second slip is rejected and can be changed again; the clerk views the first slip\'s sign-off history', async () => {
  await signInAgain('clerk');
  await shell('btnOpenVORN21').click();
  await program().waitFor();
  await statusIs(0, '浏览');
  await sendForSignOff(sent[1]);

  await signInAgain('approver');
  await openInbox();
  await inbox().locator('[data-name="grdJobs"] [role="row"]', { hasText: shownKeys(sent[1]) }).waitFor();
  await inbox().locator('[data-name="edOpinion"]').click();
  await page.keyboard.type('资料不全');
  await inbox().locator('[data-name="btnReject"]').click();
  await inbox().locator('[data-name="lblJobs"]', { hasText: '没有等待您签核的表单' }).waitFor();
  assert.deepEqual(signOff(sent[1]), ['N', '', '2']);
  await inbox().locator('[data-name="btnClose"]').click();
  await inbox().waitFor({ state: 'detached' });

  // The clerk may change the rejected slip again.
  await signInAgain('clerk');
  await shell('btnOpenVORN21').click();
  await program().waitFor();
  await statusIs(0, '浏览');
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  await (await rowOf(sent[1][0], shownDate(sent[1][1]))).dblclick();
  await valueIs('edTE002', shownDate(sent[1][1]));
  assert.equal(await control('btnEdit').getAttribute('aria-disabled'), null, 'a rejected slip is changed again');

  // The first slip's history: who received it and who approved it.
  await program().locator('.tab', { hasText: '信息浏览' }).click();
  await (await rowOf(sent[0][0], shownDate(sent[0][1]))).dblclick();
  await valueIs('edTE002', shownDate(sent[0][1]));
  await control('btnTessera').locator('[data-dropdown]').click();
  await program().locator('.menu-item > .label', { hasText: '查看Tessera签核状况' }).click();
  const history = page.locator('.form.modal', { has: page.locator('[data-name="StringGrid1"]') });
  await history.waitFor();
  await history.locator('[role="row"]', { hasText: 'approver' }).first().waitFor();
  if (shots) await page.screenshot({ path: `${shots}/signoff-history.png` });
  await history.locator('[data-name="btnOK"]').click();
  await history.waitFor({ state: 'detached' });
});
