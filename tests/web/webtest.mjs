// The web build played in headless Chromium (SwiftShader) as a player on a phone would: the menu by
// taps, level 1 with the on-screen stick, look area and shoot button, back to the menu, then a reload
// that must keep the choices, read from the page's IndexedDB and compared with what the native game
// writes for the same choices.
//   node tests/web/webtest.mjs <build-web-dir> [--out DIR] [--native PATH-TO-NATIVE-gatewalker]
// Exit status 0 only when every check passes; otherwise the failing check and the reason, the page's
// last log lines, and 1 (2 for bad arguments or a missing browser).
import { accessSync, constants, existsSync, statSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { AppChecks } from './app-checks.mjs';
import { GamePage, TestFailure } from './game-page.mjs';
import { nativeFrameTime, nativeSettings } from './native.mjs';
import { decodePng, pixelAt } from './png.mjs';
import { serve } from './serve.mjs';

// A phone held sideways; the canvas's drawing buffer is twice its page size.
const VIEWPORT = { width: 800, height: 450 };
const PIXEL_RATIO = 2;
// Everything must be over by then, also when a wait hangs; SwiftShader makes a run about a minute.
const RUN_LIMIT_MS = 170000;
const WATCHDOG_MS = 300000; // the browser part and the native runs together
const APP_WATCHDOG_MS = 420000; // the app checks after them, each in a browser of its own

// The choices the test makes; the record's defaults are 0, 1 and 0. In the colour table 7 is magenta
// and 3 green, far from the level's greys and the sky's blue.
const CHOICES = { colour1: 7, colour2: 3, gun: 6 };
const COLOUR_TABLE = fileURLToPath(new URL('../../assets/templates/Portals.json', import.meta.url));

const MENU = 'MenuCanvas';
const CHOICE = {
  colour1: (n) => `${MENU}/Choices/Portal1Colors/Color${n}`,
  colour2: (n) => `${MENU}/Choices/Portal2Colors/Color${n}`,
  gun: (n) => `${MENU}/Choices/Guns/Gun${n}`,
};
// The choices sit on pages behind tabs; a page's tab shows it.
const TAB = {
  colour1: `${MENU}/Choices/TabPortal1`,
  colour2: `${MENU}/Choices/TabPortal2`,
  gun: `${MENU}/Choices/TabGun`,
};
const MARKER = {
  colour1: `${MENU}/Choices/Portal1Colors/Color1Marker`,
  colour2: `${MENU}/Choices/Portal2Colors/Color2Marker`,
  gun: `${MENU}/Choices/Guns/GunMarker`,
};
// In a level the camera holds the guns; in the menu the figure in front of it does.
const HELD_GUN = (n, holder = 'Player/Main Camera') => `${holder}/PortalGuns/PortalGun${n}`;
const MENU_HOLDER = 'Player/Main Camera/Figure';
const MUZZLE = (n) => `${HELD_GUN(n)}/BulletStart`;
const CAMERA = 'Player/Main Camera';

const CHROMIUM_FLAGS = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];

function say(text) {
  console.log(`web-test: ${text}`);
}

function usage(message) {
  console.error(`web-test: ${message}\nusage: node webtest.mjs <build-web-dir> [--out DIR] [--native PATH]`);
  process.exit(2);
}

function parseArgs(argv) {
  const options = { build: null, out: null, native: null };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--out' || a === '--native') {
      if (i + 1 >= argv.length) usage(`${a} needs a value`);
      options[a.slice(2)] = argv[++i];
    } else if (a.startsWith('--')) {
      usage(`unknown option ${a}`);
    } else if (!options.build) {
      options.build = a;
    } else {
      usage(`unexpected argument ${a}`);
    }
  }
  if (!options.build) usage('no build folder given');
  options.build = path.resolve(options.build);
  options.out = path.resolve(options.out ?? path.join(options.build, 'web-test'));
  if (options.native) options.native = path.resolve(options.native);
  return options;
}

function isExecutable(file) {
  try {
    accessSync(file, constants.X_OK);
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

/// GW_CHROMIUM, else the first Chromium on PATH (Debian's package installs /usr/bin/chromium).
function findChromium() {
  if (process.env.GW_CHROMIUM) return isExecutable(process.env.GW_CHROMIUM) ? process.env.GW_CHROMIUM : null;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter).filter(Boolean))
    for (const name of ['chromium', 'chromium-browser', 'google-chrome-stable', 'google-chrome']) {
      const file = path.join(dir, name);
      if (isExecutable(file)) return file;
    }
  return null;
}

