import { createRequire } from "node:module";
import { getDocument, GlobalWorkerOptions } from "pdfjs-dist/legacy/build/pdf.mjs";
import type { PdfLibrary } from "./pdf-text";

// The PDF library under Node (tests and the benchmark): the legacy build, which carries what Node 20 lacks, with
// its worker run in-process from the package's own file.
GlobalWorkerOptions.workerSrc = createRequire(import.meta.url).resolve("pdfjs-dist/legacy/build/pdf.worker.mjs");

export const nodePdfLibrary = getDocument as unknown as PdfLibrary["getDocument"];
export const loadNodePdfLibrary = async (): Promise<PdfLibrary> => ({ getDocument: nodePdfLibrary });
