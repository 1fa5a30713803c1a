// The last step of the web build: makes the linked page an installable app that starts offline.
//   node app/web/pack.mjs <build-web-dir> <assets-dir>
// In the build folder it draws the icons, writes the web app manifest and the service worker, names every
// file of the build by the hash of its contents in the page (the page fetches `file?v=HASH`, the service
// worker caches under those names, so one build never mixes with another), and writes a brotli (.br)
// and a gzip (.gz) copy beside each file that shrinks, for servers that send them as they are. Running
// it again on a packed folder gives the same result; the same inputs always give the same bytes.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { drawIcon, encodePng } from './icons.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const PAGE = 'gatewalker.html';
// What the page loads, in the order it loads them; the page's progress bar counts the last two.
const GAME_FILES = ['gatewalker.js', 'gatewalker.wasm', 'gatewalker.data'];
const ICONS = [
  { file: 'icon-192.png', size: 192, maskable: false },
  { file: 'icon-512.png', size: 512, maskable: false },
  { file: 'icon-maskable-512.png', size: 512, maskable: true },
];
const MANIFEST = 'manifest.webmanifest';
const WORKER = 'sw.js';
// Kept as they are: PNG is deflated already.
const COMPRESSED_TYPES = new Set(['.html', '.js', '.wasm', '.data', '.webmanifest', '.json']);

const BUILD_MARK = /\/\*GW_BUILD\*\/[\s\S]*?\/\*GW_BUILD_END\*\//;

export function hashOf(bytes) {
  return createHash('sha256').update(bytes).digest('hex').slice(0, 16);
}

/// The game's portal colours 0 and 1 (the record's defaults) and the loading screen's background,
/// from the assets, as 0..255 RGB.
function gameColours(assets) {
  const table = JSON.parse(readFileSync(path.join(assets, 'templates', 'Portals.json'), 'utf8'));
  const find = (o) => o.components?.find((c) => c.type === 'PortalColors')?.colors ?? (o.children ?? []).map(find).find(Boolean);
  const colours = find(table);
  if (!colours || colours.length < 2) throw new Error(`${assets}/templates/Portals.json holds no portal colour table`);
  const rgb = (c) => c.slice(0, 3).map((v) => Math.round(v * 255));
  return { portal1: rgb(colours[0]), portal2: rgb(colours[1]), background: [10, 15, 26], panel: [23, 33, 51] };
}

const hex = (rgb) => '#' + rgb.map((v) => v.toString(16).padStart(2, '0')).join('');

function compressed(file, bytes) {
  const br = zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      [zlib.constants.BROTLI_PARAM_MODE]: /\.(html|js|webmanifest|json)$/.test(file) ? zlib.constants.BROTLI_MODE_TEXT : zlib.constants.BROTLI_MODE_GENERIC,
    },
  });
  const gz = zlib.gzipSync(bytes, { level: 9 });
  return { br, gz };
}

export function pack(build, assets) {
  const read = (name) => {
    const file = path.join(build, name);
    if (!existsSync(file)) throw new Error(`${file} is missing: link the web build first`);
    return readFileSync(file);
  };
  const colours = gameColours(assets);
  const write = (name, bytes) => writeFileSync(path.join(build, name), bytes);

  const files = {};
  for (const name of GAME_FILES) {
    const bytes = read(name);
    files[name] = { hash: hashOf(bytes), size: bytes.length };
  }
  for (const icon of ICONS) {
    const png = encodePng(drawIcon(icon.size, colours, icon.maskable));
    write(icon.file, png);
    files[icon.file] = { hash: hashOf(png), size: png.length };
  }
  const manifest = Buffer.from(
    JSON.stringify(
      {
        name: 'Gatewalker',
        short_name: 'Gatewalker',
        description: 'A first-person portal puzzle game.',
        id: './',
        start_url: `./${PAGE}`,
        scope: './',
        display: 'fullscreen',
        orientation: 'landscape',
        theme_color: hex(colours.background),
        background_color: hex(colours.background),
        icons: ICONS.map((i) => ({ src: `${i.file}?v=${files[i.file].hash}`, sizes: `${i.size}x${i.size}`, type: 'image/png', purpose: i.maskable ? 'maskable' : 'any' })),
      },
      null,
      2,
    ) + '\n',
  );
  write(MANIFEST, manifest);
  files[MANIFEST] = { hash: hashOf(manifest), size: manifest.length };

  // The build's name covers every file and the page around them, so any change makes a new build.
  let page = read(PAGE).toString('utf8');
  if (!BUILD_MARK.test(page)) throw new Error(`${PAGE} has no /*GW_BUILD*/ mark: is it built from app/web/shell.html?`);
  const unmarked = page.replace(BUILD_MARK, '/*GW_BUILD*/null/*GW_BUILD_END*/');
  const id = hashOf(JSON.stringify([hashOf(Buffer.from(unmarked)), files]));
  page = unmarked.replace(BUILD_MARK, `/*GW_BUILD*/${JSON.stringify({ id, files })}/*GW_BUILD_END*/`);
  const pageBytes = Buffer.from(page);
  write(PAGE, pageBytes);
  files[PAGE] = { hash: hashOf(pageBytes), size: pageBytes.length };

  const workerTemplate = readFileSync(path.join(HERE, 'sw.js'), 'utf8');
  const worker = Buffer.from(workerTemplate.replace(BUILD_MARK, `/*GW_BUILD*/${JSON.stringify({ id, page: PAGE, files: Object.fromEntries(Object.entries(files).map(([n, f]) => [n, f.hash])) })}/*GW_BUILD_END*/`));
  if (worker.equals(Buffer.from(workerTemplate))) throw new Error('app/web/sw.js has no /*GW_BUILD*/ mark');
  write(WORKER, worker);

  const report = [];
  for (const name of [PAGE, ...GAME_FILES, MANIFEST, WORKER, ...ICONS.map((i) => i.file)]) {
    const bytes = read(name);
    const row = { name, raw: bytes.length, gz: null, br: null };
    for (const ext of ['.br', '.gz']) rmSync(path.join(build, name + ext), { force: true });
    if (COMPRESSED_TYPES.has(path.extname(name))) {
      const { br, gz } = compressed(name, bytes);
      // A copy that is no smaller is no use: the server then sends the file itself.
      if (br.length < bytes.length) write(name + '.br', br), (row.br = br.length);
      if (gz.length < bytes.length) write(name + '.gz', gz), (row.gz = gz.length);
    }
    report.push(row);
  }
  return { id, report };
}

function main(argv) {
  const [build, assets] = argv;
  if (!build || !assets) {
    console.error('usage: node app/web/pack.mjs <build-web-dir> <assets-dir>');
    process.exit(2);
  }
  try {
    const { id, report } = pack(path.resolve(build), path.resolve(assets));
    const total = (key) => report.reduce((n, r) => n + (r[key] ?? r.raw), 0);
    console.log(`pack: build ${id}: ${report.length} files, ${total('raw')} bytes, ${total('br')} as brotli, ${total('gz')} as gzip`);
  } catch (error) {
    console.error(`pack: ${error.message}`);
    process.exit(1);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main(process.argv.slice(2));