async function loadPlaywright() {
  try {
    return (await import('playwright-core')).chromium;
  } catch {
    console.error('web-test: playwright-core is not installed: run npm ci --prefix tests/web');
    process.exit(2);
  }
}

// ---- checks on what the probe and the screenshots show ----

function expect(condition, message) {
  if (!condition) throw new TestFailure(message);
}

const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });
const near = (a, b, tolerance) => Math.abs(a - b) <= tolerance;
const horizontal = (a, b) => Math.hypot(a[0] - b[0], a[2] - b[2]);
const yawDegrees = (v) => (Math.atan2(v[0], v[2]) * 180) / Math.PI;
const sub = (a, b) => a.map((x, i) => x - b[i]);
const wrapDegrees = (d) => ((((d + 180) % 360) + 360) % 360) - 180;

/// Where each marker is against the button of its choice (the menu places it from the record); null
/// when all sit on theirs.
async function markerMismatch(game, choices) {
  for (const [kind, n] of Object.entries(choices)) {
    const marker = await game.probeJson(`rect:${MARKER[kind]}`);
    const button = await game.probeJson(`rect:${CHOICE[kind](n)}`);
    if (!marker || !button) return `the ${kind} marker or button ${n} is not on the screen`;
    const [m, b] = [centre(marker), centre(button)];
    if (!near(m.x, b.x, 0.002) || !near(m.y, b.y, 0.002))
      return `the ${kind} marker is at ${m.x.toFixed(3)},${m.y.toFixed(3)}, not on button ${n} at ${b.x.toFixed(3)},${b.y.toFixed(3)}`;
  }
  return null;
}

/// Waits until every marker sits on its choice: the menu's panels grow in when it opens, so marker and
/// button agree only once both are still.
async function untilMarkersOn(game, choices, when) {
  const pairs = Object.entries(choices).map(([kind, n]) => [MARKER[kind], CHOICE[kind](n)]);
  try {
    await game.until(`${when}: markers on the chosen buttons`, (probe, pairs) => pairs.every(([marker, button]) => {
      const m = probe('rect:' + marker);
      const b = probe('rect:' + button);
      if (!m || !b) return false;
      const [mr, br] = [JSON.parse(m), JSON.parse(b)];
      return Math.abs(mr.x + mr.w / 2 - (br.x + br.w / 2)) < 0.002 && Math.abs(mr.y + mr.h / 2 - (br.y + br.h / 2)) < 0.002;
    }), pairs, 20000);
  } catch (error) {
    if (!(error instanceof TestFailure) || game.fatal) throw error;
    throw new TestFailure(`${when}: ${(await markerMismatch(game, choices)) ?? error.message}`);
  }
}

/// Each page of choices in turn, by its tab: its marker sits on the choice made.
async function untilEveryMarkerOn(game, when) {
  for (const kind of Object.keys(CHOICES)) {
    await game.tap(TAB[kind]);
    await game.frames(2);
    await untilMarkersOn(game, { [kind]: CHOICES[kind] }, `${when}, ${kind}`);
  }
}

/// The figure (menu) or the player (level) holds the chosen gun and no other.
async function expectGunHeld(game, gun, when, holder) {
  expect(await game.position(HELD_GUN(gun, holder)), `${when}: gun ${gun} is not in hand`);
  for (let n = 0; n < 10; ++n)
    if (n !== gun) expect(!(await game.position(HELD_GUN(n, holder))), `${when}: gun ${n} is in hand as well as gun ${gun}`);
}

/// Colour `n` of the portals' table as 0..255 pixel values (the rim draws it unlit).
async function tableColour(n) {
  const find = (o) => o.components?.find((c) => c.type === 'PortalColors')?.colors ?? (o.children ?? []).map(find).find(Boolean);
  const colours = find(JSON.parse(await readFile(COLOUR_TABLE, 'utf8')));
  if (!colours?.[n]) throw new TestFailure(`${COLOUR_TABLE} has no portal colour ${n}`);
  return colours[n].slice(0, 3).map((c) => Math.round(c * 255));
}

function colourClose(rgb, want, tolerance = 48) {
  return rgb.every((c, i) => Math.abs(c - want[i]) <= tolerance);
}

