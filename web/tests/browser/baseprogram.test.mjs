// The positions program (Base01C.so, program code BASE01) end to end in
// Chromium: HaldenWorkCenter on a throwaway demo installation with its
// application server in the process. The administrator opens the program
// from the host's menu, moves with Ctrl+E and Ctrl+H, adds a position with
// F5 and saves it with F12, changes it with F7 and cancels with Esc (the
// discard question), deletes it with F8 (the delete question); the clerk
// may change but not delete a position of the group; the read-only user of
// the demo data finds add, change and delete disabled.
// The menus and the tool bar's add and cancel do what the keys do.
//
// CORVANE_BIN names the build's bin folder (corvane-demo and
// HALDEN/HaldenWorkCenter); CORVANE_BASE_PROGRAM the module Base01C.so,
// which is installed into the client's module folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser, startHost, stopHost } from './harness.mjs';

const CAPTION = '职务资料维护[科文示范]';
const shots = process.env.CORVANE_SCREENSHOT_DIR;

let folder;
let host;
let browser;
let page;
const output = [];

const control = (name) => page.locator(`[data-name="${name}"]`);
const program = () => page.locator(`.form[aria-label="${CAPTION}"]`);
const panel = (i) => program().locator('[data-name="StatusBar1"] .panel').nth(i);
const disabled = async (name) => (await program().locator(`[data-name="${name}"]`).getAttribute('aria-disabled')) === 'true';
// The coded-message dialog over the program (its caption is the program's).
const dialog = () => page.locator(`.form.modal[aria-label="${CAPTION}"]`);

// Types into an edit of the form: the form owns the text, so the page
// shows it once the form took it.
async function typeInto(name, value) {
  const shown = name === 'edPassword' ? '*'.repeat(value.length) : value;
  await control(name).click();
  await page.keyboard.type(value);
  await page.waitForFunction(([n, v]) => document.querySelector(`[data-name="${n}"]`)?.value === v, [name, shown]);
}

async function clearEdit(name) {
  const length = (await control(name).inputValue()).length;
  await control(name).click();
  await page.keyboard.press('End');
  for (let i = 0; i < length; ++i) await page.keyboard.press('Backspace');
  await page.waitForFunction((n) => document.querySelector(`[data-name="${n}"]`)?.value === '', name);
}

async function logIn(user) {
  await page.goto(host.url);
  await control('edUser').waitFor();
  await typeInto('edUser', user);
  await typeInto('edCompany', 'DEMO');
  await typeInto('edPassword', user);
  await control('btnOK').click();
  await control('btnOpenBASE01').waitFor();
}

async function openProgram() {
  assert.equal(await control('lblBASE01').textContent(), 'BASE01  职务资料维护');
  await control('btnOpenBASE01').click();
  await program().waitFor();
  await panel(3).filter({ hasText: '1/10' }).waitFor();
}

async function statusIs(i, text) {
  await panel(i).filter({ hasText: new RegExp(`^${text.replace(/[/[\]]/g, '\\$&')}$`) }).waitFor();
}

// Answers the dialog that asks the question with the button.
async function answer(question, button) {
  const box = dialog();
  await box.waitFor();
  assert.match(await box.textContent(), question);
  await box.locator(`[data-name="${button}"]`).click();
  await box.waitFor({ state: 'detached' });
}

before(async () => {
  const bin = process.env.CORVANE_BIN;
  if (!bin) throw new Error('CORVANE_BIN must name the build\'s bin folder');
  const module = process.env.CORVANE_BASE_PROGRAM;
  if (!module) throw new Error('CORVANE_BASE_PROGRAM must name Base01C.so');
  folder = mkdtempSync(join(tmpdir(), 'corvane-base-'));
  const made = spawnSync(join(bin, 'corvane-demo'), [folder], { encoding: 'utf8' });
  assert.equal(made.status, 0, `corvane-demo failed:\n${made.stdout}${made.stderr}`);
  copyFileSync(module, join(folder, 'client', 'C_PKG', 'Base01C.so'));
  host = await startHost(bin, join(folder, 'registry.ini'), output);
  browser = await startBrowser();
  page = browser.context.pages()[0] || (await browser.context.newPage());
});

