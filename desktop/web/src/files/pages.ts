import { countWordCharacters, cutText } from "./text";
import { MAX_TITLE_CHARS } from "./title";

// One page (slide) of a course file as it is uploaded.
export interface FilePage {
  n: number;
  title: string | null;
  text: string;
  notes: string | null;
}

export const MAX_FILE_BYTES = 41_943_040;
export const MAX_PAGES = 400;
export const MAX_PAGE_TEXT = 6000;
export const MAX_PAGE_NOTES = 4000;
export const MAX_TOTAL_CHARS = 240_000;

// A file holds words when its letters and digits reach 20, and 5 a page.
export function holdsEnoughWords(pages: readonly FilePage[]): boolean {
  let count = 0;
  for (const page of pages) count += countWordCharacters(`${page.title ?? ""} ${page.text} ${page.notes ?? ""}`);
  return count >= Math.max(20, 5 * pages.length);
}

const orNull = (text: string) => (text === "" ? null : text);

// Cuts pages to the upload's limits. When the whole is too long, every page is cut to one common length: the
// largest that keeps the sum within the limit.
export function cutToLimits(pages: readonly FilePage[]): FilePage[] {
  const kept = pages
    .filter((page) => Number.isInteger(page.n) && page.n >= 1 && page.n <= MAX_PAGES)
    .slice(0, MAX_PAGES)
    .map((page) => ({
      n: page.n,
      title: orNull(cutText(page.title ?? "", MAX_TITLE_CHARS)),
      text: cutText(page.text, MAX_PAGE_TEXT),
      notes: orNull(cutText(page.notes ?? "", MAX_PAGE_NOTES)),
    }));
  const lengths = kept.map((page) => page.text.length + (page.notes?.length ?? 0));
  const total = (cap: number) => lengths.reduce((sum, length) => sum + Math.min(length, cap), 0);
  if (total(Infinity) <= MAX_TOTAL_CHARS) return kept;
  let low = 0;
  let high = Math.max(...lengths);
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (total(middle) <= MAX_TOTAL_CHARS) low = middle;
    else high = middle - 1;
  }
  return kept.map((page) => {
    const text = cutText(page.text, low);
    return { ...page, text, notes: orNull(cutText(page.notes ?? "", Math.max(0, low - text.length))) };
  });
}
