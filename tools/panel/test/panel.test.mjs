// orvoctl panel in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, against the virtual simulator. One browser, one page, the
// cases in order as a test engineer would go: the access rules (without the
// browser), the device, a sine and an ECG from the controls, the strip, a
// value refused with orvoctl's message, a live change, a rhythm with its
// beat labels, freeze, stop, a short sequence to its report. Every request
// of the page stays on 127.0.0.1 and the console stays clean. Screenshots of
// the main states go to PANEL_SCREENSHOTS.
//
// Environment: ORVOCTL, ORVO_SIM (the built programs), CHROMIUM (default
// /usr/bin/chromium), PANEL_SCREENSHOTS (default ./screenshots),
// PANEL_RECORDINGS (a folder of recordings to offer).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

const ORVOCTL = process.env.ORVOCTL;
const ORVO_SIM = process.env.ORVO_SIM;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const SHOTS = process.env.PANEL_SCREENSHOTS || path.resolve('screenshots');
const RECORDINGS = process.env.PANEL_RECORDINGS || '';
const FPS_SECONDS = 3;

const work = mkdtempSync(path.join(os.tmpdir(), 'orvo-panel-test-'));
const env = { ...process.env, ORVO_PATH_FORMAT: `${work}/ttyACM%d`, ORVO_LOCK_DIR: `${work}/lock`, ORVO_PORT: '0' };
let sim, panel, browser, page, address, port, token;
const requests = [];
const consoleErrors = [];

function waitForLine(child, pattern, ms) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`no ${pattern} within ${ms} ms: ${text}`)), ms);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = text.match(pattern);
      if (match) { clearTimeout(timer); resolve(match); }
    });
    child.on('exit', (code) => reject(new Error(`exited with ${code}: ${text}`)));
  });
}

function exitOf(child) {
  return new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
}

// A request as a stranger would send it: any Host, Origin and cookie.
function raw(method, pathname, headers = {}, body = '') {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, method, path: pathname, headers }, (response) => {
      response.resume();
      resolve(response);
      response.destroy();
    });
    request.on('error', reject);
    request.end(body);
  });
}

const byTestId = (id) => `[data-testid="${id}"]`;
const text = (id) => page.$eval(byTestId(id), (e) => e.textContent);
const shot = (name) => page.screenshot({ path: path.join(SHOTS, name), fullPage: true });

async function waitForText(id, pattern, ms = 5000) {
  await page.waitForFunction((sel, source) => new RegExp(source).test(document.querySelector(sel).textContent),
    { timeout: ms }, byTestId(id), pattern.source);
  return text(id);
}

async function setField(id, value) {
  const input = await page.$(byTestId(id));
  await input.click({ clickCount: 3 });
  await input.press('Backspace');
  await input.type(value);
}

async function pick(value) {
  await page.select(byTestId('source'), value);
}

async function playing() {
  return page.evaluate(() => fetch('/api/status').then((r) => r.json()).then((s) => s.device));
}

before(async () => {
  assert.ok(ORVOCTL && ORVO_SIM, 'ORVOCTL and ORVO_SIM name the built programs');
  mkdirSync(SHOTS, { recursive: true });
  sim = spawn(ORVO_SIM, ['--dir', work, '--port', '0', '--stats'], { stdio: ['ignore', 'pipe', 'inherit'] });
  for (let i = 0; i < 50 && !existsSync(`${work}/ttyACM0`); i++) await new Promise((r) => setTimeout(r, 100));
  const args = ['panel', '--no-open'];
  if (RECORDINGS) args.push('--recordings', RECORDINGS);
  panel = spawn(ORVOCTL, args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
  [, address, port, token] = await waitForLine(panel, /panel: (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]{64}))\n/, 10000);
  port = Number(port);
  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: mkdtempSync(path.join(work, 'chromium-')),
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  page.on('request', (request) => requests.push(request.url()));
  page.on('console', (message) => { if (message.type() === 'error') consoleErrors.push(message.text()); });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
});

