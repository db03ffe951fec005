import {
  attribute,
  findPart,
  relationships,
  runText,
  topLevelElements,
  withoutFallbacks,
  type Parts,
} from "./office-xml";
import type { FilePage } from "./pages";
import { flattenText, normalizeText } from "./text";

const PRESENTATION = "ppt/presentation.xml";

export function wantedByPresentation(name: string): boolean {
  const lower = name.toLowerCase();
  return (
    lower === PRESENTATION ||
    lower === "ppt/_rels/presentation.xml.rels" ||
    /^ppt\/slides\/(?:_rels\/)?[^/]+\.(?:xml|rels)$/.test(lower) ||
    /^ppt\/notesslides\/[^/]+\.xml$/.test(lower) ||
    /^ppt\/diagrams\/data[^/]*$/.test(lower)
  );
}

// Slide numbers, dates, footers and headers say nothing about the lecture; nor does a notes page's slide image.
const SKIPPED_PLACEHOLDERS = new Set(["sldNum", "dt", "ftr", "hdr"]);
const TITLE_PLACEHOLDERS = new Set(["title", "ctrTitle"]);

function paragraphs(xml: string): string[] {
  return topLevelElements(xml, ["a:p"]).map((paragraph) =>
    runText(paragraph, { "a:br": "\n", "a:tab": " " }, ["a:t", "m:t"]),
  );
}

function part(parts: Parts, name: string): string | null {
  const found = findPart(parts, name);
  return found === null ? null : withoutFallbacks(parts.get(found)!);
}

interface ShapeText {
  title: string | null;
  lines: string[];
}

// The text of a slide's (or notes page's) shapes, in order.
function readShapes(parts: Parts, partName: string, xml: string, skipped: ReadonlySet<string>): ShapeText {
  const read: ShapeText = { title: null, lines: [] };
  let links: ReturnType<typeof relationships> | null = null;
  for (const shape of topLevelElements(xml, ["p:sp", "p:graphicFrame"])) {
    const placeholder = topLevelElements(shape, ["p:ph"])[0];
    const type = placeholder === undefined ? null : (attribute(placeholder, "type") ?? "obj");
    if (type !== null && skipped.has(type)) continue;
    if (shape.startsWith("<p:graphicFrame")) {
      for (const row of topLevelElements(shape, ["a:tr"])) {
        const cells = topLevelElements(row, ["a:tc"])
          .map((cell) => flattenText(paragraphs(cell).join("\n")))
          .filter((cell) => cell !== "");
        if (cells.length > 0) read.lines.push(cells.join(" | "));
      }
      const diagram = topLevelElements(shape, ["dgm:relIds"])[0];
      const dataId = diagram === undefined ? null : attribute(diagram, "r:dm");
      if (dataId !== null) {
        links ??= relationships(parts, partName);
        const target = links.get(dataId)?.target;
        const data = target === undefined ? null : part(parts, target);
        if (data !== null) read.lines.push(...paragraphs(data));
      }
      continue;
    }
    const lines = paragraphs(shape);
    const flat = flattenText(lines.join("\n"));
    if (type !== null && TITLE_PLACEHOLDERS.has(type) && read.title === null && flat !== "") read.title = flat;
    else read.lines.push(...lines);
  }
  return read;
}

// The slides of a presentation in their order, hidden slides left out with their numbers kept; null when the
// parts hold no presentation.
export function readPresentation(parts: Parts): FilePage[] | null {
  const presentation = part(parts, PRESENTATION);
  if (presentation === null) return null;
  const slideLinks = relationships(parts, findPart(parts, PRESENTATION)!);
  const list = topLevelElements(presentation, ["p:sldIdLst"])[0] ?? "";
  const pages: FilePage[] = [];
  topLevelElements(list, ["p:sldId"]).forEach((entry, index) => {
    const target = slideLinks.get(attribute(entry, "r:id") ?? "")?.target;
    const name = target === undefined ? null : findPart(parts, target);
    if (name === null) return;
    const slide = withoutFallbacks(parts.get(name)!);
    const show = attribute(/<p:sld(?=[\s>])[^>]*>/.exec(slide)?.[0] ?? "", "show");
    if (show === "0" || show === "false") return;
    const shapes = readShapes(parts, name, slide, SKIPPED_PLACEHOLDERS);
    pages.push({ n: index + 1, title: shapes.title, text: normalizeText(shapes.lines.join("\n")), notes: readNotes(parts, name) });
  });
  return pages;
}

function readNotes(parts: Parts, slideName: string): string | null {
  const notesTarget = [...relationships(parts, slideName).values()].find((link) => link.type === "notesSlide")?.target;
  const name = notesTarget === undefined ? null : findPart(parts, notesTarget);
  if (name === null) return null;
  const notes = readShapes(parts, name, withoutFallbacks(parts.get(name)!), new Set([...SKIPPED_PLACEHOLDERS, "sldImg"]));
  const text = normalizeText([...(notes.title === null ? [] : [notes.title]), ...notes.lines].join("\n"));
  return text === "" ? null : text;
}
