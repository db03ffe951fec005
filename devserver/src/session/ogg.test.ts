import assert from "node:assert/strict";
import { test } from "node:test";

import { OggStreamChecker, oggCrc, opusPacketSamples } from "./ogg.ts";

function page(headerType: number, granule: bigint, serial: number, sequence: number, packets: Uint8Array[]): Uint8Array {
  const lacing: number[] = [];
  for (const packet of packets) {
    for (let left = packet.length; ; left -= 255) {
      lacing.push(Math.min(left, 255));
      if (left < 255) break;
    }
  }
  const body = packets.reduce((sum, packet) => sum + packet.length, 0);
  const bytes = new Uint8Array(27 + lacing.length + body);
  const view = new DataView(bytes.buffer);
  bytes.set([0x4f, 0x67, 0x67, 0x53], 0);
  view.setUint8(5, headerType);
  view.setBigUint64(6, granule, true);
  view.setUint32(14, serial, true);
  view.setUint32(18, sequence, true);
  view.setUint8(26, lacing.length);
  bytes.set(lacing, 27);
  let offset = 27 + lacing.length;
  for (const packet of packets) {
    bytes.set(packet, offset);
    offset += packet.length;
  }
  view.setUint32(22, oggCrc(bytes), true);
  return bytes;
}

const head = new Uint8Array([...Buffer.from("OpusHead"), 1, 1, 0x38, 0x01, 0x80, 0x3e, 0, 0, 0, 0, 0]);
const tags = new Uint8Array([...Buffer.from("OpusTags"), 4, 0, 0, 0, ...Buffer.from("test"), 0, 0, 0, 0]);
const packet20ms = new Uint8Array([0x48, 1, 2, 3]);

function goodStream(serial: number): Uint8Array[] {
  return [
    page(2, 0n, serial, 0, [head]),
    page(0, 0n, serial, 1, [tags]),
    page(0, 1920n, serial, 2, [packet20ms, packet20ms]),
    page(0, 2880n, serial, 3, [packet20ms]),
  ];
}

test("a well-formed stream passes and yields its audio packets", () => {
  const checker = new OggStreamChecker(new Set());
  const audio = goodStream(7).flatMap((message) => checker.acceptMessage(message));
  assert.deepEqual(checker.errors, []);
  assert.equal(audio.length, 3);
  assert.equal(checker.pages, 4);
});

test("each broken rule is reported", () => {
  const cases: Array<[string, (stream: Uint8Array[]) => void, RegExp]> = [
    ["crc", (s) => { s[2]![30] = s[2]![30]! ^ 1; }, /CRC mismatch/],
    ["sequence", (s) => { s[3] = page(0, 2880n, 7, 4, [packet20ms]); }, /sequence 4, expected 3/],
    ["granule", (s) => { s[3] = page(0, 2000n, 7, 3, [packet20ms]); }, /granule 2000, expected 2880/],
    ["serial", (s) => { s[3] = page(0, 2880n, 8, 3, [packet20ms]); }, /serial 8 differs/],
    ["beginning of stream", (s) => { s[0] = page(0, 0n, 7, 0, [head]); }, /header type 0, expected 2/],
    ["opus packet", (s) => { s[3] = page(0, 1920n, 7, 3, [new Uint8Array([0x4b])]); }, /invalid Opus packet/],
  ];
  for (const [name, corrupt, expected] of cases) {
    const stream = goodStream(7);
    corrupt(stream);
    const checker = new OggStreamChecker(new Set());
    for (const message of stream) checker.acceptMessage(message);
    assert.match(checker.errors.join("\n"), expected, name);
  }
});

test("a serial used by an earlier connection of the session is refused", () => {
  const used = new Set<number>();
  for (const message of goodStream(9)) new OggStreamChecker(used).acceptMessage(message);
  const second = new OggStreamChecker(used);
  second.acceptMessage(goodStream(9)[0]!);
  assert.match(second.errors.join(), /serial 9 was used/);
});

test("packet durations follow the table of contents", () => {
  assert.equal(opusPacketSamples(new Uint8Array([0x48])), 960);  // SILK WB 20 ms
  assert.equal(opusPacketSamples(new Uint8Array([0xfc])), 960);  // CELT FB 20 ms
  assert.equal(opusPacketSamples(new Uint8Array([0x49])), 1920);  // two frames
  assert.equal(opusPacketSamples(new Uint8Array([0x4b, 0x03])), 2880);  // code 3, three frames
  assert.equal(opusPacketSamples(new Uint8Array([0x4b])), null);
  assert.equal(opusPacketSamples(new Uint8Array([])), null);
});
