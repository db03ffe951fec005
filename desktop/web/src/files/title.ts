import { cutText } from "./text";

export const MAX_TITLE_CHARS = 300;

// An office suite's export suffix: "Notes - Google Slides", "Notas – Presentaciones de Google".
const SUITE_SUFFIX = /\s*[-–—|]\s*(?:Google[A-Za-z ]{3,20}|\S+ de Google)$/;
const OFFICE_EXTENSION = /\.(?:pdf|pptx?|ppsx|docx?)$/i;

// A deck's title from its file name; the suffix goes before the extension, so a suffix followed by an
// extension stays.
export function titleFromFileName(name: string): string {
  const title = name.replace(/\s+/g, " ").replace(SUITE_SUFFIX, "").replace(OFFICE_EXTENSION, "").trim();
  return title === "" ? "Untitled" : cutText(title, MAX_TITLE_CHARS);
}
