// Smoke test of the browser build in headless Chromium: the page loads, course_01 plays with
// clicks that shatter a pane, the picture is not blank, nothing is logged as an error, and a
// preference written before a reload is there after it, and a gamepad is heard through the
// page.
//   NODE_PATH=build/web-tools/node_modules node tools/web/smoke.mjs [SITE_DIR]
import { createRequire } from 'node:module';
import { readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { serve } from './serve.mjs';

const require = createRequire(join(resolve('build/web-tools'), 'package.json'));
const puppeteer = require('puppeteer-core');

const site = process.argv[2] || 'build/web/site';
const failures = [];
const check = (ok, what) => { console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); if (!ok) failures.push(what); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What a player on an ordinary line waits for and downloads: a fresh profile on a throttled
// network (20 Mbit/s down and up, 40 ms latency) opens the menu, fetches the courses' data
// behind it, then comes back. The time to
// the first menu frame is printed against its goal of 3 s, not held to it (the machine's load
// sets it too); the second visit must come from the browser's cache.
async function measureDelivery(launchOptions, base) {
  // A browser of its own: a new profile has an empty cache, and its disk cache holds the data
  // package, which an in-memory incognito cache is too small for.
  const browser = await puppeteer.launch(launchOptions);
  try {
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 40, downloadThroughput: 20e6 / 8, uploadThroughput: 20e6 / 8 });
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    const visit = async () => {
      bytes = 0;
      await page.goto(`${base}/?answer=Ok`);
      await page.waitForFunction('window.srFirstFrameMs !== undefined || document.getElementById("status").className === "error"',
        { timeout: 180000 });
      const ms = await page.evaluate('window.srFirstFrameMs');
      const beforeMenu = bytes;
      // What the menu fetches after its first frame counts to the visit too.
      await page.waitForFunction('Module.srLaterSettled()', { timeout: 180000 });
      await sleep(300);
      return { ms, beforeMenu, bytes };
    };
    const first = await visit();
    const second = await visit();
    const mb = (n) => (n / 1e6).toFixed(2);
    check(typeof first.ms === 'number', `throttled first menu frame after ${(first.ms / 1000).toFixed(2)} s (goal 3 s), ` +
      `${mb(first.beforeMenu)} MB transferred by then, ${mb(first.bytes)} MB with the courses' data`);
    check(second.bytes < 100e3, `second visit transferred ${(second.bytes / 1e3).toFixed(1)} KB (under 100 KB), menu after ${(second.ms / 1000).toFixed(2)} s`);
  } finally {
    await browser.close();
  }
}

// A gamepad through the page's Gamepad API, as SDL's browser backend reads it: a stand-in pad
// (standard mapping) is connected, and its A pressed on the first launch's consent dialog
// takes the focus's first button, "Ok". Nothing else answers the dialog (no answer= here).
async function gamepad(launchOptions, base) {
  const browser = await puppeteer.launch(launchOptions);
  try {
    const page = await browser.newPage();
    const said = [];
    page.on('console', (m) => said.push(m.text()));
    await page.evaluateOnNewDocument(() => {
      const button = () => ({ pressed: false, touched: false, value: 0 });
      const pad = { id: 'smoke pad', index: 0, connected: true, mapping: 'standard', timestamp: 1,
        axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, button) };
      window.srPad = pad;
      navigator.getGamepads = () => [pad, null, null, null];
    });
    await page.goto(`${base}/?scene=menu`);
    await page.waitForFunction('window.srFirstFrameMs !== undefined', { timeout: 60000 });
    await page.evaluate(() => {
      const e = new Event('gamepadconnected');
      e.gamepad = window.srPad;
      window.dispatchEvent(e);
    });
    await sleep(1500);  // the ads manager's consent dialog comes up
    const accepted = () => said.some((t) => t.includes('the terms were accepted'));
    const early = accepted();
    const press = async (on) => page.evaluate((v) => {
      const b = window.srPad.buttons[0];
      b.pressed = v; b.value = v ? 1 : 0; window.srPad.timestamp += 1;
    }, on);
    await press(true);
    await sleep(400);
    await press(false);
    await sleep(600);
    check(said.some((t) => t.includes('gamepad connected')), 'a gamepad plugged into the page is connected');
    check(!early && accepted(), 'its A takes the first launch\'s consent dialog ("Ok", the first button)');
  } finally {
    await browser.close();
  }
}

