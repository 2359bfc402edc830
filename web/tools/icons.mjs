// The page's icon for a home screen, drawn here as PNG: a black square (the
// screen), a white frame inside it (the screen's box frame) and a drop of
// blood in red. Everything lies within the middle circle that a maskable
// icon keeps, so one picture serves as both kinds.
//
//   iconPng(size) -> Buffer
import { deflateSync } from 'node:zlib';

const BLACK = [0, 0, 0];
const WHITE = [255, 255, 255];
const RED = [224, 27, 36];

// The colour at (x, y), both from 0 to 1.
function colour(x, y) {
  // The drop: a circle and the cone from its tip tangent to it.
  const cx = 0.5, cy = 0.56, r = 0.15, tipY = 0.3;
  const d = cy - tipY;
  const inCircle = (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
  const halfAngle = Math.asin(r / d);
  const inCone = y >= tipY && Math.abs(x - cx) <= (y - tipY) * Math.tan(halfAngle) && y <= tipY + (d * d - r * r) / d;
  if (inCircle || inCone) return RED;
  // The frame: a square ring, its corners inside the circle of radius 0.4.
  const inner = 0.225, line = 0.03;
  const m = Math.max(Math.abs(x - 0.5), Math.abs(y - 0.5));
  if (m <= 0.5 - inner && m >= 0.5 - inner - line) return WHITE;
  return BLACK;
}

const table = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(bytes) {
  let c = -1;
  for (const b of bytes) c = table[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

export function iconPng(size) {
  // Each pixel the mean of 4 by 4 samples, so that the edges are smooth.
  const n = 4;
  const rows = Buffer.alloc(size * (1 + 3 * size));
  for (let py = 0; py < size; ++py) {
    const row = py * (1 + 3 * size);
    rows[row] = 0;  // no filter
    for (let px = 0; px < size; ++px) {
      const sum = [0, 0, 0];
      for (let sy = 0; sy < n; ++sy) {
        for (let sx = 0; sx < n; ++sx) {
          const c = colour((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size);
          for (let i = 0; i < 3; ++i) sum[i] += c[i];
        }
      }
      for (let i = 0; i < 3; ++i) rows[row + 1 + 3 * px + i] = Math.round(sum[i] / (n * n));
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;   // bits per channel
  header[9] = 2;   // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
