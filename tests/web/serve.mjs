// A small static file server for the web build, on the loopback address only.
//   node tests/web/serve.mjs <dir> [port]      (port 0 or none: any free port)
// As a module: `const server = await serve(dir, 0); server.url; await server.close();`
// Browsers compile .wasm while it downloads only when it comes as application/wasm, so the types matter.
import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const HOST = '127.0.0.1';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
};

export function contentType(file) {
  return TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

/// The file under `root` that a request path names, or null when it names none: paths that leave the
/// root (`..`, also percent-encoded or with backslashes), NUL bytes and undecodable escapes are refused
/// before the file system is asked.
export function resolveInRoot(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || decoded.includes('\\')) return null;
  if (decoded.split('/').some((part) => part === '..')) return null;
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

function send(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

async function handle(root, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') return send(res, 405, 'method not allowed\n');
  const file = resolveInRoot(root, req.url ?? '/');
  if (!file) return send(res, 403, 'forbidden\n');
  let info;
  let real;
  try {
    // A symbolic link inside the root may point out of it; what it points to must be inside too.
    real = await realpath(file);
    info = await stat(real);
  } catch {
    return send(res, 404, 'not found\n');
  }
  if (real !== root && !real.startsWith(root + path.sep)) return send(res, 403, 'forbidden\n');
  // No directory listings: a folder is not served, not even its index.
  if (!info.isFile()) return send(res, 404, 'not found\n');
  res.writeHead(200, {
    'Content-Type': contentType(real),
    'Content-Length': info.size,
    // Every build replaces the files: a reload must never run an old .js against a new .wasm.
    'Cache-Control': 'no-store',
  });
  if (req.method === 'HEAD') return res.end();
  createReadStream(real)
    .on('error', () => res.destroy())
    .pipe(res);
}

/// Serves `dir` on 127.0.0.1:`port` (0: any free port). Resolves once listening.
export async function serve(dir, port = 0) {
  const root = await realpath(path.resolve(dir));
  if (!(await stat(root)).isDirectory()) throw new Error(`${dir} is not a folder`);
  const server = http.createServer((req, res) => {
    handle(root, req, res).catch(() => {
      if (!res.headersSent) send(res, 500, 'internal error\n');
      else res.destroy();
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, resolve);
  });
  const actual = server.address().port;
  return {
    port: actual,
    url: `http://${HOST}:${actual}/`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

async function main(argv) {
  const [dir, portText = '0'] = argv;
  const port = Number(portText);
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node serve.mjs <dir> [port]');
    process.exit(2);
  }
  try {
    const server = await serve(dir, port);
    console.log(`Gatewalker: open ${server.url}gatewalker.html`);
  } catch (error) {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main(process.argv.slice(2));
