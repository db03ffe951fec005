import { cutUtf16 } from "@tarvik/api/clean-text";

// Text taken out of course files: line ends made LF, control characters dropped, blanks folded, lines trimmed.
export function normalizeText(text: string): string {
  return text
    .replace(/\r\n?/g, "\n")
    // Vertical tab and form feed count as blanks; other controls go. Only lone surrogates are dropped: a pair
    // is a real character (the math letters of many PDFs).
    // eslint-disable-next-line no-control-regex -- removing control characters is the point
    .replace(/[\u000b\u000c]/g, " ")
    // eslint-disable-next-line no-control-regex -- as above
    .replace(/[\u0000-\u0008\u000e-\u001f\u007f-\u009f\ufffe\uffff]/g, "")
    .replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, "")
    .replace(/[\t \u00a0]+/g, " ")
    .split("\n")
    .map((line) => line.trim())
    .join("\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

// Normalized text on one line.
export function flattenText(text: string): string {
  return normalizeText(text).replace(/\s+/g, " ");
}

// At most `max_units` UTF-16 code units, never half a surrogate pair, without trailing blanks.
export function cutText(text: string, max_units: number): string {
  return cutUtf16(text, max_units).trimEnd();
}

// Letters and digits of any script: how many words a file really holds.
export function countWordCharacters(text: string): number {
  return text.match(/[\p{L}\p{N}]/gu)?.length ?? 0;
}
