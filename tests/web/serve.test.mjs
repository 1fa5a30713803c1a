// The web build's file server: types the browser needs, and nothing served from outside its folder.
//   node --test tests/web/
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm, symlink, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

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
  // Compressed copies beside a file: the data has both, the script only gzip, the page none.
  const data = Buffer.from('data '.repeat(200));
  await writeFile(path.join(root, 'game.data'), data);
  await writeFile(path.join(root, 'game.data.br'), zlib.brotliCompressSync(data));
  await writeFile(path.join(root, 'game.data.gz'), zlib.gzipSync(data));
  await writeFile(path.join(root, 'game.js'), 'script '.repeat(100));
  await writeFile(path.join(root, 'game.js.gz'), zlib.gzipSync(Buffer.from('script '.repeat(100))));
  // A copy that is a link out of the folder is never sent.
  await writeFile(path.join(root, 'linked.txt'), 'linked');
  await symlink('../secret.txt', path.join(root, 'linked.txt.br'));
  await mkdir(path.join(base, 'other'));
  await writeFile(path.join(base, 'other', 'gatewalker.html'), '<!doctype html><title>new</title>');
  server = await serve(root, 0);
});

after(async () => {
  await server?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

/// A GET with the path sent exactly as written (fetch would normalise `..` away before sending).
function get(rawPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: rawPath, method: 'GET', headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const raw = Buffer.concat(chunks);
        resolve({ status: res.statusCode, type: res.headers['content-type'], headers: res.headers, raw, body: raw.toString() });
      });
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

test('sends the compressed copy the browser takes, typed as the file, and the file to one that takes none', async () => {
  const data = 'data '.repeat(200);
  const script = 'script '.repeat(100);
  const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: (b) => b };
  const cases = [
    ['/game.data', 'gzip, deflate, br', 'br', data, 'application/octet-stream'],
    ['/game.data', 'gzip', 'gzip', data, 'application/octet-stream'],
    ['/game.data', 'br;q=0, gzip', 'gzip', data, 'application/octet-stream'],
    ['/game.data', '*', 'br', data, 'application/octet-stream'],
    ['/game.data', undefined, 'none', data, 'application/octet-stream'],
    ['/game.data', 'identity', 'none', data, 'application/octet-stream'],
    ['/game.data?v=abc', 'br', 'br', data, 'application/octet-stream'],
    ['/game.js', 'br, gzip', 'gzip', script, 'text/javascript; charset=utf-8'], // no .br copy
    ['/game.js', 'br', 'none', script, 'text/javascript; charset=utf-8'],
    ['/linked.txt', 'br', 'none', 'linked', 'text/plain; charset=utf-8'], // its copy leaves the folder
    ['/sub/inner.txt', 'br, gzip', 'none', 'inner', 'text/plain; charset=utf-8'],
  ];
  for (const [p, accept, encoding, body, type] of cases) {
    const what = `${p} with ${accept ?? 'no Accept-Encoding'}`;
    const r = await get(p, accept === undefined ? {} : { 'Accept-Encoding': accept });
    assert.equal(r.status, 200, what);
    assert.equal(r.headers['content-encoding'] ?? 'none', encoding, what);
    assert.equal(r.type, type, what);
    assert.equal(r.headers.vary, 'Accept-Encoding', what);
    assert.equal(Number(r.headers['content-length']), r.raw.length, what);
    assert.equal(decode[encoding](r.raw).toString(), body, what);
  }
});

test('counts the bytes it sends and serves a new folder from the next request on', async () => {
  server.resetCount();
  const r = await get('/game.data');
  assert.ok(server.bytesSent() >= r.raw.length, `counted ${server.bytesSent()} for a body of ${r.raw.length}`);
  assert.ok(server.bytesSent() < r.raw.length + 1000, 'the count is the body and its headers');
  await server.setFolder(path.join(base, 'other'));
  try {
    assert.match((await get('/gatewalker.html')).body, /new/);
    assert.equal((await get('/game.data')).status, 404);
  } finally {
    await server.setFolder(path.join(base, 'root'));
  }
  assert.equal((await get('/game.data')).status, 200);
});
