import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it, vi } from "vitest";
import { ApiError } from "@tarvik/api/errors";
import type { MaterialUpload } from "@tarvik/api/requests";
import { addDroppedFile, type MaterialService } from "./course-file";
import { extractWords } from "./extract";
import { loadNodePdfLibrary } from "./node-pdf-library";
import { MAX_FILE_BYTES } from "./pages";

const fixturePath = (name: string) => fileURLToPath(new URL(`fixtures/${name}`, import.meta.url));
const fixture = (name: string) => new Uint8Array(readFileSync(fixturePath(name)));
const words = (text: string) => text.match(/[\p{L}\p{N}]+/gu) ?? [];

function service(answer: (body: MaterialUpload) => Promise<unknown> = async (body) => ({ pages: body.pages.length })) {
  const addMaterial = vi.fn(async (body: MaterialUpload) => ({
    id: "own:0b7e4c52-5d2c-4b8e-9d35-3c1f6a0f2a11",
    class_id: body.class_id,
    class_name: "Biology",
    chars: 0,
    pages: 0,
    ...((await answer(body)) as object),
  }));
  return { addMaterial } as MaterialService & { addMaterial: typeof addMaterial };
}

const add = (file: File, api = service()) => addDroppedFile(api, "class-1", file, loadNodePdfLibrary);
const fileOf = (name: string, bytes: Uint8Array<ArrayBuffer>, type = "") => new File([bytes], name, { type });

describe("PDF text", () => {
  // A hundred pages take seconds when the suites share the machine.
  it.each(["document.pdf", "slides.pdf", "pages-100.pdf"])("%s gives pdftotext's words page by page", async (name) => {
    const result = await extractWords(fixture(name), "pdf", loadNodePdfLibrary);
    expect(result).toMatchObject({ notAFile: false, unreadable: null });
    if (result.notAFile) return;
    const reference = execFileSync("pdftotext", ["-raw", "-enc", "UTF-8", fixturePath(name), "-"], { encoding: "utf8" }).split("\f").slice(0, -1);
    expect(result.pages.map((page) => page.n)).toEqual(reference.map((_, i) => i + 1));
    result.pages.forEach((page, i) => expect(words(page.text)).toEqual(words(reference[i]!)));
  }, 60_000);
});

describe("adding a course file", () => {
  it("uploads a PDF's pages with the title from the file name and answers the new deck", async () => {
    const api = service();
    const outcome = await add(fileOf("Week 3 reading.PDF", fixture("document.pdf"), "application/pdf"), api);
    expect(outcome).toEqual({ added: true, deckId: "own:0b7e4c52-5d2c-4b8e-9d35-3c1f6a0f2a11", title: "Week 3 reading", kind: "pdf", pages: 1 });
    const body = api.addMaterial.mock.calls[0]![0];
    expect(body).toMatchObject({ class_id: "class-1", title: "Week 3 reading", kind: "pdf", url: null });
    expect(body.pages[0]!.text.startsWith("Reading: the cell membrane\nThe membrane is a phospholipid bilayer.")).toBe(true);
  });

  it("reads by content: a presentation named .docx goes up as slides with its hidden slides' numbers left out", async () => {
    const api = service();
    const outcome = await add(fileOf("reading.docx", fixture("slides.pptx")), api);
    expect(outcome).toMatchObject({ added: true, kind: "slides", title: "reading" });
    expect(api.addMaterial.mock.calls[0]![0].pages.map((page) => page.n)).toEqual([1, 4, 5]);
  });

  const ole = (...streams: string[]) =>
    new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, ...new Array(504).fill(0), ...streams.flatMap((s) => [...s].flatMap((c) => [c.charCodeAt(0), 0]))]);

  it.each([
    ["a password PDF", "locked.pdf", fixture("locked.pdf"), "locked"],
    ["a scanned PDF", "scan.pdf", fixture("scan.pdf"), "no_text"],
    ["a password PowerPoint file", "talk.pptx", ole("Root Entry", "EncryptionInfo", "EncryptedPackage"), "locked"],
    ["an old PowerPoint file named .pptx", "talk.pptx", ole("Root Entry", "PowerPoint Document"), "not_supported"],
    ["an OLE file named .pdf", "talk.pdf", ole("EncryptedPackage"), "not_supported"],
    ["a saved web page", "page.pdf", new TextEncoder().encode("\ufeff \r\n<!doctype html><p>hi</p>"), "not_supported"],
    ["a zip without Office parts", "x.docx", fixture("document.docx").slice(0, 0), "not_supported"],
    ["an unknown kind", "notes.txt", new TextEncoder().encode("plain words ".repeat(10)), "not_supported"],
  ])("refuses %s", async (_, name, bytes, reason) => {
    const api = service();
    expect(await add(fileOf(name, bytes), api)).toEqual({ added: false, reason });
    expect(api.addMaterial).not.toHaveBeenCalled();
  });

  it("reads a file of exactly 40 MiB and refuses one byte more", async () => {
    expect(await add(fileOf("big.pdf", new Uint8Array(MAX_FILE_BYTES)))).toEqual({ added: false, reason: "not_supported" });
    expect(await add(fileOf("big.pdf", new Uint8Array(MAX_FILE_BYTES + 1)))).toEqual({ added: false, reason: "too_big" });
  });

  it.each([
    ["full", () => Promise.reject(new ApiError(413, "/materials", "full"))],
    ["no_class", () => Promise.reject(new ApiError(404, "/materials", "no_class"))],
    ["failed", () => Promise.reject(new ApiError(500, "/materials", null))],
    ["offline", () => Promise.reject(new TypeError("fetch failed"))],
    ["failed", () => Promise.reject(new Error("schema"))],
  ])("turns the service's failure into %s", async (reason, answer) => {
    expect(await add(fileOf("s.pptx", fixture("slides.pptx")), service(answer))).toEqual({ added: false, reason });
  });
});
