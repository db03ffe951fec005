import type * as PdfJs from "pdfjs-dist";
import type { FilePage } from "./pages";
import { MAX_PAGES } from "./pages";
import { normalizeText } from "./text";

export type PdfLibrary = Pick<typeof PdfJs, "getDocument">;

export type PdfReading = { unreadable: "locked" | "unsupported" } | { unreadable: null; pages: FilePage[] };

// The text of a PDF's pages, up to 400, one line feed after every item that ends a line. The document and each
// page give back their resources whatever happens; a page that fails to read is empty.
export async function readPdf(bytes: Uint8Array, pdf: PdfLibrary): Promise<PdfReading> {
  const task = pdf.getDocument({
    // The library takes the buffer over; the caller keeps its own.
    data: bytes.slice(),
    disableFontFace: true,
    useSystemFonts: false,
    isOffscreenCanvasSupported: false,
    isEvalSupported: false,
    stopAtErrors: false,
  });
  try {
    let document: PdfJs.PDFDocumentProxy;
    try {
      document = await task.promise;
    } catch (failure) {
      return { unreadable: (failure as { name?: unknown } | null)?.name === "PasswordException" ? "locked" : "unsupported" };
    }
    const pages: FilePage[] = [];
    for (let n = 1; n <= Math.min(document.numPages, MAX_PAGES); n++) {
      pages.push({ n, title: null, text: await pageText(document, n), notes: null });
    }
    return { unreadable: null, pages };
  } finally {
    await task.destroy();
  }
}

async function pageText(document: PdfJs.PDFDocumentProxy, n: number): Promise<string> {
  let page: PdfJs.PDFPageProxy | null = null;
  try {
    page = await document.getPage(n);
    const content = await page.getTextContent();
    let text = "";
    for (const item of content.items) if ("str" in item) text += item.hasEOL ? `${item.str}\n` : item.str;
    return normalizeText(text);
  } catch {
    return "";
  } finally {
    page?.cleanup();
  }
}
