// The web build's download and speed figures, as a phone player meets them (the README's table):
//   node tests/web/figures.mjs <build-web-dir> [--native PATH-TO-NATIVE-gatewalker] [--skip-frame]
// - every file the page needs: bytes as built, gzip -9 and brotli (the stored .gz/.br beside a file, or
//   made here for a build that has none);
// - a first visit over a link throttled to 4 Mbit/s down with 150 ms latency: the bytes the server sent
//   and the time from navigation to the first frame of the menu;
// - level 1's frame time on an emulated 3x phone (844 x 390 CSS pixels), and the drawing buffer's size.
// Figures only: it checks nothing (the web test does), and times differ with the machine's load.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { GamePage } from './game-page.mjs';
import { nativeFrameTime } from './native.mjs';
import { serve } from './serve.mjs';

export const CHROMIUM_FLAGS = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];
/// The throttled link: 4 Mbit/s down, 1 Mbit/s up, 150 ms each way.
export const SLOW_LINK = { offline: false, latency: 150, downloadThroughput: 4e6 / 8, uploadThroughput: 1e6 / 8 };
const FILES = ['gatewalker.html', 'gatewalker.js', 'gatewalker.wasm', 'gatewalker.data', 'sw.js', 'manifest.webmanifest',
  'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

function sizes(build) {
  const rows = [];
  for (const name of FILES) {
    const file = path.join(build, name);
    if (!existsSync(file)) continue;
    const bytes = readFileSync(file);
    const stored = (ext) => (existsSync(file + ext) ? statSync(file + ext).size : null);
    rows.push({
      name,
      raw: bytes.length,
      gz: stored('.gz') ?? zlib.gzipSync(bytes, { level: 9 }).length,
      br: stored('.br') ?? zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
      storedCopies: stored('.br') !== null || stored('.gz') !== null,
    });
  }
  return rows;
}

async function launch(chromium, executablePath, options) {
  const profile = await mkdtemp(path.join(os.tmpdir(), 'gw-figures-'));
  const args = [...CHROMIUM_FLAGS];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, { executablePath, headless: true, args, hasTouch: true, isMobile: true, timeout: 60000, ...options });
  const page = context.pages()[0] ?? (await context.newPage());
  return { context, page, close: async () => { await context.close().catch(() => {}); await rm(profile, { recursive: true, force: true }); } };
}

async function firstVisit(chromium, executablePath, build) {
  const server = await serve(build, 0);
  const browser = await launch(chromium, executablePath, { viewport: { width: 800, height: 450 }, deviceScaleFactor: 2 });
  try {
    const cdp = await browser.context.newCDPSession(browser.page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', SLOW_LINK);
    const game = new GamePage(browser.page, cdp, { deadline: performance.now() + 240000, log: () => {} });
    server.resetCount();
    const started = performance.now();
    await browser.page.goto(`${server.url}gatewalker.html`);
    await game.until('the menu', (probe) => probe('scene') === 'MainMenuScene', null, 200000);
    const menuMs = performance.now() - started;
    return { menuMs, bytes: server.bytesSent() };
  } finally {
    await browser.close();
    await server.close();
  }
}

async function frameAt3x(chromium, executablePath, build) {
  const server = await serve(build, 0);
  const viewport = { width: 844, height: 390 };
  const browser = await launch(chromium, executablePath, { viewport, deviceScaleFactor: 3 });
  try {
    const cdp = await browser.context.newCDPSession(browser.page);
    const game = new GamePage(browser.page, cdp, { deadline: performance.now() + 240000, log: () => {} });
    await browser.page.goto(`${server.url}gatewalker.html`);
    await game.untilScene('MainMenuScene', 120000);
    await game.frames(3);
    await game.tap('MenuCanvas/Normal/PlayButton');
    await game.untilScene('Level1Scene', 60000);
    await game.frames(30);
    const buffer = await browser.page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    await game.startSampling([]);
    await browser.page.waitForTimeout(5000);
    const samples = await game.stopSampling();
    const frames = samples.at(-1).frame - samples[0].frame;
    return { ms: (samples.at(-1).t - samples[0].t) / frames, frames, buffer, css: [viewport.width, viewport.height] };
  } finally {
    await browser.close();
    await server.close();
  }
}

async function main(argv) {
  const build = path.resolve(argv.find((a) => !a.startsWith('--')) ?? 'build-web');
  const nativeAt = argv.indexOf('--native');
  const native = nativeAt >= 0 ? path.resolve(argv[nativeAt + 1]) : null;
  const { chromium } = await import('playwright-core');
  const executablePath = process.env.GW_CHROMIUM ?? '/usr/bin/chromium';

  const rows = sizes(build);
  console.log('| file | bytes | gzip -9 | brotli |');
  console.log('|---|---|---|---|');
  const n = (v) => v.toLocaleString('en-GB');
  for (const r of rows) console.log(`| \`${r.name}\` | ${n(r.raw)} | ${n(r.gz)} | ${n(r.br)} |`);
  const sum = (k) => rows.reduce((t, r) => t + r[k], 0);
  console.log(`| all | ${n(sum('raw'))} | ${n(sum('gz'))} | ${n(sum('br'))} |`);
  console.log(`stored compressed copies: ${rows.some((r) => r.storedCopies) ? 'yes' : 'none (the server sends the files as they are)'}`);

  const visit = await firstVisit(chromium, executablePath, build);
  console.log(`first visit at 4 Mbit/s, 150 ms: ${n(visit.bytes)} bytes sent, first menu frame after ${(visit.menuMs / 1000).toFixed(1)} s`);
  if (!argv.includes('--skip-frame')) {
    const f = await frameAt3x(chromium, executablePath, build);
    console.log(`level 1 at 3x (${f.css.join('x')} CSS px): drawing buffer ${f.buffer.join('x')}, frame ${f.ms.toFixed(1)} ms (${f.frames} frames)`);
    if (native) {
      const m = await nativeFrameTime(native, { width: f.buffer[0], height: f.buffer[1] });
      console.log(`native level 1 at ${f.buffer.join('x')}: frame ${m.ms.toFixed(1)} ms (${m.frames} frames); page / native ${(f.ms / m.ms).toFixed(2)}`);
    }
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main(process.argv.slice(2));
