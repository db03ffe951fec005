import { Inflate } from "fflate";
import type { Parts } from "./office-xml";

export const MAX_PART_BYTES = 33_554_432;
export const MAX_PARTS_BYTES = 134_217_728;

// Compressed bytes handed to the inflater at a time: deflate expands at most about 1032 times, so one slice
// produces at most about 4 MiB before the produced bytes are counted again.
const INFLATE_SLICE_BYTES = 4096;

const SIGNATURE = { local: 0x04034b50, central: 0x02014b50, end: 0x06054b50 };

export class ZipError extends Error {
  override readonly name = "ZipError";
}

interface Entry {
  name: string;
  method: number;
  encrypted: boolean;
  compressedSize: number;
  declaredSize: number;
  localOffset: number;
}

function centralDirectory(view: DataView): Entry[] {
  const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
  let end = -1;
  for (let at = view.byteLength - 22; at >= Math.max(0, view.byteLength - 22 - 0xffff); at--) {
    if (view.getUint32(at, true) === SIGNATURE.end) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new ZipError("no end of central directory");
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const names = new TextDecoder();
  const entries: Entry[] = [];
  for (let i = 0; i < count; i++) {
    if (at + 46 > view.byteLength || view.getUint32(at, true) !== SIGNATURE.central) throw new ZipError("broken central directory");
    const nameLength = view.getUint16(at + 28, true);
    entries.push({
      name: names.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
      method: view.getUint16(at + 10, true),
      encrypted: (view.getUint16(at + 8, true) & 1) !== 0,
      compressedSize: view.getUint32(at + 20, true),
      declaredSize: view.getUint32(at + 24, true),
      localOffset: view.getUint32(at + 42, true),
    });
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return entries;
}

function compressedData(view: DataView, entry: Entry): Uint8Array {
  const at = entry.localOffset;
  if (at + 30 > view.byteLength || view.getUint32(at, true) !== SIGNATURE.local) throw new ZipError("broken local header");
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  if (start + entry.compressedSize > view.byteLength) throw new ZipError("part runs past the end");
  return new Uint8Array(view.buffer, view.byteOffset + start, entry.compressedSize);
}

// Inflates one part, counting the bytes it really produces: null as soon as they pass `cap`, whatever the
// header declared.
function inflateCapped(data: Uint8Array, cap: number): Uint8Array | null {
  const chunks: Uint8Array[] = [];
  let produced = 0;
  const inflater = new Inflate((chunk) => {
    chunks.push(chunk);
    produced += chunk.length;
  });
  for (let at = 0; at < data.length; at += INFLATE_SLICE_BYTES) {
    inflater.push(data.subarray(at, at + INFLATE_SLICE_BYTES), at + INFLATE_SLICE_BYTES >= data.length);
    if (produced > cap) return null;
  }
  const joined = new Uint8Array(produced);
  let offset = 0;
  for (const chunk of chunks) {
    joined.set(chunk, offset);
    offset += chunk.length;
  }
  return joined;
}

function decodePart(bytes: Uint8Array): string {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder("utf-16le").decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder("utf-16be").decode(bytes.subarray(2));
  return new TextDecoder("utf-8").decode(bytes);
}

// The wanted parts of a zip file as text. A part over 32 MiB is skipped; once the parts taken pass 128 MiB in
// all, the rest are skipped. Throws ZipError when the file is not a readable zip.
export function readZipParts(bytes: Uint8Array, wanted: (name: string) => boolean): Parts {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const parts = new Map<string, string>();
  let taken = 0;
  for (const entry of centralDirectory(view)) {
    if (!wanted(entry.name) || entry.encrypted) continue;
    if (taken > MAX_PARTS_BYTES) break;
    if (entry.declaredSize > MAX_PART_BYTES) continue;
    const data = compressedData(view, entry);
    let inflated: Uint8Array | null;
    if (entry.method === 0) inflated = data.length > MAX_PART_BYTES ? null : data;
    else if (entry.method === 8) {
      try {
        inflated = inflateCapped(data, MAX_PART_BYTES);
      } catch {
        throw new ZipError(`broken part ${entry.name}`);
      }
    } else continue;
    if (inflated === null) continue;
    taken += inflated.length;
    parts.set(entry.name, decodePart(inflated));
  }
  return parts;
}
