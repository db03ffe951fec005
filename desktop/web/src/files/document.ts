import { cutUtf16 } from "@tarvik/api/clean-text";
import { attribute, findPart, relationships, runText, topLevelElements, withoutFallbacks, type Parts } from "./office-xml";
import type { FilePage } from "./pages";
import { flattenText, normalizeText } from "./text";

// A Word file has no pages of its own: its text is cut into pages of about this many characters, and a heading
// opens a new page once the current one holds the smaller amount.
export const DOCUMENT_PAGE_CHARS = 4000;
export const HEADING_BREAK_CHARS = 800;

export function wantedByDocument(name: string): boolean {
  const lower = name.toLowerCase();
  return lower === "_rels/.rels" || /^word\/[^/]+\.xml$/.test(lower);
}

function mainPart(parts: Parts): string | null {
  for (const link of relationships(parts, "").values()) {
    // A presentation names its own main part the same way; only a Word part counts here.
    if (link.type !== "officeDocument" || !wantedByDocument(link.target)) continue;
    const name = findPart(parts, link.target);
    if (name !== null) return name;
  }
  return findPart(parts, "word/document.xml");
}

const isHeadingLevel = (level: string | null) => level !== null && /^[0-8]$/.test(level);

function headingStyles(parts: Parts): Set<string> {
  const headings = new Set(["Title", ...Array.from({ length: 9 }, (_, i) => `Heading${i + 1}`)]);
  const stylesName = findPart(parts, "word/styles.xml");
  const styles = stylesName === null ? [] : topLevelElements(parts.get(stylesName)!, ["w:style"]);
  const basedOn = new Map<string, string>();
  for (const style of styles) {
    const id = attribute(style, "w:styleId");
    if (id === null) continue;
    const name = attribute(topLevelElements(style, ["w:name"])[0] ?? "", "w:val") ?? "";
    const level = attribute(topLevelElements(style, ["w:outlineLvl"])[0] ?? "", "w:val");
    if (/^(?:heading [1-9]|title)$/i.test(name) || isHeadingLevel(level)) headings.add(id);
    const base = attribute(topLevelElements(style, ["w:basedOn"])[0] ?? "", "w:val");
    if (base !== null) basedOn.set(id, base);
  }
  for (let round = 0; round < 5; round++) {
    for (const [id, base] of basedOn) if (headings.has(base)) headings.add(id);
  }
  return headings;
}

interface Block {
  text: string;
  heading: boolean;
}

function paragraphText(paragraph: string): string {
  // Paragraph properties hold tab stops, which are not tabs in the text.
  const body = paragraph.replace(/<w:pPr(?=[\s>])[\s\S]*?<\/w:pPr>/g, "");
  const characters = { "w:tab": " ", "w:br": "\n", "w:cr": "\n", "w:noBreakHyphen": "-" };
  return normalizeText(runText(body, characters, ["w:t", "m:t"]));
}

function blocks(body: string, headings: ReadonlySet<string>): Block[] {
  const found: Block[] = [];
  for (const element of topLevelElements(body, ["w:p", "w:tbl"])) {
    if (element.startsWith("<w:tbl")) {
      for (const row of topLevelElements(element, ["w:tr"])) {
        const cells = topLevelElements(row, ["w:tc"])
          .map((cell) => flattenText(topLevelElements(cell, ["w:p"]).map(paragraphText).join(" ")))
          .filter((cell) => cell !== "");
        if (cells.length > 0) found.push({ text: cells.join(" | "), heading: false });
      }
      continue;
    }
    const properties = topLevelElements(element, ["w:pPr"])[0] ?? "";
    const style = attribute(topLevelElements(properties, ["w:pStyle"])[0] ?? "", "w:val");
    const level = attribute(topLevelElements(properties, ["w:outlineLvl"])[0] ?? "", "w:val");
    const text = paragraphText(element);
    if (text !== "") found.push({ text, heading: (style !== null && headings.has(style)) || isHeadingLevel(level) });
  }
  return found;
}

// Pieces of at most `max` characters, cut at the last space before the limit where there is one.
export function splitText(text: string, max: number): string[] {
  const pieces: string[] = [];
  let rest = text;
  while (rest.length > max) {
    const window = cutUtf16(rest, max);
    const space = window.lastIndexOf(" ");
    const cut = space > 0 ? space : window.length;
    pieces.push(rest.slice(0, cut).trim());
    rest = rest.slice(cut).trim();
  }
  if (rest.trim() !== "") pieces.push(rest.trim());
  return pieces.filter((piece) => piece !== "");
}

// The pages of a Word file; null when the parts hold no document.
export function readDocument(parts: Parts): FilePage[] | null {
  const main = mainPart(parts);
  if (main === null) return null;
  const body = topLevelElements(withoutFallbacks(parts.get(main)!), ["w:body"])[0] ?? "";
  const pages: { title: string | null; pieces: string[]; size: number }[] = [];
  for (const block of blocks(body, headingStyles(parts))) {
    for (const piece of splitText(block.text, DOCUMENT_PAGE_CHARS)) {
      const page = pages.at(-1);
      const full = page !== undefined && page.size + 1 + piece.length > DOCUMENT_PAGE_CHARS;
      if (page === undefined || full || (block.heading && page.size >= HEADING_BREAK_CHARS)) {
        pages.push({ title: null, pieces: [], size: -1 });
      }
      const current = pages.at(-1)!;
      current.pieces.push(piece);
      current.size += 1 + piece.length;
      if (block.heading && current.title === null) current.title = flattenText(piece);
    }
  }
  return pages.map((page, index) => ({ n: index + 1, title: page.title, text: page.pieces.join("\n"), notes: null }));
}
