// The native runner, for what the web page must match: the settings store it writes for the same menu
// choices, and its frame time in level 1 measured the way the page's is.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { TestFailure } from './game-page.mjs';

const run = promisify(execFile);

const menuCall = (frame, method, args = []) => ({ frame, do: 'call', object: 'MenuCanvas', component: 'MainMenuCanvas', method, args });

async function inTempDir(body) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'gw-webtest-native-'));
  try {
    return await body(dir);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

async function runGame(binary, args, what) {
  try {
    return await run(binary, ['--headless', ...args], { timeout: 120000, maxBuffer: 64 << 20 });
  } catch (error) {
    const why = (error.stderr || error.message || '').trim().split('\n').slice(-3).join(' / ');
    throw new TestFailure(`native ${what}: ${binary} failed (${why})`);
  }
}

function dumpLines(text) {
  return text.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

/// The bytes of settings.json after the native game makes `choices` in the menu the way the page test
/// makes them (the same calls the buttons make), plays into level 1 and goes back to the menu.
export async function nativeSettings(binary, { colour1, colour2, gun }) {
  return inTempDir(async (dir) => {
    // The launch reaches the menu by frame 8; level 1 is running well before frame 60.
    const script = [
      menuCall(10, 'SelectColor1', [colour1]),
      menuCall(11, 'SelectColor2', [colour2]),
      menuCall(12, 'SelectPG', [gun]),
      menuCall(13, 'AddLevel', [1]),
      menuCall(14, 'AddLevel', [-1]),
      menuCall(15, 'Play'),
      { frame: 59, do: 'dump' },
      { frame: 60, do: 'call', object: 'GameCanvas', component: 'GameCanvas', method: 'Continue' },
      { frame: 99, do: 'dump' },
      { frame: 100, do: 'quit' },
    ];
    await writeFile(path.join(dir, 'script.json'), JSON.stringify(script));
    const settings = path.join(dir, 'settings');
    const dump = path.join(dir, 'dump.jsonl');
    await runGame(binary, ['--size', '640x360', '--dt', '0.02', '--frames', '200', '--script', path.join(dir, 'script.json'),
      '--dump', dump, '--settings-dir', settings], 'menu choices');
    const scenes = dumpLines(await readFile(dump, 'utf8')).map((line) => line.scene);
    if (scenes[0] !== 'Level1Scene' || scenes[1] !== 'MainMenuScene')
      throw new TestFailure(`native menu choices: expected level 1 and then the menu, the run was in ${scenes.join(', ')}`);
    return readFile(path.join(settings, 'settings.json'));
  });
}

/// Mean frame time of level 1 at its start, standing, over `frames` frames after `warmup` frames, at
/// `width` x `height` pixels (measuring mode: each frame waits until it is drawn).
export async function nativeFrameTime(binary, { width, height, warmup = 30, frames = 250 }) {
  return inTempDir(async (dir) => {
    const script = [{ frame: warmup, do: 'dump' }];
    await writeFile(path.join(dir, 'script.json'), JSON.stringify(script));
    const dump = path.join(dir, 'dump.jsonl');
    await runGame(binary, ['--size', `${width}x${height}`, '--scene', 'Level1Scene', '--dt', '0.02', '--frames', String(warmup + frames),
      '--measure', '--script', path.join(dir, 'script.json'), '--dump', dump, '--settings-dir', path.join(dir, 'settings')], 'frame time');
    const lines = dumpLines(await readFile(dump, 'utf8'));
    const [start, end] = [lines[0].measure, lines.at(-1).measure];
    // The dump gives means over all frames so far; the frames after the warm-up are their difference.
    const total = (m) => m.frameMs.mean * m.frames;
    const count = end.frames - start.frames;
    return { ms: (total(end) - total(start)) / count, frames: count, medianMs: end.frameMs.median };
  });
}
