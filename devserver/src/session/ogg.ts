// Checks the Ogg Opus stream of one session connection page by page: capture pattern, CRC, page sequence,
// granule positions, one serial per connection, and the OpusHead / OpusTags header pages.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let i = 0; i < 256; i++) {
    let r = i << 24;
    for (let bit = 0; bit < 8; bit++) {
      r = r & 0x80000000 ? ((r << 1) ^ 0x04c11db7) >>> 0 : (r << 1) >>> 0;
    }
    table[i] = r >>> 0;
  }
  return table;
})();

export function oggCrc(bytes: Uint8Array): number {
  let crc = 0;
  for (const byte of bytes) {
    crc = ((crc << 8) ^ CRC_TABLE[((crc >>> 24) ^ byte) & 0xff]!) >>> 0;
  }
  return crc;
}

// Samples at 48 kHz of one Opus packet, from its table of contents (RFC 6716 section 3.1); null when invalid.
export function opusPacketSamples(packet: Uint8Array): number | null {
  if (packet.length < 1) return null;
  const toc = packet[0]!;
  const config = toc >> 3;
  let frameSamples: number;
  if (config < 12) {
    frameSamples = [480, 960, 1920, 2880][config & 3]!;  // SILK: 10, 20, 40, 60 ms
  } else if (config < 16) {
    frameSamples = (config & 1) === 0 ? 480 : 960;  // hybrid: 10, 20 ms
  } else {
    frameSamples = [120, 240, 480, 960][config & 3]!;  // CELT: 2.5, 5, 10, 20 ms
  }
  let frames: number;
  switch (toc & 3) {
    case 0:
      frames = 1;
      break;
    case 1:
    case 2:
      frames = 2;
      break;
    default:
      if (packet.length < 2) return null;
      frames = packet[1]! & 0x3f;
      if (frames === 0) return null;
  }
  const samples = frames * frameSamples;
  return samples > 5760 ? null : samples;
}

export interface OggPacket {
  bytes: Uint8Array;
  granuleAfter: bigint;  // granule position of the page that ends with this packet's page
}

// State of one connection's stream.
export class OggStreamChecker {
  serial: number | null = null;
  pages = 0;
  audioPackets = 0;
  errors: string[] = [];
  private granule = 0n;

  constructor(private readonly usedSerials: Set<number>) {}

  // Checks every page of one binary WebSocket message and returns the audio packets it holds.
  acceptMessage(message: Uint8Array): Uint8Array[] {
    const audio: Uint8Array[] = [];
    let offset = 0;
    while (offset < message.length) {
      const consumed = this.acceptPage(message, offset, audio);
      if (consumed === 0) break;
      offset += consumed;
    }
    return audio;
  }

  private fail(text: string): number {
    this.errors.push(`page ${this.pages}: ${text}`);
    return 0;
  }

  private acceptPage(message: Uint8Array, offset: number, audio: Uint8Array[]): number {
    const view = new DataView(message.buffer, message.byteOffset + offset, message.length - offset);
    if (view.byteLength < 27) return this.fail("truncated page header");
    if (String.fromCharCode(...message.subarray(offset, offset + 4)) !== "OggS") return this.fail("no capture pattern");
    if (view.getUint8(4) !== 0) return this.fail("stream structure version is not 0");
    const headerType = view.getUint8(5);
    const granule = view.getBigUint64(6, true);
    const serial = view.getUint32(14, true);
    const sequence = view.getUint32(18, true);
    const crc = view.getUint32(22, true);
    const segments = view.getUint8(26);
    if (view.byteLength < 27 + segments) return this.fail("truncated lacing values");
    const lacing = message.subarray(offset + 27, offset + 27 + segments);
    const bodyLength = lacing.reduce((sum, value) => sum + value, 0);
    const pageLength = 27 + segments + bodyLength;
    if (view.byteLength < pageLength) return this.fail("page runs past the end of the message");
    const page = message.slice(offset, offset + pageLength);
    page.fill(0, 22, 26);
    if (oggCrc(page) !== crc) this.fail("CRC mismatch");

    if (this.pages === 0) {
      if (this.usedSerials.has(serial)) this.fail(`serial ${serial} was used by an earlier connection`);
      this.usedSerials.add(serial);
      this.serial = serial;
    } else if (serial !== this.serial) {
      this.fail(`serial ${serial} differs from the stream's ${this.serial}`);
    }
    if (sequence !== this.pages) this.fail(`sequence ${sequence}, expected ${this.pages}`);
    const expectedType = this.pages === 0 ? 2 : 0;
    if (headerType !== expectedType) this.fail(`header type ${headerType}, expected ${expectedType}`);

    const packets: Uint8Array[] = [];
    let start = offset + 27 + segments;
    let length = 0;
    for (let i = 0; i < segments; i++) {
      length += lacing[i]!;
      if (lacing[i]! < 255) {
        packets.push(message.subarray(start, start + length));
        start += length;
        length = 0;
      }
    }
    if (length !== 0) this.fail("a packet continues past the page");

    if (this.pages === 0) {
      this.checkOpusHead(packets, granule);
    } else if (this.pages === 1) {
      this.checkOpusTags(packets, granule);
    } else {
      for (const packet of packets) {
        const samples = opusPacketSamples(packet);
        if (samples === null) {
          this.fail("invalid Opus packet");
        } else {
          this.granule += BigInt(samples);
        }
        audio.push(packet);
      }
      if (packets.length === 0) this.fail("empty audio page");
      if (granule !== this.granule) this.fail(`granule ${granule}, expected ${this.granule}`);
      this.audioPackets += packets.length;
    }
    this.pages += 1;
    return pageLength;
  }

  private checkOpusHead(packets: Uint8Array[], granule: bigint): void {
    const head = packets[0];
    if (packets.length !== 1 || !head || head.length !== 19) {
      this.fail("the first page must hold one 19-byte OpusHead packet");
      return;
    }
    if (String.fromCharCode(...head.subarray(0, 8)) !== "OpusHead") this.fail("no OpusHead magic");
    if (head[8] !== 1) this.fail("OpusHead version is not 1");
    if (head[9] !== 1) this.fail("OpusHead channel count is not 1");
    if (head[18] !== 0) this.fail("OpusHead mapping family is not 0");
    if (granule !== 0n) this.fail("OpusHead page granule is not 0");
  }

  private checkOpusTags(packets: Uint8Array[], granule: bigint): void {
    const tags = packets[0];
    if (packets.length !== 1 || !tags || tags.length < 16) {
      this.fail("the second page must hold one OpusTags packet");
      return;
    }
    if (String.fromCharCode(...tags.subarray(0, 8)) !== "OpusTags") this.fail("no OpusTags magic");
    const view = new DataView(tags.buffer, tags.byteOffset, tags.length);
    const vendorLength = view.getUint32(8, true);
    if (tags.length !== 16 + vendorLength) this.fail("OpusTags length does not match its vendor string");
    if (granule !== 0n) this.fail("OpusTags page granule is not 0");
  }
}