after(async () => {
  await browser?.close();
  await stopHost(host);
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test('the administrator opens the positions program from the menu', async () => {
  await logIn('admin');
  await openProgram();
  await statusIs(0, '浏览');
  await statusIs(2, '单据笔数');
  await statusIs(4, '127.0.0.1 - 211');
  for (const name of ['btnAdd', 'btnQuery', 'btnEdit', 'btnDelete', 'btnPrint', 'btnFirst', 'btnLast'])
    assert.equal(await disabled(name), false, name);
  // The edit panel takes input only while a record is entered.
  assert.equal(await disabled('edCode'), true);
  if (shots) await page.screenshot({ path: `${shots}/baseprogram-browse.png` });
});

test('the menus show the commands with their keys and run them', async () => {
  await program().locator('.menu-top', { hasText: '资料' }).click();
  const item = (caption) => program().locator('.menu-item', { hasText: caption });
  await item('新增').waitFor();
  for (const [caption, key] of [['新增', 'F5'], ['查询', 'F6'], ['更改', 'F7'], ['删除', 'F8'], ['第一个', 'Ctrl+H'], ['最后一个', 'Ctrl+E']])
    assert.equal(await item(caption).locator('.shortcut').textContent(), key, caption);
  if (shots) await page.screenshot({ path: `${shots}/baseprogram-menu.png` });
  await item('更改').click();
  await statusIs(0, '更改');
  // While changing, the menu's add is off.
  await program().locator('.menu-top', { hasText: '资料' }).click();
  assert.match(await item('新增').getAttribute('class'), /disabled/);
  await program().locator('.menu-top', { hasText: '资料' }).click();
  await page.keyboard.press('Escape');
  await answer(/资料已修改/, 'OK');
  await statusIs(0, '浏览');
});

test('Ctrl+E goes to the last position fetched and Ctrl+H back to the first', async () => {
  await page.keyboard.press('Control+e');
  await statusIs(3, '6/10');
  await page.keyboard.press('Control+h');
  await statusIs(3, '1/10');
});

test('F5 adds a position, typed and saved with F12', async () => {
  await page.keyboard.press('F5');
  await statusIs(0, '新增');
  for (const name of ['btnAdd', 'btnEdit', 'btnDelete', 'btnFirst'])
    assert.equal(await disabled(name), true, name);
  assert.equal(await disabled('btnOK'), false);
  await typeInto('edCode', 'Z01');
  await typeInto('edName', '网页职位');
  if (shots) await page.screenshot({ path: `${shots}/baseprogram-insert.png` });
  await page.keyboard.press('F12');
  await statusIs(0, '浏览');
  await program().locator('[data-name="gdMain"]', { hasText: '网页职位' }).waitFor();
  // The positions the user had are listed again, the new one among them.
  await panel(3).filter({ hasText: /^\d+\/11$/ }).waitFor();
  assert.equal(await disabled('btnEdit'), false);
});

test('F7 changes it and Esc cancels after the discard question', async () => {
  await page.keyboard.press('F7');
  await statusIs(0, '更改');
  await clearEdit('edName');
  await typeInto('edName', '改名');
  await page.keyboard.press('Escape');
  await answer(/资料已修改，确定放弃修改吗/, 'OK');
  await statusIs(0, '浏览');
  await page.waitForFunction(() => document.querySelector('[data-name="edName"]')?.value === '网页职位');
});

test('F8 deletes it after the delete question', async () => {
  await page.keyboard.press('F8');
  await answer(/确定删除此笔资料吗/, 'OK');
  await statusIs(0, '浏览');
  // One fewer; the others stay listed.
  await panel(3).filter({ hasText: /^\d+\/10$/ }).waitFor();
  assert.equal(await program().locator('[data-name="gdMain"]', { hasText: '网页职位' }).count(), 0);
  assert.equal(await disabled('btnEdit'), false);
});

test('the tool bar adds and cancels as the keys do', async () => {
  await program().locator('[data-name="btnAdd"]').click();
  await statusIs(0, '新增');
  await typeInto('edCode', 'Z02');
  await program().locator('[data-name="btnCancel"]').click();
  await answer(/新增资料尚未保存，确定放弃吗/, 'OK');
  await statusIs(0, '浏览');
  // Back on the position the user was on, among the others.
  await page.waitForFunction(() => /^J\d+$/.test(document.querySelector('[data-name="edCode"]')?.value ?? ''));
  await panel(3).filter({ hasText: /^\d+\/10$/ }).waitFor();
  // Esc while browsing closes the program.
  await page.keyboard.press('Escape');
  await program().waitFor({ state: 'detached' });
});

// The host serves one login: another user needs a host of their own.
async function restartAs(user) {
  await browser.close();
  await stopHost(host);
  host = await startHost(process.env.CORVANE_BIN, join(folder, 'registry.ini'), output);
  browser = await startBrowser();
  page = browser.context.pages()[0] || (await browser.context.newPage());
  await logIn(user);
}

test('the clerk may change but not delete a position of the group', async () => {
  await restartAs('clerk');
  await openProgram();
  // J01 is the administrator's, of the clerk's group G01.
  for (const name of ['btnAdd', 'btnEdit', 'btnQuery', 'btnPrint']) assert.equal(await disabled(name), false, name);
  assert.equal(await disabled('btnDelete'), true);
});

test('the read-only user finds add, change and delete disabled', async () => {
  await restartAs('viewer');
  await openProgram();
  for (const name of ['btnAdd', 'btnEdit', 'btnDelete']) assert.equal(await disabled(name), true, name);
  for (const name of ['btnQuery', 'btnPrint', 'btnFirst', 'btnLast']) assert.equal(await disabled(name), false, name);
  // The keys do nothing either.
  for (const key of ['F5', 'F7', 'F8']) await page.keyboard.press(key);
  await statusIs(0, '浏览');
  assert.equal(await dialog().count(), 0);
});
