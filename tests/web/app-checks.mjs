// The page as a phone app, each check in a browser of its own so that none leans on another's state:
// - a first visit: what the server sent (at most 2.5 MB, the service worker's own fetches included),
//   the manifest and its icons, sound running after one tap on empty space;
// - a second visit with the network cut: the game starts from the service worker's cache and level 1 plays;
// - a new build served over the old one: the next visit runs it whole, and only its cache is left;
// - the same first visit over a throttled link (4 Mbit/s, 150 ms): the download and the first menu frame;
// - a browser without WebGL 2: the page says so before 200 KB have been sent;
// - an upright phone with a 3x screen: fullscreen on the first touch, a word to turn it, a 2x drawing buffer.
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { pack } from '../../app/web/pack.mjs';
import { CHROMIUM_FLAGS, SLOW_LINK } from './figures.mjs';
import { GamePage, TestFailure } from './game-page.mjs';
import { serve } from './serve.mjs';

const MAX_FIRST_VISIT_BYTES = 2.5e6;
const MAX_NO_WEBGL_BYTES = 200e3;
// Under the throttled link the page must hold every byte it needs by then, leaving the rest of the
// 8 s to the first menu frame for compiling and starting; the first frame's own time is reported, not
// held to a limit (it is mostly the software rasteriser here, on a shared machine).
const MAX_THROTTLED_DOWNLOAD_MS = 6500;
const MENU_FRAME_TARGET_MS = 8000;
const VIEWPORT = { width: 800, height: 450 };
const PAGE_FILES = ['gatewalker.html', 'gatewalker.js', 'gatewalker.wasm', 'gatewalker.data', 'manifest.webmanifest',
  'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
const ASSETS = fileURLToPath(new URL('../../assets', import.meta.url));

function say(text) {
  console.log(`web-test: ${text}`);
}

function expect(condition, message) {
  if (!condition) throw new TestFailure(message);
}

const kb = (n) => `${(n / 1000).toFixed(0)} kB`;

/// Reads a value from the page with no user gesture: the DevTools protocol's own evaluation, since the
/// test's usual calls count as the user's activation in the browser and would start the sound themselves.
async function readWithoutGesture(cdp, expression) {
  const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false });
  if (exceptionDetails) throw new TestFailure(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  return result.value;
}

