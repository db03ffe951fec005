import { readDocument, wantedByDocument } from "./document";
import type { FileKind } from "./kinds";
import { cutToLimits, holdsEnoughWords, type FilePage } from "./pages";
import type { PdfLibrary } from "./pdf-text";
import { readPdf } from "./pdf-text";
import { readPresentation, wantedByPresentation } from "./presentation";
import { readZipParts } from "./zip-parts";

export type Unreadable = "no_text" | "locked" | "unsupported";

export type Extraction =
  | { notAFile: false; kind: FileKind; unreadable: Unreadable | null; pages: FilePage[] }
  // An HTML page saved or dropped in place of a file.
  | { notAFile: true };

type Container = "zip" | "ole" | "pdf" | "html" | "unknown";

const SNIFF_BYTES = 1024;
const OLE_MAGIC = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];

export function sniff(bytes: Uint8Array): Container {
  const [b0, b1, b2, b3] = bytes;
  if (b0 === 0x50 && b1 === 0x4b && ((b2 === 3 && b3 === 4) || (b2 === 5 && b3 === 6))) return "zip";
  if (OLE_MAGIC.every((byte, i) => bytes[i] === byte)) return "ole";
  const head = new TextDecoder("latin1").decode(bytes.subarray(0, SNIFF_BYTES));
  if (head.includes("%PDF-")) return "pdf";
  return /^(?:\u00ef\u00bb\u00bf)?[ \t\r\n]*</.test(head) ? "html" : "unknown";
}

// A password-protected Office file is an OLE file with an "EncryptedPackage" stream (its name in UTF-16LE).
const ENCRYPTED_PACKAGE = new Uint8Array([..."EncryptedPackage"].flatMap((c) => [c.charCodeAt(0), 0]));

function holdsEncryptedPackage(bytes: Uint8Array): boolean {
  const first = ENCRYPTED_PACKAGE[0]!;
  for (let at = bytes.indexOf(first); at >= 0 && at + ENCRYPTED_PACKAGE.length <= bytes.length; at = bytes.indexOf(first, at + 1)) {
    if (ENCRYPTED_PACKAGE.every((byte, i) => bytes[at + i] === byte)) return true;
  }
  return false;
}

const unreadable = (kind: FileKind, reason: Unreadable): Extraction => ({ notAFile: false, kind, unreadable: reason, pages: [] });

// The words of a course file, by what its bytes are rather than what its name says (`named`). Pages that hold
// too few words come back as "no_text"; readable pages are cut to the upload's limits.
export async function extractWords(
  bytes: Uint8Array,
  named: FileKind | null,
  loadPdf: () => Promise<PdfLibrary>,
): Promise<Extraction> {
  let kind: FileKind;
  let pages: FilePage[];
  switch (sniff(bytes)) {
    case "pdf": {
      const reading = await readPdf(bytes, await loadPdf());
      if (reading.unreadable !== null) return unreadable("pdf", reading.unreadable);
      [kind, pages] = ["pdf", reading.pages];
      break;
    }
    case "zip": {
      const found = readOffice(bytes, named);
      if (found === null) return unreadable(named ?? "slides", "unsupported");
      [kind, pages] = found;
      break;
    }
    case "ole":
      return unreadable(named ?? "slides", named !== "pdf" && holdsEncryptedPackage(bytes) ? "locked" : "unsupported");
    case "html":
      return { notAFile: true };
    case "unknown":
      return unreadable(named ?? "pdf", "unsupported");
  }
  if (!holdsEnoughWords(pages)) return unreadable(kind, "no_text");
  return { notAFile: false, kind, unreadable: null, pages: cutToLimits(pages) };
}

function readOffice(bytes: Uint8Array, named: FileKind | null): [FileKind, FilePage[]] | null {
  let parts;
  try {
    parts = readZipParts(bytes, (name) => wantedByPresentation(name) || wantedByDocument(name));
  } catch {
    return null;
  }
  const readers: [FileKind, typeof readPresentation][] = [
    ["slides", readPresentation],
    ["document", readDocument],
  ];
  if (named === "document") readers.reverse();
  for (const [kind, read] of readers) {
    const pages = read(parts);
    if (pages !== null) return [kind, pages];
  }
  return null;
}
