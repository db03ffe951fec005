import type { CardMessage } from "./messages";
import { words, type Transcript } from "./transcript";

// How a speech-to-text service may spell a name: each rewrite is applied alone, once, case-insensitively.
const REWRITES: ((name: string) => string)[] = [
  (name) => name.replace(/^s(?=[eiy])/i, "c"),
  (name) => name.replace(/^c(?=[eiy])/i, "s"),
  (name) => name.replace(/^c(?=[aou])/i, "k"),
  (name) => name.replace(/^k/i, "c"),
  (name) => name.replace(/ph/gi, "f"),
  (name) => name.replace(/(?<!p)f/gi, "ph"),
  (name) => name.replace(/i(?=[^aeiou]+[aeiou])/i, "y"),
  (name) => name.replace(/y(?=[^aeiou])/i, "i"),
  (name) => name.replace(/ie$/i, "y"),
  (name) => name.replace(/(?<=[^aeiou])y$/i, "ie"),
  (name) => (/^[a-z]{3,}[aeiou]n$/i.test(name) ? `${name}e` : name),
  (name) => name.replace(/([bcdfglmnprst])\1/gi, "$1"),
];

const MAX_FORMS = 12;

export const capitalise = (text: string) => text.charAt(0).toUpperCase() + text.slice(1).toLowerCase();

export function nameVariants(name: string): string[] {
  return REWRITES.map((rewrite) => capitalise(rewrite(name)));
}

export interface PersonName {
  first: string | null;
  nickname: string | null;
  last: string | null;
}

// The forms under which a person may show up in a transcript.
export function nameForms({ first, nickname, last }: PersonName): string[] {
  const plain = [first, nickname, last].map((part) => capitalise((part ?? "").trim())).filter((part) => part !== "");
  const rewritten = [first, nickname].flatMap((part) => {
    const trimmed = (part ?? "").trim();
    return trimmed === "" ? [] : nameVariants(trimmed);
  });
  const seen = new Set<string>();
  const forms: string[] = [];
  for (const form of [...plain, ...rewritten]) {
    const folded = form.toLowerCase();
    if (form.length < 2 || seen.has(folded)) continue;
    seen.add(folded);
    forms.push(form);
  }
  return forms.slice(0, MAX_FORMS);
}

// Paragraphs that end this long before a card still count as what was just said around it.
export const HEARD_LEAD_MS = 2000;
const WORDS_BEFORE = 25;
const HEARD_WORDS = 30;
const MENTION_REACH = 3;

const fold = (word: string) =>
  word
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .replace(/[^\p{L}\p{N}']/gu, "")
    .toLowerCase();
const capitalised = (word: string) => /^[^\p{L}]*\p{Lu}/u.test(word);

// What was just said around the name of a thinking name card, or null.
export function heardWords(card: CardMessage, transcript: Transcript): string | null {
  const run = transcript.paragraphs.filter((paragraph) => paragraph.endMs >= card.at_ms - HEARD_LEAD_MS);
  let heard: string[];
  let place: number;
  if (run.length === 0) {
    heard = words(transcript.tail);
    place = 0;
  } else {
    const first = run[0]!;
    const firstWords = words(first.text);
    const estimate = Math.round((firstWords.length * (card.at_ms - first.startMs)) / Math.max(1, first.endMs - first.startMs));
    const at = Math.min(Math.max(estimate, 0), firstWords.length);
    const keepFrom = Math.max(0, at - WORDS_BEFORE);
    heard = [...firstWords.slice(keepFrom), ...run.slice(1).flatMap((paragraph) => words(paragraph.text)), ...words(transcript.tail)];
    place = at - keepFrom;
  }
  const given = card.name?.trim().split(/\s+/)[0] ?? "";
  let start = place;
  if (given !== "") {
    const forms = new Set([given, ...nameVariants(given)].map(fold));
    const mentions = heard.flatMap((word, index) => (capitalised(word) && forms.has(fold(word)) ? [index] : []));
    const before = mentions.filter((index) => index <= place + MENTION_REACH).at(-1);
    start = before ?? mentions.find((index) => index > place + MENTION_REACH) ?? place;
  }
  const text = heard.slice(start).slice(-HEARD_WORDS).join(" ");
  return text === "" ? null : text;
}