// Other screens: a hi-DPI laptop's page draws at twice its CSS size, and a phone held upright
// (390x844 CSS pixels at a pixel ratio of 3, touch only) draws at its full density and starts
// the tutorial with a finger's tap on level 0's button, where the portrait layout puts it.
async function otherScreens(launchOptions, base) {
  const browser = await puppeteer.launch(launchOptions);
  try {
    const open = async (viewport, query) => {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      await page.goto(`${base}/?${query}`);
      await page.waitForFunction('window.srFirstFrameMs !== undefined || document.getElementById("status").className === "error"',
        { timeout: 120000 });
      await sleep(1500);  // the terms dialog is answered, the menu laid out for this screen
      return page;
    };
    const screen = (page) => page.evaluate(() => Module.ccall('sr_web_screen', 'string', [], []));

    const laptop = await open({ width: 960, height: 540, deviceScaleFactor: 2 }, 'answer=Ok');
    const hi = await screen(laptop);
    check(hi === '1920 1080', `a pixel ratio of 2 draws at the page's size times 2 (${hi || 'no screen'})`);
    await laptop.close();

    const phone = await open({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, 'answer=Ok');
    const tall = await screen(phone);
    check(tall === '1170 2532', `a phone held upright draws at 1170x2532 (${tall || 'no screen'})`);
    const point = await phone.evaluate(() => Module.ccall('sr_web_button_point', 'string', ['string'], ['level0']));
    let scene = '';
    if (point) {
      const [x, y] = point.split(' ').map(Number);
      check(x > 0 && x < 1 && y > 0 && y < 1, `level 0's button is on the phone's screen (at ${point})`);
      await phone.touchscreen.tap(Math.round(x * 390), Math.round(y * 844));
      for (let i = 0; i < 40 && scene !== 'course_tutorial'; ++i) {
        await sleep(250);
        scene = JSON.parse(await phone.evaluate(() => Module.ccall('sr_web_report', 'string', [], []))).scene || '';
      }
    }
    check(scene === 'course_tutorial', `a tap on level 0 starts the tutorial on the phone (${scene || 'no scene'})`);
    await phone.close();
  } finally {
    await browser.close();
  }
}

// The data the page downloads, both parts, uncompressed: held to 6 MB.
function dataSizes() {
  const size = (re) => readdirSync(site).filter((f) => re.test(f)).reduce((n, f) => n + statSync(join(site, f)).size, 0);
  const first = size(/^shardrun\.[0-9a-f]+\.data$/), later = size(/^shardrun-later\.[0-9a-f]+\.data$/);
  const mb = (n) => (n / 1e6).toFixed(2);
  check(first > 0 && later > 0 && first + later <= 6e6,
    `data ${mb(first + later)} MB uncompressed (under 6 MB): ${mb(first)} MB before the menu, ${mb(later)} MB after it`);
}

// A course chosen before the courses' data has come (a slow line: 2 Mbit/s) waits on the
// menu under the page's loading bar, then starts by itself once the data is in.
async function courseBeforeItsData(launchOptions, base) {
  const browser = await puppeteer.launch(launchOptions);
  try {
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 40, downloadThroughput: 2e6 / 8, uploadThroughput: 2e6 / 8 });
    await page.goto(`${base}/?answer=Ok`);
    await page.waitForFunction('window.srFirstFrameMs !== undefined || document.getElementById("status").className === "error"',
      { timeout: 180000 });
    const report = async () => JSON.parse(await page.evaluate(() => Module.ccall('sr_web_report', 'string', [], []))).scene || '';
    let point = '';
    for (let i = 0; i < 40 && !point; ++i) {
      await sleep(100);
      point = await page.evaluate(() => Module.ccall('sr_web_button_point', 'string', ['string'], ['level0']));
    }
    const [x, y] = (point || '0.5 0.5').split(' ').map(Number);
    await page.mouse.click(Math.round(x * 960), Math.round(y * 540));
    let shown = false, filled = 0, scene = '';
    const until = Date.now() + 60000;
    while (Date.now() < until && scene !== 'course_tutorial') {
      await sleep(200);
      scene = await report();
      if (scene !== 'menu') continue;
      const bar = await page.evaluate(() => {
        const s = document.getElementById('status');
        return { on: s.style.display !== 'none' && s.className === 'later', fill: parseFloat(document.getElementById('fill').style.width) || 0 };
      });
      shown ||= bar.on;
      if (bar.on) filled = Math.max(filled, bar.fill);
    }
    check(shown && filled > 10 && filled <= 100,
      `a course chosen before its data came shows the page's loading bar over the menu (filled up to ${filled.toFixed(0)} %)`);
    check(scene === 'course_tutorial', `and starts once the data is in (${scene || 'no scene'})`);
    const hidden = await page.evaluate(() => document.getElementById('status').style.display === 'none');
    check(hidden, 'the loading bar is gone when the course runs');
  } finally {
    await browser.close();
  }
}

