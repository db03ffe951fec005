// Plain text matching on Office XML parts: enough to read runs of text, attributes and relationships without a
// full XML parser.

const NAMED_ENTITIES: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

function fromCodePoint(code: number): string {
  const control = code < 0x20 && code !== 0x09 && code !== 0x0a && code !== 0x0d;
  const surrogate = code >= 0xd800 && code <= 0xdfff;
  return code > 0x10ffff || surrogate || control ? "" : String.fromCodePoint(code);
}

export function decodeEntities(text: string): string {
  return text.replace(/&(?:#[xX]([0-9A-Fa-f]{1,8})|#([0-9]{1,10})|(amp|lt|gt|quot|apos));/g, (_, hex, decimal, name) => {
    if (name !== undefined) return NAMED_ENTITIES[name as string]!;
    return fromCodePoint(hex !== undefined ? parseInt(hex as string, 16) : parseInt(decimal as string, 10));
  });
}

const escapeName = (name: string) => name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

// The value of an attribute in an element's open tag (or the start of an element), entities decoded.
export function attribute(element: string, name: string): string | null {
  const openTag = element.slice(0, element.indexOf(">") + 1) || element;
  const found = new RegExp(`\\s${escapeName(name)}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`).exec(openTag);
  return found ? decodeEntities(found[1] ?? found[2] ?? "") : null;
}

// The elements of the given names that no element of the same name encloses, in document order: each from its
// open tag to its matching close tag, or a self-closing tag alone.
export function topLevelElements(xml: string, names: readonly string[]): string[] {
  const tags = new RegExp(`<(/?)(${names.map(escapeName).join("|")})(?=[\\s/>])[^>]*>`, "g");
  const found: string[] = [];
  let open: { name: string; start: number; depth: number } | null = null;
  for (const tag of xml.matchAll(tags)) {
    const [text, closing, name] = tag as unknown as [string, string, string];
    const selfClosing = text.endsWith("/>");
    if (open === null) {
      if (closing) continue;
      if (selfClosing) found.push(text);
      else open = { name, start: tag.index, depth: 1 };
    } else if (name === open.name && !selfClosing) {
      open.depth += closing ? -1 : 1;
      if (open.depth === 0) {
        found.push(xml.slice(open.start, tag.index + text.length));
        open = null;
      }
    }
  }
  return found;
}

// The text between an element's open and close tags; empty for a self-closing element.
export function innerXml(element: string): string {
  if (element.endsWith("/>") && element.indexOf(">") === element.length - 1) return "";
  return element.slice(element.indexOf(">") + 1, element.lastIndexOf("</"));
}

// Markup-compatibility fallbacks repeat what their choice says; reading both would double the text.
export function withoutFallbacks(xml: string): string {
  return xml.replace(/<mc:Fallback(?=[\s>])[\s\S]*?<\/mc:Fallback>|<mc:Fallback[^>]*\/>/g, "");
}

// Pieces of a run of text in document order: text elements, and the elements that stand for a character.
export function runText(xml: string, characters: Readonly<Record<string, string>>, textNames: readonly string[]): string {
  let text = "";
  for (const element of topLevelElements(xml, [...textNames, ...Object.keys(characters)])) {
    const name = /^<([^\s/>]+)/.exec(element)![1]!;
    text += textNames.includes(name) ? decodeEntities(innerXml(element)) : characters[name]!;
  }
  return text;
}

// The unzipped XML parts of one file, by name.
export type Parts = ReadonlyMap<string, string>;

// A part by name: exactly, else ignoring letter case.
export function findPart(parts: Parts, name: string): string | null {
  const exact = parts.get(name);
  if (exact !== undefined) return name;
  const lower = name.toLowerCase();
  for (const candidate of parts.keys()) if (candidate.toLowerCase() === lower) return candidate;
  return null;
}

export interface Relationship {
  type: string;
  target: string;
}

function folderOf(part: string): string {
  return part.slice(0, part.lastIndexOf("/") + 1);
}

// A relationship target resolved against its part's folder; a leading "/" means the package root.
export function resolveTarget(part: string, target: string): string {
  const segments = target.startsWith("/") ? [] : folderOf(part).split("/").filter(Boolean);
  for (const segment of target.split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") segments.pop();
    else segments.push(segment);
  }
  return segments.join("/");
}

// A part's relationships by id, from "_rels/NAME.rels" beside it; external targets are left out.
export function relationships(parts: Parts, part: string): Map<string, Relationship> {
  const found = new Map<string, Relationship>();
  const name = findPart(parts, `${folderOf(part)}_rels/${part.slice(part.lastIndexOf("/") + 1)}.rels`);
  if (name === null) return found;
  for (const element of topLevelElements(parts.get(name)!, ["Relationship"])) {
    const id = attribute(element, "Id");
    const target = attribute(element, "Target");
    if (id === null || target === null || attribute(element, "TargetMode") === "External") continue;
    const type = attribute(element, "Type") ?? "";
    found.set(id, { type: type.slice(type.lastIndexOf("/") + 1), target: resolveTarget(part, target) });
  }
  return found;
}