/// A lone portal shows a dark opening inside a rim of its colour. From the screen centre (the crosshair,
/// where it was shot) the rim must be met going left, right, up and down, within a portal's size.
function portalRingAround(image, rgb) {
  const cx = Math.floor(image.width / 2);
  const cy = Math.floor(image.height / 2);
  const directions = { left: [-1, 0], right: [1, 0], up: [0, -1], down: [0, 1] };
  const reach = Math.floor(image.height * 0.45);
  const found = {};
  for (const [name, [dx, dy]] of Object.entries(directions)) {
    for (let step = 1; step < reach; ++step) {
      const x = cx + dx * step;
      const y = cy + dy * step;
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) break;
      if (colourClose(pixelAt(image, x, y), rgb)) {
        found[name] = step;
        break;
      }
    }
  }
  // Beside the crosshair, inside the rim: the portal's opening, dark where no partner is open.
  const inside = pixelAt(image, cx + Math.floor(image.height * 0.03), cy);
  return { found, inside, ok: Object.keys(found).length === 4 && inside.every((c) => c < 80) };
}

// ---- the run ----

class WebTest {
  constructor(options, chromium, executablePath) {
    this.options = options;
    this.chromium = chromium;
    this.executablePath = executablePath;
    this.consoleLines = [];
    this.passed = 0;
    this.figures = {};
  }

  elapsed() {
    return ((performance.now() - this.started) / 1000).toFixed(1);
  }

  async step(name, body) {
    const t = performance.now();
    await body();
    this.passed++;
    say(`ok ${this.passed} - ${name} (${((performance.now() - t) / 1000).toFixed(1)} s)`);
  }

  async screenshot(name) {
    const file = path.join(this.options.out, name);
    const png = await this.page.screenshot({ path: file });
    return { file, image: decodePng(png) };
  }

  async open() {
    this.profile = await mkdtemp(path.join(os.tmpdir(), 'gw-webtest-profile-'));
    this.server = await serve(this.options.build, 0);
    const args = [...CHROMIUM_FLAGS];
    // Chromium's sandbox cannot start as root (CI runs as root); elsewhere it stays on.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    // A persistent profile, so that IndexedDB outlives the reload; fresh for every run.
    this.context = await this.chromium.launchPersistentContext(this.profile, {
      executablePath: this.executablePath,
      headless: true,
      args,
      viewport: VIEWPORT,
      deviceScaleFactor: PIXEL_RATIO,
      hasTouch: true,
      isMobile: true,
      timeout: 60000,
    });
    this.page = this.context.pages()[0] ?? (await this.context.newPage());
    const cdp = await this.context.newCDPSession(this.page);
    this.game = new GamePage(this.page, cdp, { deadline: this.started + RUN_LIMIT_MS, log: (t) => this.consoleLines.push(`[test ${this.elapsed()}] ${t}`) });
    this.listen();
  }

