import { ApiError, isUnreachable } from "@tarvik/api/errors";
import type { ApiClient } from "@tarvik/api/client";
import { materialUpload } from "@tarvik/api/requests";
import { extractWords } from "./extract";
import { kindOf, type FileKind } from "./kinds";
import type { DropProblem } from "./messages";
import { MAX_FILE_BYTES } from "./pages";
import type { PdfLibrary } from "./pdf-text";
import { titleFromFileName } from "./title";

// The road from a dropped file to a new deck of the class. This module and the PDF library load only when the
// student adds a file.

export type AddOutcome =
  | { added: true; deckId: string; title: string; kind: FileKind; pages: number }
  | { added: false; reason: DropProblem };

export type MaterialService = Pick<ApiClient, "addMaterial">;

const notAdded = (reason: DropProblem): AddOutcome => ({ added: false, reason });

const browserPdfLibrary = async (): Promise<PdfLibrary> => (await import("./pdf-library")).pdfLibrary;

export async function addDroppedFile(
  api: MaterialService,
  classId: string,
  file: File,
  loadPdf: () => Promise<PdfLibrary> = browserPdfLibrary,
): Promise<AddOutcome> {
  const named = kindOf(file.type, file.name);
  if (named === null) return notAdded("not_supported");
  if (file.size > MAX_FILE_BYTES) return notAdded("too_big");
  let words;
  try {
    words = await extractWords(new Uint8Array(await file.arrayBuffer()), named, loadPdf);
  } catch {
    return notAdded("failed");
  }
  if (words.notAFile) return notAdded("not_supported");
  if (words.unreadable !== null) return notAdded(words.unreadable === "unsupported" ? "not_supported" : words.unreadable);
  const upload = materialUpload.safeParse({
    class_id: classId,
    title: titleFromFileName(file.name),
    kind: words.kind,
    url: null,
    pages: words.pages,
  });
  if (!upload.success) return notAdded("failed");
  try {
    const material = await api.addMaterial(upload.data);
    return { added: true, deckId: material.id, title: upload.data.title, kind: words.kind, pages: material.pages };
  } catch (failure) {
    if (failure instanceof ApiError) return notAdded(failure.status === 413 ? "full" : failure.status === 404 ? "no_class" : "failed");
    return notAdded(isUnreachable(failure) ? "offline" : "failed");
  }
}
