// The web build's last step (app/web/pack.mjs) on a small stand-in build: the same inputs give the same
// bytes, a changed file renames it and the build and nothing else, compressed copies read back as their
// files, and the page, worker and manifest agree on every name.
//   node --test tests/web/
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { cp, mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { hashOf, pack } from '../../app/web/pack.mjs';

const ASSETS = fileURLToPath(new URL('../../assets', import.meta.url));
const SHELL = fileURLToPath(new URL('../../app/web/shell.html', import.meta.url));

let base;

/// A build folder as the link leaves it: the page from the shell (its script tag in place) and three
/// game files.
async function linkedBuild(name, script = 'var Module;') {
  const dir = path.join(base, name);
  await cp(SHELL, path.join(dir, 'gatewalker.html'));
  const page = readFileSync(path.join(dir, 'gatewalker.html'), 'utf8').replace('{{{ SCRIPT }}}', '<script async src="gatewalker.js"></script>');
  await writeFile(path.join(dir, 'gatewalker.html'), page);
  await writeFile(path.join(dir, 'gatewalker.js'), script + '\n'.repeat(2000));
  await writeFile(path.join(dir, 'gatewalker.wasm'), Buffer.alloc(50000, 7));
  await writeFile(path.join(dir, 'gatewalker.data'), Buffer.from('level data '.repeat(5000)));
  return dir;
}

const filesOf = async (dir) => Object.fromEntries(await Promise.all((await readdir(dir)).sort().map(async (f) => [f, readFileSync(path.join(dir, f))])));
const pageBuild = (dir) => JSON.parse(/\/\*GW_BUILD\*\/(.*?)\/\*GW_BUILD_END\*\//s.exec(readFileSync(path.join(dir, 'gatewalker.html'), 'utf8'))[1]);
const workerBuild = (dir) => JSON.parse(/\/\*GW_BUILD\*\/(.*?)\/\*GW_BUILD_END\*\//s.exec(readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1]);

before(async () => {
  base = await mkdtemp(path.join(os.tmpdir(), 'gw-pack-'));
});

after(async () => {
  if (base) await rm(base, { recursive: true, force: true });
});

test('packing twice, or the same build elsewhere, gives the same bytes', async () => {
  const a = await linkedBuild('a');
  const b = await linkedBuild('b');
  const first = pack(a, ASSETS);
  const once = await filesOf(a);
  assert.equal(pack(a, ASSETS).id, first.id, 'packing a packed folder again');
  assert.deepEqual(await filesOf(a), once);
  assert.equal(pack(b, ASSETS).id, first.id, 'the same build in another folder');
  assert.deepEqual(await filesOf(b), once);
});

test('the page, the worker and the manifest name every file by the hash of what it holds', async () => {
  const dir = await linkedBuild('names');
  const { id } = pack(dir, ASSETS);
  const page = pageBuild(dir);
  const worker = workerBuild(dir);
  assert.equal(page.id, id);
  assert.equal(worker.id, id);
  for (const [name, { hash, size }] of Object.entries(page.files)) {
    const bytes = readFileSync(path.join(dir, name));
    assert.equal(hash, hashOf(bytes), name);
    assert.equal(size, bytes.length, name);
    assert.equal(worker.files[name], hash, `the worker's ${name}`);
  }
  // The worker also keeps the page, whose own hash the page cannot hold.
  assert.equal(worker.files['gatewalker.html'], hashOf(readFileSync(path.join(dir, 'gatewalker.html'))));
  assert.deepEqual(Object.keys(worker.files).sort(), [...Object.keys(page.files), 'gatewalker.html'].sort());
  const manifest = JSON.parse(readFileSync(path.join(dir, 'manifest.webmanifest'), 'utf8'));
  for (const icon of manifest.icons) {
    const [file, version] = icon.src.split('?v=');
    assert.equal(version, page.files[file].hash, icon.src);
    const png = readFileSync(path.join(dir, file));
    assert.equal(png.readUInt32BE(16), Number(icon.sizes.split('x')[0]), `${file} is as wide as it says`);
  }
  // The toolchain's own script tag stays inert: the page loads the game itself.
  assert.match(readFileSync(path.join(dir, 'gatewalker.html'), 'utf8'), /<template><script async src="gatewalker\.js"><\/script><\/template>/);
});

test('a change to one file renames it and the build, and leaves every other name', async () => {
  const oldDir = await linkedBuild('old');
  const newDir = await linkedBuild('new', 'var Module; // rebuilt');
  const oldPack = pack(oldDir, ASSETS);
  const newPack = pack(newDir, ASSETS);
  assert.notEqual(newPack.id, oldPack.id);
  const [oldFiles, newFiles] = [pageBuild(oldDir).files, pageBuild(newDir).files];
  for (const name of Object.keys(oldFiles)) {
    if (name === 'gatewalker.js') assert.notEqual(newFiles[name].hash, oldFiles[name].hash, name);
    else assert.equal(newFiles[name].hash, oldFiles[name].hash, name);
  }
});

test('compressed copies read back as their files, and none is written that does not shrink', async () => {
  const dir = await linkedBuild('copies');
  pack(dir, ASSETS);
  for (const name of ['gatewalker.html', 'gatewalker.js', 'gatewalker.wasm', 'gatewalker.data', 'sw.js', 'manifest.webmanifest']) {
    const bytes = readFileSync(path.join(dir, name));
    assert.ok(zlib.brotliDecompressSync(readFileSync(path.join(dir, `${name}.br`))).equals(bytes), `${name}.br`);
    assert.ok(zlib.gunzipSync(readFileSync(path.join(dir, `${name}.gz`))).equals(bytes), `${name}.gz`);
  }
  for (const name of ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png'])
    assert.ok(!existsSync(path.join(dir, `${name}.br`)) && !existsSync(path.join(dir, `${name}.gz`)), `${name} is deflated already`);
});

test('a folder that is not a linked build is refused with the reason', async () => {
  const dir = await linkedBuild('broken');
  await rm(path.join(dir, 'gatewalker.wasm'));
  assert.throws(() => pack(dir, ASSETS), /gatewalker\.wasm is missing/);
  const plain = await linkedBuild('plain');
  await writeFile(path.join(plain, 'gatewalker.html'), '<!doctype html><script src="gatewalker.js"></script>');
  assert.throws(() => pack(plain, ASSETS), /no \/\*GW_BUILD\*\/ mark/);
});