  /// The page's console is the engine's log; an abort or a file the page cannot load ends the run at once
  /// instead of at a timeout.
  listen() {
    this.page.on('console', (m) => {
      const text = m.text();
      this.consoleLines.push(`[${this.elapsed()}] ${text}`);
      if (/^Aborted\(|^exception thrown:/.test(text)) this.game.fail(`the page aborted: ${text}`);
      // The engine logs a fault it cannot get past (a missing scene, a shader that does not compile) as an
      // error; a normal run logs none, so the first one ends the run with its own words.
      if (/^error: /.test(text)) this.game.fail(`the game logged ${text}`);
    });
    this.page.on('pageerror', (e) => {
      this.consoleLines.push(`[${this.elapsed()}] uncaught: ${e.message}`);
      this.game.fail(`uncaught error in the page: ${e.message.split('\n')[0]}`);
    });
    this.page.on('crash', () => this.game.fail('the page crashed'));
    this.context.on('close', () => this.closing || this.game.fail('the browser closed while the test ran (it crashed or was killed)'));
    this.page.on('response', (r) => {
      const file = new URL(r.url()).pathname;
      if (r.status() >= 400 && file !== '/favicon.ico') this.game.fail(`the page could not load ${file}: HTTP ${r.status()}`);
    });
    this.page.on('requestfailed', (r) => {
      // A reload cancels what is still loading; that is no fault of the build.
      const why = r.failure()?.errorText ?? '';
      if (!/ERR_ABORTED/.test(why) && !r.url().endsWith('/favicon.ico')) this.game.fail(`the page could not load ${r.url()}: ${why}`);
    });
  }

  async close() {
    this.closing = true;
    await this.context?.close().catch(() => {});
    await this.server?.close();
    if (this.profile) await rm(this.profile, { recursive: true, force: true });
  }

  async run() {
    this.started = performance.now();
    await mkdir(this.options.out, { recursive: true });
    await this.open();
    const g = this.game;

    await this.step('the page opens the menu', async () => {
      await this.page.goto(`${this.server.url}gatewalker.html`);
      await g.untilScene('MainMenuScene', 90000);
      await g.frames(3);
      await this.screenshot('1-menu.png');
    });

    await this.step('colours and gun chosen by taps', async () => {
      // Each tap must move its marker before the next: a tap that is lost shows as the one it was.
      for (const kind of ['colour1', 'colour2', 'gun']) {
        await g.tap(TAB[kind]);
        await g.frames(2);
        await g.tap(CHOICE[kind](CHOICES[kind]));
        await untilMarkersOn(g, { [kind]: CHOICES[kind] }, `after the ${kind} tap`);
      }
      await expectGunHeld(g, CHOICES.gun, 'in the menu', MENU_HOLDER);
      await g.frames(2);
      await this.screenshot('2-menu-chosen.png');
    });

    await this.step('the level chooser names each level and Play opens level 1', async () => {
      const named = async (name, when) =>
        g.until(`${when}: the chooser names "${name}"`, (probe, name) => probe('text:MenuCanvas/Normal/ChooseLevel') === name, name, 20000);
      expect((await g.probe(`text:${MENU}/Normal/PlayButton/PlayWord`)).includes('Play'), 'the play button does not say Play');
      await named('Through the Wall', 'at the start');
      expect(await g.probe(`text:${MENU}/Normal/Completed/Caption`) === 'Not completed yet',
             'a level never played is not shown as not completed yet');
      await g.tap(`${MENU}/Normal/LevelUp`);
      await named('Heavy Lifting', 'after >');
      await g.tap(`${MENU}/Normal/LevelDown`);
      await named('Through the Wall', 'after <');
      await g.tap(`${MENU}/Normal/PlayButton`);
      await g.until('a level after Play', (probe) => /^Level\d+Scene$/.test(probe('scene')), null, 60000);
      const scene = await g.probe('scene');
      expect(scene === 'Level1Scene', `Play opened ${scene}, not Level1Scene`);
      // The level's objects start in its first frames: the interface shows, the player takes the gun.
      await g.until('the level interface and the chosen gun in hand', (probe, gun) =>
        probe('rect:GameCanvas/JoystickBase') !== '' && probe(`position:${gun}`) !== '', HELD_GUN(CHOICES.gun), 20000);
      await expectGunHeld(g, CHOICES.gun, 'in level 1');
    });

    await this.step('a first-time player is told the goal and where portals go', async () => {
      await g.until('the goal of level 1', (probe) => probe('text:GameCanvas/Running/Guide/Goal/Text').startsWith('Level 1: '), null, 20000);
      await g.until('the light-wall hint', (probe) => probe('text:GameCanvas/Running/Guide/Hint/Text').includes('light walls'), null, 20000);
      await this.screenshot('3-level1-hint.png');
    });

    await this.step('level 1 frame time', () => this.measureFrameTime());
    await this.step('the on-screen stick walks the player to the right, smoothly', () => this.walk());
    await this.step('the look area turns the view to the placeable west wall', () => this.turnWest());
    await this.step('the shoot button places portal 1 where the crosshair is', () => this.shootPortal());
    await this.step('the screenshot shows the chosen colour around the crosshair', () => this.checkPortalPixels());

    await this.step('a click takes the pointer (pointer lock), the mouse turns and a right click shoots portal 2', () => this.mouseLook());

    await this.step('the Menu button goes back to the menu', async () => {
      await g.tap('GameCanvas/Running/MenuButton');
      await g.untilScene('MainMenuScene', 60000);
      await untilEveryMarkerOn(g, 'back in the menu');
      // The store is written back to IndexedDB after each save; a reload must not race that write.
      await g.until('the settings written to IndexedDB', () => window.Module.gwStorage?.idle() && window.Module.gwStorage.flushes > 0, null, 20000);
    });

    let stored;
    await this.step('after a reload the menu shows the chosen colours and gun', async () => {
      await this.page.reload();
      await g.untilScene('MainMenuScene', 90000);
      await g.frames(3);
      await untilEveryMarkerOn(g, 'after the reload');
      await expectGunHeld(g, CHOICES.gun, 'in the menu after the reload', MENU_HOLDER);
      await this.screenshot('6-menu-after-reload.png');
    });

    await this.step('IndexedDB holds the record with the choices', async () => {
      stored = await this.readStoredSettings();
      let record;
      try {
        record = JSON.parse(JSON.parse(stored.toString('utf8')).playersavings);
      } catch (error) {
        throw new TestFailure(`the stored settings do not read as the settings store: ${error.message}`);
      }
      for (const [key, want] of [['selectedcolor1', CHOICES.colour1], ['selectedcolor2', CHOICES.colour2], ['selectedgun', CHOICES.gun]])
        expect(record[key] === want, `the stored record has ${key} ${record[key]}, not ${want}`);
    });

    if (this.options.native) {
      await this.step('the stored settings are byte for byte what the native game writes', async () => {
        const native = await nativeSettings(this.options.native, CHOICES);
        await writeFile(path.join(this.options.out, 'settings.web.json'), stored);
        await writeFile(path.join(this.options.out, 'settings.native.json'), native);
        expect(native.equals(stored), `the page stored ${stored.length} bytes that differ from the native game's ${native.length} ` +
          `(both in ${this.options.out}: settings.web.json, settings.native.json)`);
      });
      await this.step('native level 1 frame time', async () => {
        const n = await nativeFrameTime(this.options.native, { width: VIEWPORT.width * PIXEL_RATIO, height: VIEWPORT.height * PIXEL_RATIO });
        this.figures.native = n;
        say(`native level 1 frame time ${n.ms.toFixed(1)} ms (${n.frames} frames, ${VIEWPORT.width * PIXEL_RATIO}x${VIEWPORT.height * PIXEL_RATIO}, headless, measuring mode)`);
      });
    } else {
      say('notice: no --native given: the comparison with the native game\'s settings file and frame time is skipped');
    }
  }

  // Standing at the start, as the native figure is taken: frames over about five seconds of the page clock.
  async measureFrameTime() {
    const g = this.game;
    await g.frames(20);
    await this.screenshot('3-level1-start.png');
    const samples = await this.sampleFor(5000, []);
    const frames = samples.at(-1).frame - samples[0].frame;
    expect(frames >= 2, `level 1 drew ${frames} frames in 5 s`);
    const ms = (samples.at(-1).t - samples[0].t) / frames;
    this.figures.web = { ms, frames };
    say(`level 1 frame time ${ms.toFixed(1)} ms (${frames} frames)`);
  }

  /// Records the frames of `ms` of the page clock (a measuring window, not a wait for something).
  async sampleFor(ms, queries) {
    await this.game.startSampling(queries);
    await this.page.waitForTimeout(ms);
    return this.game.stopSampling();
  }

  async walk() {
    const g = this.game;
    const base = await g.rect('GameCanvas/JoystickBase');
    expect(base, 'the joystick is not on the screen');
    const start = await g.position('Player');
    const knobRest = await g.centreOf('GameCanvas/JoystickBase/Knob');
    const from = centre(base);
    await g.startSampling(['position:Player']);
    // A thumb on the stick pushed up over a few frames (a drag starts 10 px from the press), then held.
    await g.fingerDown(0, from.x, from.y);
    await g.frames(1);
    // Pushed right: the player strafes east, towards the wall 5.6 m away. The walk is always at full
    // speed, and at a few frames a second the release comes a frame or two late; a wall ahead stops the
    // player where a pit would not (the pit is 8 m ahead).
    for (let i = 1; i <= 3; ++i) {
      await g.fingerMove(0, from.x + (base.w * 0.35 * i) / 3, from.y);
      await g.frames(1);
    }
    const knobHeld = await g.centreOf('GameCanvas/JoystickBase/Knob');
    const walked = 3;
    await g.until(`the player ${walked} m from the start`, (probe, { start, walked }) => {
      const p = JSON.parse(probe('position:Player') || 'null');
      return p && Math.hypot(p[0] - start[0], p[2] - start[2]) >= walked;
    }, { start, walked }, 30000);
    await g.fingerUp(0);
    await g.frames(5);
    const samples = await g.stopSampling();
    const end = await g.position('Player');
    const knobAfter = await g.centreOf('GameCanvas/JoystickBase/Knob');
    await this.screenshot('4-level1-walked.png');

    expect(knobHeld.x > knobRest.x + base.w * 0.1, 'the stick\'s knob did not follow the thumb');
    expect(near(knobAfter.y, knobRest.y, 1) && near(knobAfter.x, knobRest.x, 1), 'the stick\'s knob did not return when let go');
    const distance = horizontal(start, end);
    expect(distance >= walked, `the player moved ${distance.toFixed(2)} m`);
    // Facing north (+z) at the start, so right is east (+x).
    expect(end[0] - start[0] > 0.9 * distance, `the player walked off to ${end.map((v) => v.toFixed(2))}, not to the right`);
    this.checkSmooth(samples);
  }

  /// Positions frame by frame: no step faster than the run speed over its frame's time (plus one physics
  /// step, as the pose moves in 0.02 s steps), so no jump; and from the first step to the last no frame
  /// long enough to hold a physics step (0.02 s) that left the player where it was, so no stall.
  checkSmooth(samples) {
    const frames = samples.filter((s, i) => i === 0 || s.frame !== samples[i - 1].frame).map((s) => ({ t: s.t, p: JSON.parse(s.values[0]) }));
    const steps = frames.slice(1).map((f, i) => ({ m: horizontal(f.p, frames[i].p), s: (f.t - frames[i].t) / 1000 }));
    this.game.log(`walk: ${steps.map((x) => `${(x.m * 1000).toFixed(0)}mm/${(x.s * 1000).toFixed(0)}ms`).join(' ')}`);
    const runSpeed = 5; // m/s, templates/Player.json m_RunSpeed; the controller always runs at it
    steps.forEach(({ m, s }, i) => {
      const limit = runSpeed * 1.5 * (s + 0.02);
      expect(m <= limit, `the player jumped ${m.toFixed(2)} m in one frame of ${(s * 1000).toFixed(0)} ms (frame ${i + 1} of the walk)`);
    });
    const moving = steps.map(({ m }) => m > 0.001);
    const first = moving.indexOf(true);
    const last = moving.lastIndexOf(true);
    expect(first >= 0 && last - first >= 2, `the player moved in only ${moving.filter(Boolean).length} frames`);
    for (let i = first; i <= last; ++i)
      expect(moving[i] || steps[i].s < 0.03, `the player stood still for a frame of ${(steps[i].s * 1000).toFixed(0)} ms in the middle of the walk`);
  }

  /// The camera's yaw, from where its gun's muzzle is: the gun is the camera's child, so the muzzle's
  /// offset turns with the camera (the probe gives positions only).
  async yaw() {
    const cam = await this.game.position(CAMERA);
    const muzzle = await this.game.position(MUZZLE(CHOICES.gun));
    expect(cam && muzzle, 'the camera or its gun is not there');
    return yawDegrees(sub(muzzle, cam));
  }

  async turnWest() {
    const g = this.game;
    const area = await g.rect('GameCanvas/LookArea');
    expect(area, 'the look area is not on the screen');
    const startYaw = await this.yaw(); // facing north (+z)
    const turned = async () => wrapDegrees((await this.yaw()) - startYaw);
    // West is a quarter turn left: a finger drags leftwards across the look area. A first short drag
    // (past the 10 px a drag needs to begin) shows how far the view turns per page pixel, whatever the
    // screen's pixel ratio and the stored look speed; the rest goes in steps the game takes as one drag
    // each (it drops a move of 100 screen pixels or more as a jump of the finger).
    const y = area.y + area.h * 0.4;
    let x = area.x + area.w * 0.9;
    const left = area.x + area.w * 0.05;
    const stepMax = 20;
    await g.fingerDown(1, x, y);
    await g.frames(1);
    x -= stepMax;
    await g.fingerMove(1, x, y);
    await g.frames(2);
    let angle = await turned();
    const perPixel = angle / -stepMax;
    expect(perPixel > 0.05, `a drag of ${stepMax} px across the look area turned the view ${angle.toFixed(1)} degrees`);
    for (let i = 0; i < 20 && !near(angle, -90, 1); ++i) {
      const dx = Math.max(-stepMax, Math.min(stepMax, (-90 - angle) / perPixel));
      x += dx;
      expect(x > left, `the look area ran out after a turn of ${angle.toFixed(1)} degrees`);
      await g.fingerMove(1, x, y);
      await g.frames(2);
      angle = await turned();
    }
    await g.fingerUp(1);
    await g.frames(2);
    angle = await turned();
    expect(near(angle, -90, 6), `dragging the look area turned the view ${angle.toFixed(1)} degrees, not a quarter turn left`);
  }

  async shootPortal() {
    const g = this.game;
    const cam = await g.position(CAMERA);
    const other = await g.probe('position:Portals/Portal2');
    await g.tap('GameCanvas/Running/Portal1Button');
    // Level 1's west wall (placeable) has its face at x = -6.0.
    await g.until('portal 1 on the west wall', (probe) => {
      const p = JSON.parse(probe('position:Portals/Portal1') || 'null');
      return p && p[0] < -5.5 && p[0] > -6.5;
    }, null, 20000);
    const portal = await g.position('Portals/Portal1');
    expect(near(portal[2], cam[2], 1) && near(portal[1], cam[1], 1),
      `portal 1 is at ${portal.map((v) => v.toFixed(2))}, not in front of the camera at ${cam.map((v) => v.toFixed(2))}`);
    expect((await g.probe('position:Portals/Portal2')) === other, 'portal 2 moved too');
  }

  /// The desktop way in the same level: a click in the view locks the pointer to the canvas, mouse motion
  /// turns the view right, a right click sends portal 2 to the west wall beside portal 1; Escape frees it.
  async mouseLook() {
    const g = this.game;
    const box = await this.page.locator('#canvas').boundingBox();
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    const first = await g.position('Portals/Portal1');
    await this.page.mouse.move(cx, cy);
    // A press and a release some frames apart, as a hand clicks: the lock is granted inside the release.
    await this.page.mouse.down();
    await g.frames(2);
    await this.page.mouse.up();
    await g.until('the pointer locked to the canvas', () => document.pointerLockElement === document.getElementById('canvas'), null, 10000);
    const startYaw = await this.yaw();
    // Right is a turn towards +z from the west wall; 20 degrees moves the aim about 3 m along it.
    const want = 20;
    let turned = 0;
    for (let i = 0; i < 10 && turned < want - 1; ++i) {
      await this.page.mouse.move(cx + 20 * (i + 1), cy, { steps: 2 });
      await g.frames(2);
      turned = wrapDegrees((await this.yaw()) - startYaw);
    }
    expect(turned > 5, `mouse motion with the pointer locked turned the view ${turned.toFixed(1)} degrees`);
    await this.page.mouse.down({ button: 'right' });
    await g.frames(2);
    await this.page.mouse.up({ button: 'right' });
    await g.until('portal 2 on the west wall beside portal 1', (probe, first) => {
      const p = JSON.parse(probe('position:Portals/Portal2') || 'null');
      return p && p[0] < -5.5 && p[0] > -6.5 && Math.abs(p[2] - first[2]) > 1;
    }, first, 20000);
    expect((await g.probe('position:Portals/Portal1')) === JSON.stringify(first), 'the right click moved portal 1');
    await this.screenshot('5b-level1-mouse-portal.png');
    await this.page.keyboard.press('Escape');
    await g.until('the pointer free again after Escape', () => document.pointerLockElement === null, null, 10000);
    await g.frames(3);
    expect((await g.probe('scene')) === 'Level1Scene', 'the first Escape left the level instead of freeing the pointer');
  }

  // The portal grows in over a moment after it lands: screenshots until its rim shows, or the limit.
  async checkPortalPixels() {
    const rgb = await tableColour(CHOICES.colour1);
    const limit = performance.now() + 20000;
    let last;
    while (performance.now() < limit) {
      await this.game.frames(2);
      last = await this.screenshot('5-level1-portal.png');
      const ring = portalRingAround(last.image, rgb);
      if (ring.ok) {
        this.game.log(`portal rim found at ${JSON.stringify(ring.found)} px from the centre; inside ${ring.inside}`);
        return;
      }
      last.ring = ring;
    }
    const { found, inside } = last.ring;
    const atCentre = pixelAt(last.image, last.image.width >> 1, last.image.height >> 1);
    throw new TestFailure(`no rim of colour ${rgb} around the crosshair in ${last.file} (met it ${JSON.stringify(found)}; ` +
      `inside ${inside}, centre ${atCentre})`);
  }

  /// settings.json as the page's IndexedDB holds it (IDBFS: database "/persist", store "FILE_DATA").
  async readStoredSettings() {
    const result = await this.page.evaluate(
      () =>
        new Promise((resolve) => {
          const open = indexedDB.open('/persist');
          open.onerror = () => resolve({ error: `cannot open the database: ${open.error}` });
          open.onsuccess = () => {
            const db = open.result;
            if (!db.objectStoreNames.contains('FILE_DATA')) return resolve({ error: 'the database has no FILE_DATA store' });
            const get = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').get('/persist/settings.json');
            get.onerror = () => resolve({ error: `cannot read the entry: ${get.error}` });
            get.onsuccess = () => {
              const entry = get.result;
              if (!entry) return resolve({ error: 'no entry /persist/settings.json' });
              // IDBFS keeps the file's bytes as a typed array (emscripten 3.1.6 writes an Int8Array).
              const c = entry.contents;
              if (!ArrayBuffer.isView(c)) return resolve({ error: `the entry holds no file contents (${Object.prototype.toString.call(c)})` });
              resolve({ bytes: Array.from(new Uint8Array(c.buffer, c.byteOffset, c.byteLength)), mode: entry.mode });
            };
          };
        }),
    );
    expect(!result.error, `IndexedDB: ${result.error}`);
    return Buffer.from(result.bytes);
  }
}

function sizes(build) {
  const out = {};
  for (const ext of ['wasm', 'js', 'data']) {
    const file = path.join(build, `gatewalker.${ext}`);
    out[ext] = existsSync(file) ? statSync(file).size : null;
  }
  return out;
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  if (!existsSync(path.join(options.build, 'gatewalker.html'))) {
    say(`FAILED: ${options.build} holds no gatewalker.html: build the web preset first`);
    say('0 passed, 1 failed');
    process.exitCode = 1;
    return;
  }
  const executablePath = findChromium();
  if (!executablePath) {
    console.error('web-test: no Chromium found (set GW_CHROMIUM, or install Debian\'s chromium)');
    process.exit(2);
  }
  const chromium = await loadPlaywright();
  const size = sizes(options.build);
  const mb = (n) => (n === null ? 'missing' : `${(n / 1048576).toFixed(2)} MiB`);
  say(`${options.build}: wasm ${mb(size.wasm)}, js ${mb(size.js)}, data ${mb(size.data)}; browser ${executablePath}`);

  const test = new WebTest(options, chromium, executablePath);
  // Every wait has its limit; this catches a call into a browser that no longer answers.
  const watchdog = setTimeout(() => {
    say(`FAILED: no end after ${WATCHDOG_MS / 1000} s (the browser or the native game hangs)`);
    say(`${test.passed} passed, 1 failed`);
    process.exit(1);
  }, WATCHDOG_MS);
  watchdog.unref();
  let failure = null;
  try {
    await test.run();
    clearTimeout(watchdog);
    const appWatchdog = setTimeout(() => {
      say(`FAILED: the app checks did not end after ${APP_WATCHDOG_MS / 1000} s (a browser hangs)`);
      say(`${test.passed} passed, 1 failed`);
      process.exit(1);
    }, APP_WATCHDOG_MS);
    appWatchdog.unref();
    await new AppChecks(test, options.build).run();
  } catch (error) {
    failure = error;
  } finally {
    await writeFile(path.join(options.out, 'console.log'), test.consoleLines.join('\n') + '\n').catch(() => {});
    await test.close();
  }
  if (failure) {
    // What the page reported first says more than the error of a call that failed after it.
    const reason = test.game?.fatal ?? (failure instanceof TestFailure ? failure.message : failure.stack);
    say(`FAILED after ${test.passed} checks, at ${test.elapsed()} s: ${reason}`);
    say(`the page's last log lines (all in ${path.join(options.out, 'console.log')}):`);
    for (const line of test.consoleLines.slice(-25)) console.log(`  ${line}`);
    say(`${test.passed} passed, 1 failed`);
    process.exitCode = 1;
    return;
  }
  say(`all checks passed in ${test.elapsed()} s; screenshots in ${options.out}`);
  say(`${test.passed} passed, 0 failed`);
}

await main();