after(async () => {
  if (browser) await browser.close();
  if (panel && panel.exitCode === null) panel.kill('SIGTERM');
  if (sim && sim.exitCode === null) sim.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
});

describe('orvoctl panel', () => {
  it('refuses requests without the token, from other hosts and from other sites', async () => {
    const cookie = `orvo_panel_${port}=${token}`;
    const host = `127.0.0.1:${port}`;
    const cases = [
      ['GET', '/', {}, 401],
      ['GET', '/api/strip', {}, 401],
      ['GET', '/api/status', { Cookie: `orvo_panel_${port}=${'0'.repeat(64)}` }, 403],
      ['GET', `/?token=${'f'.repeat(64)}`, {}, 403],
      ['GET', '/api/status', { Host: `rebound.example:${port}`, Cookie: cookie }, 403],
      ['GET', '/api/strip', { Host: `rebound.example:${port}`, Cookie: cookie }, 403],
      ['POST', '/api/stop', { Host: host, Origin: 'http://evil.example', Cookie: cookie }, 403],
      ['GET', '/api/status', { Host: host, Cookie: cookie }, 200],
      ['GET', `/?token=${token}`, { Host: host }, 303],
    ];
    for (const [method, pathname, headers, status] of cases) {
      const response = await raw(method, pathname, { Host: host, ...headers });
      assert.equal(response.statusCode, status, `${method} ${pathname} ${JSON.stringify(headers)}`);
      if (status === 303) assert.match(response.headers['set-cookie'][0], /HttpOnly; SameSite=Strict/);
    }
  });

  it('loads and shows the device', async () => {
    await page.goto(address, { waitUntil: 'domcontentloaded' });
    assert.equal(new URL(page.url()).search, '', 'the token leaves the address bar');
    assert.match(await waitForText('status', /^connected: ZRN/), /ZRN0A3F-070042/);
    assert.equal(await text('serial'), 'ZRN0A3F-070042');
    assert.match(await text('library'), /^liborvo \d+\.\d+\.\d+\.\d+$/);
    assert.match(await text('tables'), /stand-ins|published/);
  });

  it('plays a sine from its controls, and the simulator receives it', async () => {
    await pick('function:sine');
    await setField('amplitude', '2');
    await setField('frequency', '5');
    await page.click(byTestId('play'));
    assert.equal(await waitForText('playing', /^sine/), 'sine at 5 Hz');
    const before = (await playing()).samplesPlayed;
    await new Promise((r) => setTimeout(r, 500));
    const status = await playing();
    assert.ok(status.samplesPlayed > before + 10000, 'the device takes about 40000 samples/s');
    // The library's own counters, shown as it reports them (a loaded machine may make a request late).
    await waitForText('late-requests', /^[\d,]+$/);
    assert.equal(await text('ring-underruns'), '0', 'no recording plays, so no ring ran dry');
  });

  it('plays an ECG and draws the strip at 20 frames/s or more without losing a block', async () => {
    await pick('function:ecg');
    await setField('bpm', '72');
    await page.click(byTestId('play'));
    assert.equal(await waitForText('playing', /^ecg /), 'ecg at 72 beats/min');
    await new Promise((r) => setTimeout(r, 1000));
    const start = await page.evaluate(() => ({ ...window.orvoStrip.stats }));
    await new Promise((r) => setTimeout(r, FPS_SECONDS * 1000));
    const end = await page.evaluate(() => ({ ...window.orvoStrip.stats }));
    const fps = (end.frames - start.frames) / FPS_SECONDS;
    const columnsPerS = (end.columns - start.columns) / FPS_SECONDS;
    console.log(`# strip: ${fps.toFixed(1)} frames/s, ${columnsPerS.toFixed(1)} columns/s (125 at 25 mm/s), ` +
      `${end.blocks - start.blocks} blocks in ${FPS_SECONDS} s, ${end.skipped} skipped`);
    assert.ok(fps >= 20, `${fps} frames/s`);
    assert.equal(end.skipped, 0);
    const device = await playing();
    assert.equal(device.stripMissed, 0, 'no sample of the stream missed by the strip');
    const inked = await page.$eval(byTestId('strip'), (canvas) => {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, 250).data;
      let dark = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] < 100 && data[i + 1] < 100) dark++;
      return dark;
    });
    assert.ok(inked > 500, `${inked} pixels of trace`);
    await shot('panel-ecg.png');
  });

  it("refuses an out-of-range value with orvoctl's message, and applies a good one live", async () => {
    const { stderr } = await promisify(execFile)(ORVOCTL, ['play', 'ecg', '--amplitude', '7'], { env })
      .catch((error) => error);
    const expected = stderr.replace(/^orvoctl: /, '').trim();
    assert.match(expected, /amplitude/);
    await setField('amplitude', '7');
    assert.equal(await waitForText('message', /amplitude/), expected);
    await shot('panel-refused.png');
    await setField('amplitude', '1.5');
    // 100, not 120: the default PR and QT (510 ms) fit up to 117.6 beats/min.
    await setField('bpm', '100');
    assert.equal(await waitForText('playing', /100/), 'ecg at 100 beats/min');
  });

  it('plays a rhythm with its beat labels, freezes the strip and stops', async () => {
    await pick('rhythm:sinus');
    await setField('bpm', '400');
    assert.match(await waitForText('message', /bpm/), /bpm/);
    await setField('bpm', '90');
    await page.click(byTestId('play'));
    assert.match(await waitForText('playing', /^sinus/), /sinus at 90 beats\/min/);
    await page.waitForFunction(() => window.orvoStrip.stats.labels >= 3, { timeout: 8000 });
    await shot('panel-rhythm.png');
    await page.click(byTestId('freeze'));
    const frozen = await page.evaluate(() => window.orvoStrip.stats.frames);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await page.evaluate(() => window.orvoStrip.stats.frames), frozen);
    await page.click(byTestId('freeze'));
    await page.click(byTestId('stop'));
    assert.equal(await waitForText('playing', /^nothing$/), 'nothing');
  });

  it('runs an uploaded sequence to its report', async () => {
    const file = path.join(work, 'short.json');
    writeFileSync(file, JSON.stringify({
      name: 'Short check', description: 'Two steps for the browser test.',
      steps: [{ rhythm: 'sinus', bpm: 75, seconds: 2, label: 'sinus' },
        { function: 'sine', frequency_hz: 2, amplitude_mv: 1, seconds: 1.5, label: 'sine' }],
    }));
    const input = await page.$(byTestId('sequence-file'));
    await input.uploadFile(file);
    await waitForText('sequence-description', /Two steps/);
    await page.click(byTestId('run'));
    await waitForText('sequence-status', /running Short check/);
    await shot('panel-sequence.png');
    assert.match(await waitForText('sequence-status', /done/, 15000), /Short check: done/);
    const href = await page.$eval(byTestId('report'), (a) => a.getAttribute('href'));
    const report = await browser.newPage();
    report.on('request', (request) => requests.push(request.url()));
    report.on('console', (message) => { if (message.type() === 'error') consoleErrors.push(message.text()); });
    await report.goto(new URL(href, address).href, { waitUntil: 'load' });
    assert.match(await report.content(), /Short check/);
    assert.ok(await report.$eval('h1', (h) => getComputedStyle(h).fontFamily !== 'Times New Roman'),
      'the report keeps its style sheet');
    await report.screenshot({ path: path.join(SHOTS, 'panel-report.png') });
    await report.close();
  });

  it('kept every request on 127.0.0.1 and the console clean', () => {
    for (const url of requests) assert.equal(new URL(url).hostname, '127.0.0.1', url);
    assert.deepEqual(consoleErrors, []);
  });

  it('stops the output and releases the port on SIGTERM', async () => {
    const exit = exitOf(panel);
    panel.kill('SIGTERM');
    assert.equal(await exit, 143);
    assert.ok(!existsSync(`${work}/lock/korvalin.ACM0.lock`), 'the lock file is gone');
  });
});
