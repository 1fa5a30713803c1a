// The app's icons, drawn in the game's colours: two portal rims side by side on the loading screen's
// night blue, the first portal's colour on the left. A maskable icon fills its whole square and keeps
// the rims inside the middle 80 % circle that every launcher's mask leaves; the plain icon is a rounded
// square on transparency.
import zlib from 'node:zlib';

const SUB = 4; // samples per pixel side, for smooth edges

/// Coverage 0..1 of a pixel by the shape `inside(x, y)` (coordinates in 0..1 of the icon's side).
function coverage(size, px, py, inside) {
  let n = 0;
  for (let j = 0; j < SUB; ++j)
    for (let i = 0; i < SUB; ++i) if (inside((px + (i + 0.5) / SUB) / size, (py + (j + 0.5) / SUB) / size)) ++n;
  return n / (SUB * SUB);
}

function blend(dst, rgb, alpha) {
  const a = alpha + dst[3] * (1 - alpha);
  if (a <= 0) return [0, 0, 0, 0];
  const mix = (k) => (rgb[k] * alpha + dst[k] * dst[3] * (1 - alpha)) / a;
  return [mix(0), mix(1), mix(2), a];
}

/// RGBA pixels of a `size` x `size` icon: { width, height, rgba } with 8-bit straight alpha.
export function drawIcon(size, colours, maskable) {
  // The plain icon may use the whole square; a maskable one only its safe circle.
  const scale = maskable ? 0.72 : 0.86;
  const shapes = [];
  if (maskable) {
    shapes.push({ rgb: colours.background, inside: () => true });
  } else {
    const r = 0.2; // corner radius
    shapes.push({
      rgb: colours.background,
      inside: (x, y) => {
        const dx = Math.max(r - x, 0, x - (1 - r));
        const dy = Math.max(r - y, 0, y - (1 - r));
        return dx * dx + dy * dy <= r * r;
      },
    });
  }
  const at = (v) => 0.5 + (v - 0.5) * scale;
  // A faint floor line under the portals.
  shapes.push({ rgb: colours.panel, inside: (x, y) => y > at(0.88) && y < at(0.91) && x > at(0.08) && x < at(0.92) });
  for (const [cx, rgb] of [[0.28, colours.portal1], [0.72, colours.portal2]]) {
    const ring = (rx, ry) => (x, y) => ((x - at(cx)) / (rx * scale)) ** 2 + ((y - at(0.5)) / (ry * scale)) ** 2 <= 1;
    const glow = ring(0.19, 0.37);
    const outer = ring(0.16, 0.33);
    const inner = ring(0.11, 0.27);
    shapes.push({ rgb, alpha: 0.25, inside: (x, y) => glow(x, y) && !outer(x, y) });
    shapes.push({ rgb, inside: (x, y) => outer(x, y) && !inner(x, y) });
    shapes.push({ rgb: colours.panel, inside: inner });
  }
  const rgba = Buffer.alloc(size * size * 4);
  for (let py = 0; py < size; ++py)
    for (let px = 0; px < size; ++px) {
      let c = [0, 0, 0, 0];
      for (const s of shapes) {
        const cover = coverage(size, px, py, s.inside) * (s.alpha ?? 1);
        if (cover > 0) c = blend(c, s.rgb, cover);
      }
      const o = (py * size + px) * 4;
      rgba[o] = Math.round(c[0]);
      rgba[o + 1] = Math.round(c[1]);
      rgba[o + 2] = Math.round(c[2]);
      rgba[o + 3] = Math.round(c[3] * 255);
    }
  return { width: size, height: size, rgba };
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

/// A PNG file (8-bit RGBA, no interlace) of the image.
export function encodePng({ width, height, rgba }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    rows[y * (width * 4 + 1)] = 0; // no filter
    rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
