import { getDocument, GlobalWorkerOptions } from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import type { PdfLibrary } from "./pdf-text";

// The PDF library as the pages load it: its worker is one of the program's own assets.
GlobalWorkerOptions.workerSrc = workerUrl;

export const pdfLibrary: PdfLibrary = { getDocument };
