// The web build's file server: types the browser needs, and nothing served from outside its folder.
//   node --test tests/web/
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm, symlink, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from './serve.mjs';

let base;
let server;

before(async () => {
  base = await mkdtemp(path.join(os.tmpdir(), 'gw-serve-'));
  const root = path.join(base, 'root');
  await mkdir(path.join(root, 'sub'), { recursive: true });
  await writeFile(path.join(root, 'gatewalker.html'), '<!doctype html>');
  await writeFile(path.join(root, 'gatewalker.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  await writeFile(path.join(root, 'gatewalker.js'), '//');
  await writeFile(path.join(root, 'gatewalker.data'), 'x');
  await writeFile(path.join(root, 'sub', 'inner.txt'), 'inner');
  await writeFile(path.join(base, 'secret.txt'), 'secret');
  await symlink('../secret.txt', path.join(root, 'escape.txt'));
  server = await serve(root, 0);
});

after(async () => {
  await server?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

/// A GET with the path sent exactly as written (fetch would normalise `..` away before sending).
function get(rawPath) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: rawPath, method: 'GET' }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body: Buffer.concat(chunks).toString() }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('listens on the loopback address, on the port it was given', () => {
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  assert.ok(server.port > 0);
});

test('serves the build with the types a browser needs', async () => {
  const cases = [
    ['/gatewalker.html', 'text/html; charset=utf-8'],
    ['/gatewalker.wasm', 'application/wasm'],
    ['/gatewalker.js', 'text/javascript; charset=utf-8'],
    ['/gatewalker.data', 'application/octet-stream'],
    ['/gatewalker.wasm?v=2', 'application/wasm'],
    ['/sub/inner.txt', 'text/plain; charset=utf-8'],
  ];
  for (const [p, type] of cases) {
    const r = await get(p);
    assert.equal(r.status, 200, p);
    assert.equal(r.type, type, p);
  }
  assert.equal((await get('/sub/inner.txt')).body, 'inner');
});

test('refuses paths that leave its folder, however they are spelt', async () => {
  const cases = ['/../secret.txt', '/sub/../../secret.txt', '/%2e%2e/secret.txt', '/%2E%2E%2Fsecret.txt',
    '/sub/%2e%2e%2f%2e%2e%2fsecret.txt', '/..%5csecret.txt', '/%2e%2e%5csecret.txt', '/escape.txt', '/%00', '/%ff'];
  for (const p of cases) {
    const r = await get(p);
    assert.equal(r.status, 403, p);
    assert.doesNotMatch(r.body, /secret/, p);
  }
});

test('lists no folder and answers a missing file with 404', async () => {
  for (const p of ['/', '/sub', '/sub/', '/missing.wasm']) assert.equal((await get(p)).status, 404, p);
});
