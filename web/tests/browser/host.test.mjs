// The host shell end to end in Chromium: HaldenWorkCenter on a throwaway
// demo installation (made by corvane-demo), its application server in the
// process on the SQLite demo database. A refused password, the login of
// the administrator, the program menu the server gives, the test program
// opened and closed, a program whose form raises while shown, the look-up
// window, documents a program opens, and a tab closed while a dialog
// waits (the host runs with a grace period of one second), log-out, and
// a tab whose host was started afresh.
//
// CORVANE_BIN names the build's bin folder (corvane-demo and
// HALDEN/HaldenWorkCenter); CORVANE_TEST_PROGRAM the test program module
// (TestPrgC.so), which is installed into the client's module folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startBrowser, startHost, stopHost } from './harness.mjs';

let folder;
let host;
let browser;
let page;
const output = [];

const control = (name) => page.locator(`[data-name="${name}"]`);
const shots = process.env.CORVANE_SCREENSHOT_DIR;
// The message box over the login form (itself a modal form).
const errorDialog = () => page.locator('.form.modal[aria-label="错误"]');

// The first line the host printed from since on that matches.
async function hostSays(pattern, since = 0) {
  for (let i = 0; i < 300; ++i) {
    const line = output.slice(since).find((l) => pattern.test(l));
    if (line) return line;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the host never printed ${pattern}; last lines:\n${output.slice(-8).join('\n')}`);
}

const testProgram = () => page.locator('.form[aria-label="Test program"]');

async function openTestProgram() {
  await control('btnOpenTestPrg').click();
  await testProgram().waitFor();
  return testProgram();
}

async function closeTestProgram() {
  await testProgram().locator('[data-close]').click();
  await testProgram().waitFor({ state: 'detached' });
}

// Types into an edit of the form: the form owns the text, so the page
// shows it once the form took it.
// The password edit is sent only its marks, never the text.
async function typeInto(name, value) {
  const shown = name === 'edPassword' ? '*'.repeat(value.length) : value;
  await control(name).click();
  await page.keyboard.type(value);
  await page.waitForFunction(([n, v]) => document.querySelector(`[data-name="${n}"]`)?.value === v, [name, shown]);
  if (name === 'edPassword') assert.equal(await control(name).getAttribute('type'), 'password');
}

async function clearEdit(name) {
  const length = (await control(name).inputValue()).length;
  await control(name).click();
  await page.keyboard.press('End');
  for (let i = 0; i < length; ++i) await page.keyboard.press('Backspace');
  await page.waitForFunction((n) => document.querySelector(`[data-name="${n}"]`)?.value === '', name);
}

before(async () => {
  const bin = process.env.CORVANE_BIN;
  if (!bin) throw new Error('CORVANE_BIN must name the build\'s bin folder');
  folder = mkdtempSync(join(tmpdir(), 'corvane-host-'));
  const made = spawnSync(join(bin, 'corvane-demo'), [folder], { encoding: 'utf8' });
  assert.equal(made.status, 0, `corvane-demo failed:\n${made.stdout}${made.stderr}`);
  if (process.env.CORVANE_TEST_PROGRAM)
    copyFileSync(process.env.CORVANE_TEST_PROGRAM, join(folder, 'client', 'C_PKG', 'TestPrgC.so'));
  host = await startHost(bin, join(folder, 'registry.ini'), output, ['--grace', '1']);
  browser = await startBrowser();
  page = browser.context.pages()[0] || (await browser.context.newPage());
  await page.goto(host.url);
  await control('edUser').waitFor();
});

after(async () => {
  await browser?.close();
  if (host && host.child.exitCode === null) host.child.kill('SIGTERM');
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test('the login form asks for the user, the company and the password, in the user\'s language', async () => {
  assert.equal(await page.locator('.form .caption .title').first().textContent(), 'HaldenWorkCenter - 登录');
  for (const [name, label] of [['lblUser', '用户代号'], ['lblCompany', '公司'], ['lblPassword', '密码']])
    assert.equal(await control(name).textContent(), label);
});

test('a wrong password is refused with a clear message and the form stays', async () => {
  await typeInto('edUser', 'admin');
  await typeInto('edCompany', 'DEMO');
  if (shots) await page.screenshot({ path: `${shots}/host-login.png` });
  await typeInto('edPassword', 'not-the-password');
  await control('btnOK').click();
  const dialog = errorDialog();
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /用户代号或密码不正确。/);
  await dialog.locator('[data-name="OK"]').click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await control('lblStatus').textContent(), '用户代号或密码不正确。');
  // The password is cleared for the next try; the user and company stay.
  await page.waitForFunction(() => document.querySelector('[data-name="edPassword"]').value === '');
  assert.equal(await control('edUser').inputValue(), 'admin');
});

test('an unknown company is refused although the password is right', async () => {
  await clearEdit('edCompany');
  await typeInto('edCompany', 'NOPE');
  await typeInto('edPassword', 'admin');
  await control('btnOK').click();
  const dialog = errorDialog();
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /不能使用公司 NOPE/);
  await dialog.locator('[data-name="OK"]').click();
  await dialog.waitFor({ state: 'detached' });
});

test('the administrator logs in and sees the programs the server gives', async () => {
  await clearEdit('edCompany');
  await typeInto('edCompany', 'DEMO');
  await typeInto('edPassword', 'admin');
  await control('btnOK').click();
  await control('btnOpenTestPrg').waitFor();
  assert.equal(await page.locator('.form .caption .title').first().textContent(), 'HaldenWorkCenter - admin / DEMO');
  // Both programs of the demo, with their names from the server, and the
  // add right of the administrator.
  assert.equal(await control('lblTestPrg').textContent(), 'TestPrg  测试程序');
  assert.equal(await control('lblVORN21').textContent(), 'VORN21  人事异动单');
  await control('btnNewTestPrg').waitFor();
  if (shots) await page.screenshot({ path: `${shots}/host-menu.png` });
});

test('the test program opens with the login identity and closes again', async () => {
  const menu = page.locator('.form[aria-label="HaldenWorkCenter - admin / DEMO"]');
  await control('btnOpenTestPrg').click();
  const program = page.locator('.form[aria-label="Test program"]');
  await program.waitFor();
  // [user, company, company database, 0, host name]
  assert.equal(await program.locator('[data-name="lblOpen"]').textContent(), 'admin|DEMO|demo|0|HaldenWorkCenter');
  await program.locator('[data-close]').click();
  await program.waitFor({ state: 'detached' });
  await menu.locator('[data-name="lblStatus"]', { hasText: '已关闭。' }).waitFor();
  assert.match(await menu.locator('[data-name="lblStatus"]').textContent(), /^TestPrg 已关闭。$/i);
});

test('a program whose form raises while shown is reported and the menu stays usable', async () => {
  // The test program's switch: its next opening raises while shown.
  const program = await openTestProgram();
  await program.locator('[data-name="btnFailNext"]').click();
  await closeTestProgram();
  await control('btnOpenTestPrg').click();
  const dialog = errorDialog();
  await dialog.waitFor();
  assert.match(await dialog.textContent(),
    /程序 \[TESTPRG\] 因错误而中止：The test form failed while it was shown\./);
  if (shots) await page.screenshot({ path: `${shots}/host-program-error.png` });
  await dialog.locator('[data-name="OK"]').click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await testProgram().count(), 0);
  // The switch is spent: the program opens again from the menu.
  await openTestProgram();
  await closeTestProgram();
});

test('the look-up window filters by typing and picks by Enter, by mouse and several rows', async () => {
  const program = await openTestProgram();
  const lookup = page.locator('.form.modal[aria-label="部门信息查询"]');
  const row = (code) => lookup.locator('[data-name="grdRows"] [data-row]', { hasText: code });
  const fieldIs = (name, value) => page.waitForFunction(([n, v]) =>
    document.querySelector(`.form[aria-label="Test program"] [data-name="${n}"]`)?.value === v, [name, value]);

  // F2 on the code field; the filter box has the focus: typing filters on
  // the server; Enter picks the one row left.
  await program.locator('[data-name="edDept"]').click();
  await page.keyboard.press('F2');
  await lookup.waitFor();
  await row('D10').waitFor();
  await page.keyboard.type('财务');
  await lookup.locator('[data-name="grdRows"] [data-row="2"]').waitFor({ state: 'detached' });
  assert.match(await row('D04').textContent(), /财务部/);
  if (shots) await page.screenshot({ path: `${shots}/host-lookup.png` });
  await page.keyboard.press('Enter');
  await lookup.waitFor({ state: 'detached' });
  await fieldIs('edDept', 'D04');

  // With the mouse: a click chooses the row, OK picks it; a double click
  // picks at once.
  await page.keyboard.press('F2');
  await lookup.waitFor();
  await row('D07').click();
  await row('D07').locator('.gcell.focus').waitFor();
  await lookup.locator('[data-name="btnOK"]').click();
  await lookup.waitFor({ state: 'detached' });
  await fieldIs('edDept', 'D07');
  await page.keyboard.press('F2');
  await lookup.waitFor();
  await row('D02').dblclick();
  await lookup.waitFor({ state: 'detached' });
  await fieldIs('edDept', 'D02');

  // Several at once: Space marks the chosen rows, Enter hands them back in
  // the order marked.
  await program.locator('[data-name="edDepts"]').click();
  await page.keyboard.press('F2');
  await lookup.waitFor();
  for (const code of ['D05', 'D03']) {
    await row(code).click();
    await row(code).locator('.gcell.focus').waitFor();
    await page.keyboard.press('Space');
    await row(code).locator('.gcell', { hasText: '*' }).waitFor();
  }
  await page.keyboard.press('Enter');
  await lookup.waitFor({ state: 'detached' });
  await fieldIs('edDepts', 'D05,D03');
  // Esc cancels and leaves the field as it was.
  await page.keyboard.press('F2');
  await lookup.waitFor();
  await page.keyboard.press('Escape');
  await lookup.waitFor({ state: 'detached' });
  await fieldIs('edDepts', 'D05,D03');
  await closeTestProgram();
});

test('a document the program opens comes as a download, a PDF in a new tab, a missing one as a message', async () => {
  const csv = join(folder, 'list.csv');
  const pdf = join(folder, 'report.pdf');
  writeFileSync(csv, 'code,name\nD01,总经理室\n');
  writeFileSync(pdf, '%PDF-1.4\n%%EOF\n');
  const program = await openTestProgram();
  const openDocument = async (path) => {
    const field = program.locator('[data-name="edDocument"]');
    if ((await field.inputValue()) !== '') await clearEdit('edDocument');
    await typeInto('edDocument', path);
    await program.locator('[data-name="btnOpenDocument"]').click();
  };

  const download = page.waitForEvent('download');
  await openDocument(csv);
  const saved = await download;
  assert.equal(saved.suggestedFilename(), 'list.csv');
  assert.equal(readFileSync(await saved.path(), 'utf8'), 'code,name\nD01,总经理室\n');
  // The address served the file once.
  const again = await page.request.get(saved.url());
  assert.equal(again.status(), 404);

  const tab = page.context().waitForEvent('page');
  await openDocument(pdf);
  const viewer = await tab;
  await viewer.waitForURL(/\/file\/[0-9a-f]{32}$/);
  await viewer.close();

  await openDocument(join(folder, 'missing.pdf'));
  const dialog = errorDialog();
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /无法打开文件 missing\.pdf：文件不存在。/);
  await dialog.locator('[data-name="OK"]').click();
  await dialog.waitFor({ state: 'detached' });
  await closeTestProgram();
});

test('a tab closed while a dialog waits: after the grace period the host answers with the menu', async () => {
  const program = await openTestProgram();
  await program.locator('[data-name="edName"]').click();
  await page.keyboard.type('Zhang');
  await page.waitForFunction(() =>
    document.querySelector('.form[aria-label="Test program"] [data-name="edName"]')?.value === 'Zhang');
  await program.locator('[data-name="btnAsk"]').click();
  await page.locator('.form.modal[aria-label="Confirm"]').waitFor();

  const since = output.length;
  await page.close();
  // One line per program closed, with the work it dropped.
  const line = await hostSays(/Closing TESTPRG \(测试程序\): it had unsaved changes, which are dropped\./, since);
  assert.ok(line);

  page = await browser.context.newPage();
  await page.goto(host.url);
  await control('btnOpenTestPrg').waitFor();
  await control('lblStatus').filter({ hasText: 'TESTPRG 已关闭。' }).waitFor();
  assert.equal(await testProgram().count(), 0);
  assert.equal(await page.locator('.form.modal').count(), 0);
  assert.equal(host.child.exitCode, null);
  // The menu works on.
  await openTestProgram();
  await closeTestProgram();
});

test('log out asks the open program, then the login comes back and the host runs on', async () => {
  const program = await openTestProgram();
  await program.locator('[data-name="edName"]').click();
  await page.keyboard.type('Li');
  await page.waitForFunction(() =>
    document.querySelector('.form[aria-label="Test program"] [data-name="edName"]')?.value === 'Li');
  await control('btnLogOut').click();
  // The program's close question; Cancel keeps everything as it was.
  const ask = page.locator('.form.modal[aria-label="Confirm"]');
  await ask.waitFor();
  await ask.locator('[data-name="Cancel"]').click();
  await ask.waitFor({ state: 'detached' });
  assert.equal(await testProgram().count(), 1);
  await control('btnLogOut').waitFor();
  await control('btnLogOut').click();
  await ask.waitFor();
  await ask.locator('[data-name="No"]').click();
  await control('edUser').waitFor();
  assert.equal(await testProgram().count(), 0);
  assert.equal(await control('btnOpenTestPrg').count(), 0);
  assert.equal(await control('edUser').inputValue(), '');
  // Cancel on the login leaves the login there; the host keeps running.
  await typeInto('edUser', 'admin');
  await control('btnCancel').click();
  await page.waitForFunction(() => document.querySelector('[data-name="edUser"]')?.value === '');
  assert.equal(host.child.exitCode, null);
  // And the next login works.
  await typeInto('edUser', 'admin');
  await typeInto('edCompany', 'DEMO');
  await typeInto('edPassword', 'admin');
  await control('btnOK').click();
  await control('btnOpenTestPrg').waitFor();
});

test('a tab whose host restarted returns to the login page; one whose address is gone says so', async () => {
  await control('btnOpenTestPrg').waitFor();
  const oldUrl = host.url;
  await stopHost(host);
  await page.locator('#banner', { hasText: '正在重新连接' }).waitFor();
  // The installation keeps its address: the tab finds the new start's
  // login by itself, the earlier start's forms gone.
  host = await startHost(process.env.CORVANE_BIN, join(folder, 'registry.ini'), output, ['--grace', '1']);
  assert.equal(host.url, oldUrl);
  await control('edUser').waitFor({ timeout: 20000 });
  await page.locator('#banner').waitFor({ state: 'hidden' });
  assert.equal(await control('btnOpenTestPrg').count(), 0);
  assert.match(readFileSync(join(folder, 'client', 'HaldenWorkCenter.ini'), 'latin1'), /Secret=[0-9a-f]{32}/);

  // The kept address removed: the same port, a new secret; the page's
  // address is not known to it.
  const port = new URL(host.url).port;
  await stopHost(host);
  await page.locator('#banner', { hasText: '正在重新连接' }).waitFor();
  rmSync(join(folder, 'client', 'HaldenWorkCenter.ini'));
  host = await startHost(process.env.CORVANE_BIN, join(folder, 'registry.ini'), output, ['--grace', '1', '--port', port]);
  assert.notEqual(host.url, oldUrl);
  await page.locator('#banner', { hasText: '主机已重新启动' }).waitFor({ timeout: 20000 });
  assert.equal(await page.locator('.form').count(), 0);
  // The new address shows the new start's login.
  await page.goto(host.url);
  await control('edUser').waitFor();
});