// SR_WEB_PORT picks the server's port; by default any free one.
const server = await serve(site, Number(process.env.SR_WEB_PORT || 0));
// A first launch asks for consent: the page's answer=Ok presses "Ok" as a player would.
const url = `http://127.0.0.1:${server.address().port}/?scene=course_01&answer=Ok`;
const launchOptions = {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: 'new',
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--window-size=960,540'],
  defaultViewport: { width: 960, height: 540 },
};
const browser = await puppeteer.launch(launchOptions);
let code = 1;
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));

  const firstFrame = async () => {
    await page.waitForFunction('window.srFirstFrameMs !== undefined || document.getElementById("status").className === "error"',
      { timeout: 60000 });
    return page.evaluate('window.srFirstFrameMs');
  };
  const started = Date.now();
  await page.goto(url);
  const ms = await firstFrame();
  check(typeof ms === 'number', `first frame after ${Math.round(ms)} ms of page time (${Date.now() - started} ms wall)`);

  // Play for a few seconds, clicking the nearest whole pane whenever one is in view.
  let clicks = 0, shards = 0;
  const until = Date.now() + 8000;
  while (Date.now() < until) {
    const point = await page.evaluate(() => Module.ccall('sr_web_pane_point', 'string', [], []));
    if (point) {
      const [x, y] = point.split(' ').map(Number);
      await page.mouse.click(Math.round(x * 960), Math.round(y * 540));
      ++clicks;
    } else if (clicks === 0) {
      await page.mouse.click(480, 300);  // a start panel, if any, waits for a tap
    }
    shards = Math.max(shards, await page.evaluate(() => Module.ccall('sr_web_shards', 'number', [], [])));
    await sleep(250);
  }
  check(shards > 0, `clicks shattered glass (${clicks} clicks on panes, up to ${shards} shards)`);
  const sound = await page.evaluate(() => window.srAudioContexts.map((c) => c.state).join(','));
  check(sound !== '' && sound.split(',').every((s) => s === 'running'), `sound runs after the first click (${sound || 'no audio context'})`);
  const report = await page.evaluate(() => Module.ccall('sr_web_report', 'string', [], []));
  console.log(`     report: ${report}`);

  const shot = await page.screenshot({ path: 'build/web/smoke.png' });
  const picture = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < d.length; i += 4 * 7) {
      colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
      if (d[i] + d[i + 1] + d[i + 2] > 60) ++lit;
    }
    return { colours: colours.size, lit: lit / (d.length / 28) };
  }, shot.toString('base64'));
  check(picture.colours > 50 && picture.lit > 0.05,
    `screenshot build/web/smoke.png is not blank (${picture.colours} colours, ${(100 * picture.lit).toFixed(0)} % lit)`);

  const token = `smoke-${Date.now()}`;
  await page.evaluate((t) => Module.ccall('sr_web_pref_set', null, ['string', 'string'], ['smoke_test_key', t]), token);
  await page.waitForFunction('!Module.srPrefsPending()', { timeout: 10000 });
  await page.reload();
  await firstFrame();
  const after = await page.evaluate(() => Module.ccall('sr_web_pref_get', 'string', ['string'], ['smoke_test_key']));
  check(after === token, `a preference survives a reload (${after || 'nothing'} read back)`);

  check(errors.length === 0, `no console errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await otherScreens(launchOptions, `http://127.0.0.1:${server.address().port}`);
  dataSizes();
  await courseBeforeItsData(launchOptions, `http://127.0.0.1:${server.address().port}`);
  await gamepad(launchOptions, `http://127.0.0.1:${server.address().port}`);
  await measureDelivery(launchOptions, `http://127.0.0.1:${server.address().port}`);
  code = failures.length ? 1 : 0;
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
} finally {
  await browser.close();
  server.close();
}
process.exit(code);
