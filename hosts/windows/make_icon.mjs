// The exe's icon, hosts/windows/kettochi.ico, from the page's own picture
// (web/tools/icons.mjs): the sizes Explorer and the taskbar show, each a PNG
// image, as Windows Vista and later read them.
//
//   node hosts/windows/make_icon.mjs [OUT.ico]    (without OUT, to standard output)
import { writeFileSync } from 'node:fs';
import { iconPng } from '../../web/tools/icons.mjs';

export const SIZES = [16, 24, 32, 48, 64, 256];

export function iconIco() {
  const images = SIZES.map((size) => iconPng(size));
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);  // reserved
  header.writeUInt16LE(1, 2);  // an icon
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach((image, i) => {
    const at = 6 + 16 * i;
    header[at] = SIZES[i] % 256;      // width; 0 means 256
    header[at + 1] = SIZES[i] % 256;  // height
    header[at + 2] = 0;               // no palette
    header[at + 3] = 0;
    header.writeUInt16LE(1, at + 4);  // planes
    header.writeUInt16LE(32, at + 6); // bits per pixel, as the group says it
    header.writeUInt32LE(image.length, at + 8);
    header.writeUInt32LE(offset, at + 12);
    offset += image.length;
  });
  return Buffer.concat([header, ...images]);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const ico = iconIco();
  if (process.argv[2]) writeFileSync(process.argv[2], ico);
  else process.stdout.write(ico);
}
