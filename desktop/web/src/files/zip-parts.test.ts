import { deflateRawSync, constants } from "node:zlib";
import { zipSync, strToU8 } from "fflate";
import { describe, expect, it } from "vitest";
import { readZipParts, ZipError } from "./zip-parts";

interface RawPart {
  name: string;
  deflated: Uint8Array;
  declared: number;
}

// A zip of deflated parts whose headers declare `declared` bytes, whatever the data inflates to.
function zipOf(parts: RawPart[]): Uint8Array {
  const pieces: Uint8Array[] = [];
  const centrals: Uint8Array[] = [];
  let at = 0;
  for (const { name, deflated, declared } of parts) {
    const nameBytes = strToU8(name);
    const header = (signature: number, size: number, sizesAt: number) => {
      const view = new DataView(new ArrayBuffer(size));
      view.setUint32(0, signature, true);
      view.setUint16(sizesAt - 10, 8, true);
      view.setUint32(sizesAt, deflated.length, true);
      view.setUint32(sizesAt + 4, declared, true);
      view.setUint16(sizesAt + 8, nameBytes.length, true);
      return view;
    };
    const central = header(0x02014b50, 46, 20);
    central.setUint32(42, at, true);
    centrals.push(new Uint8Array(central.buffer), nameBytes);
    const local = new Uint8Array(header(0x04034b50, 30, 18).buffer);
    pieces.push(local, nameBytes, deflated);
    at += local.length + nameBytes.length + deflated.length;
  }
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, parts.length, true);
  end.setUint16(10, parts.length, true);
  end.setUint32(12, centrals.reduce((sum, piece) => sum + piece.length, 0), true);
  end.setUint32(16, at, true);
  const all = [...pieces, ...centrals, new Uint8Array(end.buffer)];
  const zip = new Uint8Array(all.reduce((sum, piece) => sum + piece.length, 0));
  let offset = 0;
  for (const piece of all) {
    zip.set(piece, offset);
    offset += piece.length;
  }
  return zip;
}

const zipWithDeclaredSize = (name: string, deflated: Uint8Array, declared: number) => zipOf([{ name, deflated, declared }]);

// Raw deflate data that inflates to `mebibytes` MiB of zeros: one flushed block repeated, then an empty final one.
function zeroBomb(mebibytes: number): Uint8Array {
  const block = deflateRawSync(new Uint8Array(1 << 20), { level: 9, finishFlush: constants.Z_SYNC_FLUSH });
  const bomb = new Uint8Array(block.length * mebibytes + 5);
  for (let i = 0; i < mebibytes; i++) bomb.set(block, i * block.length);
  bomb.set([0x01, 0x00, 0x00, 0xff, 0xff], block.length * mebibytes);
  return bomb;
}

const all = () => true;

// Inflating hundreds of MiB takes seconds when the suites share the machine.
const HEAVY = { timeout: 60_000 };

describe("reading zip parts", () => {
  it("refuses a part that inflates to gigabytes while its header says 1 KB, without holding them", HEAVY, () => {
    const bomb = zipWithDeclaredSize("ppt/slides/slide1.xml", zeroBomb(4096), 1000);
    expect(bomb.length).toBeLessThan(5 << 20);
    const before = process.memoryUsage().rss;
    expect(readZipParts(bomb, all).size).toBe(0);
    expect(process.memoryUsage().rss - before).toBeLessThan(512 << 20);
  });

  it("takes a part whose header understates an honest size under the cap", () => {
    const text = "<p:sld>" + "x".repeat(100_000) + "</p:sld>";
    const zip = zipWithDeclaredSize("ppt/slides/slide1.xml", deflateRawSync(strToU8(text)), 10);
    expect(readZipParts(zip, all).get("ppt/slides/slide1.xml")).toBe(text);
  });

  it("skips parts over 32 MiB and stops taking parts once 128 MiB are taken", HEAVY, () => {
    const zeros = (mebibytes: number) => deflateRawSync(new Uint8Array(mebibytes << 20));
    const big = { name: "big.xml", deflated: zeros(33), declared: 1 };
    const parts = readZipParts(zipOf([big, ...["a", "b", "c", "d", "e", "f"].map((name) => ({ name: `${name}.xml`, deflated: zeros(30), declared: 30 << 20 }))]), all);
    expect([...parts.keys()]).toEqual(["a.xml", "b.xml", "c.xml", "d.xml", "e.xml"]);
  });

  it("unzips only the wanted parts and decodes UTF-16 by its byte-order mark", () => {
    const utf16 = new Uint8Array([0xff, 0xfe, ...[..."hé"].flatMap((c) => [c.charCodeAt(0), 0])]);
    const utf16be = new Uint8Array([0xfe, 0xff, ...[..."ok"].flatMap((c) => [0, c.charCodeAt(0)])]);
    const zip = zipSync({ "le.xml": utf16, "be.xml": utf16be, "media/a.png": new Uint8Array(10), "u8.xml": strToU8("\ufeffå") });
    const parts = readZipParts(zip, (name) => name.endsWith(".xml"));
    expect(Object.fromEntries(parts)).toEqual({ "le.xml": "hé", "be.xml": "ok", "u8.xml": "å" });
  });

  it("throws ZipError for a file that is not a whole zip", () => {
    const zip = zipSync({ "a.xml": strToU8("<a/>".repeat(1000)) });
    expect(() => readZipParts(zip.subarray(0, zip.length - 30), all)).toThrow(ZipError);
    const corrupt = zipWithDeclaredSize("a.xml", new Uint8Array([0xff, 0xff, 0xff, 0xff]), 4);
    expect(() => readZipParts(corrupt, all)).toThrow(ZipError);
  });
});