async function untilWithoutGesture(cdp, expression, what, timeoutMs) {
  const limit = performance.now() + timeoutMs;
  for (;;) {
    const { result } = await cdp.send('Runtime.evaluate', { expression: `(() => { try { return !!(${expression}); } catch { return false; } })()`, returnByValue: true, userGesture: false });
    if (result.value === true) return;
    if (performance.now() > limit) throw new TestFailure(`${what}: not seen within ${timeoutMs / 1000} s`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/// Waits until the async `predicate(arg)`, run in the page, resolves truthy (the game page's own wait
/// takes plain predicates only).
async function untilInPage(page, what, predicate, arg, timeoutMs) {
  const limit = performance.now() + timeoutMs;
  for (;;) {
    if (await page.evaluate(predicate, arg)) return;
    if (performance.now() > limit) throw new TestFailure(`${what}: not seen within ${timeoutMs / 1000} s`);
    await page.waitForTimeout(200);
  }
}

/// The registration's workers by their states, and the caches, as text for a failure message.
function workerStates(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    const script = (w) => w && `${w.state} ${new URL(w.scriptURL).pathname}`;
    return JSON.stringify({ installing: script(r?.installing), waiting: script(r?.waiting), active: script(r?.active), keys: await caches.keys() });
  });
}

export class AppChecks {
  /// `test`: the web test run (its step counter, log and output folder).
  constructor(test, build) {
    this.test = test;
    this.build = build;
  }

  log(text) {
    this.test.consoleLines.push(`[app ${this.test.elapsed()}] ${text}`);
  }

  /// A fresh browser with its own profile; `args` add to the test's flags. Its page's faults end the
  /// wait it is in, as in the main run.
  async browser(name, { args = [], options = {}, deadlineMs = 120000 } = {}) {
    const profile = await mkdtemp(path.join(os.tmpdir(), `gw-webtest-${name}-`));
    const flags = [...CHROMIUM_FLAGS, ...args];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    const context = await this.test.chromium.launchPersistentContext(profile, {
      executablePath: this.test.executablePath, headless: true, args: flags, viewport: VIEWPORT, deviceScaleFactor: 2,
      hasTouch: true, isMobile: true, timeout: 60000, ...options,
    });
    const page = context.pages()[0] ?? (await context.newPage());
    const cdp = await context.newCDPSession(page);
    const game = new GamePage(page, cdp, { deadline: performance.now() + deadlineMs, log: (t) => this.log(`${name}: ${t}`) });
    page.on('console', (m) => {
      const text = m.text();
      this.log(`${name} page: ${text}`);
      if (/^Aborted\(|^exception thrown:|^error: /.test(text)) game.fail(`${name}: the page logged ${text}`);
    });
    page.on('pageerror', (e) => game.fail(`${name}: uncaught error in the page: ${e.message.split('\n')[0]}`));
    page.on('crash', () => game.fail(`${name}: the page crashed`));
    const close = async () => {
      await context.close().catch(() => {});
      await rm(profile, { recursive: true, force: true });
    };
    return { context, page, cdp, game, close };
  }

  async run() {
    this.server = await serve(this.build, 0);
    try {
      await this.visits();
      await this.throttled();
      await this.withoutWebGL2();
      await this.uprightDensePhone();
    } finally {
      await this.server.close();
      if (this.newBuild) await rm(this.newBuild, { recursive: true, force: true });
    }
  }

  /// Waits until this build's worker controls the page and its cache is there; gives that cache's entries.
  async untilInstalled(b, build) {
    await untilInPage(b.page, `the service worker of build ${build} in control`, async (want) => {
      const reg = await navigator.serviceWorker?.getRegistration();
      return !!reg?.active && !reg.installing && !reg.waiting && navigator.serviceWorker.controller !== null && (await caches.keys()).includes(want);
    }, `gatewalker-${build}`, 60000);
    // Only the build's own cache is opened: opening one by name makes it, so a look into an old build's
    // cache just as the new worker removes it would bring it back.
    return b.page.evaluate(async (want) => {
      const cache = await caches.open(want);
      return { [want]: (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1) + new URL(r.url).search) };
    }, `gatewalker-${build}`);
  }

  async visits() {
    const b = await this.browser('visits', { args: ['--autoplay-policy=document-user-activation-required'], deadlineMs: 240000 });
    const { game, page, cdp } = b;
    const url = `${this.server.url}gatewalker.html`;
    try {
      let build;
      await this.test.step('app: one tap on empty space in the menu starts the sound', async () => {
        this.server.resetCount();
        await page.goto(url);
        // Every wait and read until the tap goes without a gesture: the browser would count the test's
        // usual calls as the user's own activation and let the sound start by itself.
        await untilWithoutGesture(cdp, "window.Module?.gwReady === true && window.Module.ccall('gw_probe', 'string', ['string'], ['scene']) === 'MainMenuScene'",
          'the menu', 90000);
        // The scene is named as it loads; its first sound, and so the audio context, comes a frame or more
        // later, which on a loaded machine is well after the name.
        await untilWithoutGesture(cdp, 'window.Module.gwAudioStates().length > 0', 'the menu\'s audio context', 20000)
          .catch((error) => { throw error instanceof TestFailure ? new TestFailure('the game made no audio context') : error; });
        const before = await readWithoutGesture(cdp, 'window.Module.gwAudioStates()');
        expect(before.every((s) => s === 'suspended'), `before any tap the audio is ${before.join(', ')}: the test cannot tell what a tap does`);
        // The menu's top left corner holds no button.
        await page.touchscreen.tap(VIEWPORT.width * 0.03, VIEWPORT.height * 0.04);
        let states;
        try {
          await untilWithoutGesture(cdp, "window.Module.gwAudioStates().every((s) => s === 'running')", 'the sound running', 10000);
        } catch (error) {
          states = await readWithoutGesture(cdp, 'window.Module.gwAudioStates()');
          throw new TestFailure(`after a tap on empty space the audio is ${states.join(', ')}`);
        }
        expect((await game.probe('scene')) === 'MainMenuScene', 'the tap on empty space left the menu');
      });

      await this.test.step('app: a first visit sends at most 2.5 MB, the service worker\'s own fetches included', async () => {
        build = await page.evaluate(() => window.Module.gwBuild);
        expect(typeof build === 'string' && build.length > 0, `the page names no build (${build})`);
        const cached = await this.untilInstalled(b, build);
        const mine = cached[`gatewalker-${build}`];
        expect(mine, `no cache of build ${build}: the caches are ${Object.keys(cached).join(', ') || 'none'}`);
        // The page cannot name its own hash; every other file is cached under the one the page names.
        const files = await page.evaluate(() => GW_BUILD.files);
        for (const name of PAGE_FILES) {
          const want = files[name] ? `${name}?v=${files[name].hash}` : `${name}?v=`;
          expect(mine.some((k) => k.startsWith(want)), `the cache of build ${build} lacks ${want}`);
        }
        const bytes = this.server.bytesSent();
        this.test.figures.firstVisitBytes = bytes;
        say(`first visit: ${bytes} bytes sent`);
        expect(bytes <= MAX_FIRST_VISIT_BYTES, `the first visit sent ${kb(bytes)}, more than ${kb(MAX_FIRST_VISIT_BYTES)}`);
      });

      await this.test.step('app: the manifest has the fields an installable app needs, and its icons load', () => this.checkManifest(page));

      await this.test.step('app: a hidden page suspends its sound and resumes it when shown', async () => {
        // A headless page is never really hidden: the page is told so, as a phone tells it.
        const set = (hidden) => page.evaluate((h) => {
          if (h) {
            Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
            Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
          } else {
            delete document.hidden;
            delete document.visibilityState;
          }
          document.dispatchEvent(new Event('visibilitychange'));
        }, hidden);
        await set(true);
        await page.waitForFunction(() => window.Module.gwAudioStates().every((s) => s === 'suspended'), null, { timeout: 5000 })
          .catch(async () => { throw new TestFailure(`hidden, the audio is ${(await page.evaluate(() => window.Module.gwAudioStates())).join(', ')}`); });
        await set(false);
        await page.waitForFunction(() => window.Module.gwAudioStates().every((s) => s === 'running'), null, { timeout: 5000 })
          .catch(async () => { throw new TestFailure(`shown again, the audio is ${(await page.evaluate(() => window.Module.gwAudioStates())).join(', ')}`); });
      });

      await this.test.step('app: a second visit with the network cut starts the game and plays level 1', async () => {
        await b.context.setOffline(true);
        try {
          await page.reload();
          await game.untilScene('MainMenuScene', 90000);
          expect((await page.evaluate(() => window.Module.gwBuild)) === build, 'offline, the page is not the cached build');
          await game.frames(3);
          await game.tap('MenuCanvas/Normal/PlayButton');
          await game.untilScene('Level1Scene', 60000);
          await game.until('the level interface', (probe) => probe('rect:GameCanvas/JoystickBase') !== '', null, 20000);
          const start = await game.position('Player');
          // A thumb on the stick: the level plays, the player walks.
          const base = await game.rect('GameCanvas/JoystickBase');
          const from = { x: base.x + base.w / 2, y: base.y + base.h / 2 };
          await game.fingerDown(0, from.x, from.y);
          await game.frames(1);
          for (let i = 1; i <= 3; ++i) {
            await game.fingerMove(0, from.x + (base.w * 0.35 * i) / 3, from.y);
            await game.frames(1);
          }
          await game.until('the player walking, offline', (probe, s) => {
            const p = JSON.parse(probe('position:Player') || 'null');
            return p && Math.hypot(p[0] - s[0], p[2] - s[2]) > 1;
          }, start, 30000);
          await game.fingerUp(0);
          await page.screenshot({ path: path.join(this.test.options.out, '7-offline-level1.png') });
        } finally {
          await b.context.setOffline(false);
        }
      });

      await this.test.step('app: a new build served over the old one runs whole on the next visit', () => this.checkNewBuild(b, build));
    } finally {
      await b.close();
    }
  }

  async checkManifest(page) {
    const result = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      if (!link) return { error: 'the page links no manifest' };
      const response = await fetch(link.href);
      const type = response.headers.get('Content-Type');
      let manifest;
      try {
        manifest = await response.json();
      } catch (e) {
        return { error: `the manifest does not parse: ${e.message}` };
      }
      const icons = [];
      for (const icon of manifest.icons ?? []) {
        const img = new Image();
        img.src = new URL(icon.src, link.href).href;
        try {
          await img.decode();
          icons.push({ ...icon, width: img.naturalWidth, height: img.naturalHeight });
        } catch {
          icons.push({ ...icon, error: 'does not load' });
        }
      }
      return { manifest, type, icons };
    });
    expect(!result.error, result.error);
    const { manifest: m, icons } = result;
    expect(/^application\/manifest\+json/.test(result.type), `the manifest comes as ${result.type}`);
    for (const field of ['name', 'short_name', 'start_url', 'theme_color', 'background_color'])
      expect(typeof m[field] === 'string' && m[field].length > 0, `the manifest has no ${field}`);
    expect(m.display === 'fullscreen', `the manifest's display is ${m.display}`);
    expect(m.orientation === 'landscape', `the manifest's orientation is ${m.orientation}`);
    for (const c of ['theme_color', 'background_color']) expect(/^#[0-9a-f]{6}$/i.test(m[c]), `the manifest's ${c} is ${m[c]}`);
    for (const [size, purpose] of [[192, 'any'], [512, 'any'], [512, 'maskable']]) {
      const icon = icons.find((i) => i.sizes === `${size}x${size}` && (i.purpose ?? 'any').split(' ').includes(purpose));
      expect(icon, `the manifest has no ${purpose} icon of ${size} px`);
      expect(!icon.error && icon.width === size && icon.height === size, `the ${purpose} icon ${icon.src} ${icon.error ?? `is ${icon.width}x${icon.height}`}`);
    }
  }

  async checkNewBuild(b, oldBuild) {
    const { page, game } = b;
    // The same game built again with one change, packed as the build packs it.
    this.newBuild = await mkdtemp(path.join(os.tmpdir(), 'gw-webtest-newbuild-'));
    for (const name of ['gatewalker.html', 'gatewalker.js', 'gatewalker.wasm', 'gatewalker.data'])
      await cp(path.join(this.build, name), path.join(this.newBuild, name));
    const js = path.join(this.newBuild, 'gatewalker.js');
    await writeFile(js, (await readFile(js, 'utf8')) + '\nglobalThis.gwTestBuildMark = "new";\n');
    const { id } = pack(this.newBuild, ASSETS);
    expect(id !== oldBuild, 'the changed build packs under the old build\'s name');
    // The browser checks for a new worker by itself some time after a visit (the offline one, once the
    // network is back), and such a check can be waiting on the server the packing above holds up. It
    // would straddle the switch: answered from the new folder it installs the build before the visit,
    // from the old one the visit's own check may join it and find nothing new. A check of our own joins
    // any under way and ends against the old build, so the visit's check is the one that finds the new.
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration())?.update());
    await this.server.setFolder(this.newBuild);
    try {
      await page.reload();
      await game.untilScene('MainMenuScene', 90000);
      const seen = await page.evaluate(() => ({
        build: window.Module.gwBuild,
        mark: globalThis.gwTestBuildMark ?? null,
        loaded: performance.getEntriesByType('resource').map((e) => new URL(e.name)).filter((u) => u.search.startsWith('?v=')).map((u) => u.pathname.slice(1) + u.search),
        files: GW_BUILD.files,
      }));
      expect(seen.build === id, `the visit after the new build ran build ${seen.build}, not ${id}`);
      expect(seen.mark === 'new', 'the page ran the old build\'s script');
      // The new worker installs beside the page, then takes over and removes the old build's cache.
      await untilInPage(page, 'only the new build\'s cache', async (want) => {
        const keys = await caches.keys();
        return keys.length === 1 && keys[0] === want;
      }, `gatewalker-${id}`, 60000).catch(async (error) => {
        if (!(error instanceof TestFailure)) throw error;
        // Which workers there are tells a worker that never came from one that came and left the cache.
        throw new TestFailure(`after the new build the caches are ${(await page.evaluate(() => caches.keys())).join(', ')} (workers ${await workerStates(page)})`);
      });
      const mine = (await this.untilInstalled(b, id))[`gatewalker-${id}`] ?? [];
      // The page fetches the new files itself, or finds them in the new build's cache when the browser's
      // update check let the new worker install (and check them) first: either way they are the new build's.
      for (const name of ['gatewalker.js', 'gatewalker.wasm', 'gatewalker.data']) {
        const want = `${name}?v=${seen.files[name].hash}`;
        expect(seen.loaded.includes(want) || mine.some((k) => k.startsWith(want)),
          `the new page neither loaded ${want} nor found it in the new build's cache (it loaded ${seen.loaded.join(', ')}; the cache holds ${mine.join(', ')})`);
      }
      for (const name of PAGE_FILES) {
        const want = seen.files[name] ? `${name}?v=${seen.files[name].hash}` : `${name}?v=`;
        if (!mine.some((k) => k.startsWith(want))) {
          throw new TestFailure(`the new build's cache lacks ${want} (it holds ${mine.join(', ')}; workers ${await workerStates(page)})`);
        }
      }
    } finally {
      await this.server.setFolder(this.build);
    }
  }

  async throttled() {
    await this.test.step('app: over 4 Mbit/s with 150 ms the page holds the game within 6.5 s (first menu frame reported)', async () => {
      const b = await this.browser('throttled', { deadlineMs: 180000 });
      try {
        await b.cdp.send('Network.enable');
        await b.cdp.send('Network.emulateNetworkConditions', SLOW_LINK);
        const started = performance.now();
        await b.page.goto(`${this.server.url}gatewalker.html`);
        await b.page.waitForSelector('#loading .fill[style*="width"]', { timeout: 20000 }).catch(() => {});
        await b.page.waitForTimeout(1500);
        await b.page.screenshot({ path: path.join(this.test.options.out, '9-loading.png') });
        await b.game.untilScene('MainMenuScene', 150000);
        const menuMs = performance.now() - started;
        const downloadMs = await b.page.evaluate(() => Math.max(...performance.getEntriesByType('resource')
          .filter((e) => /gatewalker\.(js|wasm|data)\?v=/.test(e.name)).map((e) => e.responseEnd)));
        this.test.figures.throttled = { menuMs, downloadMs };
        const verdict = menuMs <= MENU_FRAME_TARGET_MS ? 'within' : 'over';
        say(`throttled first visit: the game's files in by ${(downloadMs / 1000).toFixed(1)} s, first menu frame at ` +
          `${(menuMs / 1000).toFixed(1)} s (${verdict} the ${MENU_FRAME_TARGET_MS / 1000} s target on this machine)`);
        expect(downloadMs <= MAX_THROTTLED_DOWNLOAD_MS, `the game's files took ${(downloadMs / 1000).toFixed(1)} s over the throttled link`);
      } finally {
        await b.close();
      }
    });
  }

  async uprightDensePhone() {
    await this.test.step('app: on an upright 3x phone the first touch asks for fullscreen, the page says to turn it, and the drawing buffer is 2x', async () => {
      const css = { width: 390, height: 844 };
      const b = await this.browser('upright', { options: { viewport: css, deviceScaleFactor: 3 }, deadlineMs: 90000 });
      try {
        await b.page.goto(`${this.server.url}gatewalker.html`);
        await untilWithoutGesture(b.cdp, 'window.Module?.gwReady === true', 'the game running', 90000);
        await b.page.touchscreen.tap(css.width / 2, css.height / 2);
        // Headless Chromium grants fullscreen but cannot turn its screen: the lock fails, as on a phone
        // whose browser allows none, and the word to turn the phone stays.
        await untilInPage(b.page, 'fullscreen after the first touch', () => document.fullscreenElement !== null, null, 10000);
        const seen = await b.page.evaluate(() => ({
          turn: !document.getElementById('turn').hidden && document.getElementById('turn').textContent.trim(),
          buffer: [document.getElementById('canvas').width, document.getElementById('canvas').height],
          orientation: screen.orientation?.type,
        }));
        await b.page.screenshot({ path: path.join(this.test.options.out, '10-upright.png') });
        if (/^portrait/.test(seen.orientation)) expect(/Turn your phone/.test(seen.turn || ''), `held upright, the page shows no word to turn the phone (${seen.turn})`);
        expect(seen.buffer[0] === css.width * 2 && seen.buffer[1] === css.height * 2,
          `the drawing buffer is ${seen.buffer.join('x')}, not twice the page's ${css.width}x${css.height}`);
      } finally {
        await b.close();
      }
    });
  }

  async withoutWebGL2() {
    await this.test.step('app: without WebGL 2 the page says so before 200 kB are sent', async () => {
      const b = await this.browser('no-webgl2', { args: ['--disable-webgl2'], deadlineMs: 60000 });
      const requested = [];
      b.page.on('request', (r) => requested.push(new URL(r.url()).pathname));
      try {
        this.server.resetCount();
        await b.page.goto(`${this.server.url}gatewalker.html`);
        const text = await b.page.waitForSelector('#message:not([hidden])', { timeout: 20000 })
          .then((e) => e.textContent())
          .catch(() => { throw new TestFailure('no message shows without WebGL 2'); });
        expect(/WebGL 2/.test(text), `the message does not say WebGL 2 is missing: "${text}"`);
        await b.page.waitForTimeout(1000); // anything started late would be counted too
        const bytes = this.server.bytesSent();
        await b.page.screenshot({ path: path.join(this.test.options.out, '8-no-webgl2.png') });
        expect(bytes < MAX_NO_WEBGL_BYTES, `${kb(bytes)} were sent before and after the message (${requested.join(', ')})`);
        expect(!requested.some((p) => /\.(wasm|data)$/.test(p)), `the page fetched ${requested.join(', ')}`);
      } finally {
        await b.close();
      }
    });
  }
}
