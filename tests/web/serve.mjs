// A small static file server for the web build, on the loopback address only.
//   node tests/web/serve.mjs <dir> [port]      (port 0 or none: any free port)
// As a module: `const server = await serve(dir, 0); server.url; server.bytesSent(); await server.close();`
// Browsers compile .wasm while it downloads only when it comes as application/wasm, so the types matter.
// The build writes a brotli (NAME.br) and a gzip (NAME.gz) copy beside each file that shrinks; a browser
// that accepts one gets it, with the original's type and the Content-Encoding that says how to read it.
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
  '.webmanifest': 'application/manifest+json; charset=utf-8',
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

const ENCODINGS = [
  { name: 'br', ext: '.br' },
  { name: 'gzip', ext: '.gz' },
];

/// The encodings an Accept-Encoding header takes (q=0 refuses one; `*` takes any not named).
export function acceptedEncodings(header) {
  const taken = new Set();
  const refused = new Set();
  let any = false;
  for (const part of (header ?? '').split(',')) {
    const [token, ...params] = part.trim().toLowerCase().split(';');
    if (!token) continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    const weight = q ? Number(q.slice(2)) : 1;
    if (!(weight > 0)) refused.add(token);
    else if (token === '*') any = true;
    else taken.add(token);
  }
  return ENCODINGS.filter((e) => !refused.has(e.name) && (taken.has(e.name) || any)).map((e) => e.name);
}

/// The stored copy to send for `file` (its .br or .gz beside it), or the file itself.
async function pickEncoding(root, file, header) {
  for (const name of acceptedEncodings(header)) {
    const { ext } = ENCODINGS.find((e) => e.name === name);
    try {
      const real = await realpath(file + ext);
      if (real !== root && !real.startsWith(root + path.sep)) continue;
      const info = await stat(real);
      if (info.isFile()) return { real, info, encoding: name };
    } catch {
      // no such copy: try the next
    }
  }
  return null;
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
  const encoded = await pickEncoding(root, real, req.headers['accept-encoding']);
  const body = encoded ?? { real, info };
  res.writeHead(200, {
    'Content-Type': contentType(real),
    'Content-Length': body.info.size,
    ...(encoded ? { 'Content-Encoding': encoded.encoding } : {}),
    Vary: 'Accept-Encoding',
    // Every build replaces the files: a reload must never run an old .js against a new .wasm (the page's
    // service worker keeps what is needed offline, under each file's content hash).
    'Cache-Control': 'no-store',
  });
  if (req.method === 'HEAD') return res.end();
  createReadStream(body.real)
    .on('error', () => res.destroy())
    .pipe(res);
}

async function folder(dir) {
  const root = await realpath(path.resolve(dir));
  if (!(await stat(root)).isDirectory()) throw new Error(`${dir} is not a folder`);
  return root;
}

/// Serves `dir` on 127.0.0.1:`port` (0: any free port). Resolves once listening. `bytesSent()` counts
/// every byte written to the browser (headers included) since the start or the last `resetCount()`;
/// `setFolder(dir)` serves another folder from the next request on (a new build over an old one).
export async function serve(dir, port = 0) {
  let root = await folder(dir);
  let closedBytes = 0;
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    handle(root, req, res).catch(() => {
      if (!res.headersSent) send(res, 500, 'internal error\n');
      else res.destroy();
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => {
      closedBytes += socket.bytesWritten;
      sockets.delete(socket);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, resolve);
  });
  const actual = server.address().port;
  const written = () => closedBytes + [...sockets].reduce((n, s) => n + s.bytesWritten, 0);
  let countFrom = 0;
  return {
    port: actual,
    url: `http://${HOST}:${actual}/`,
    bytesSent: () => written() - countFrom,
    resetCount: () => {
      countFrom = written();
    },
    setFolder: async (next) => {
      root = await folder(next);
    },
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
