// Which words of a search hit to mark: words that share their first five letters with a word of the query, after
// dropping short words and common English and Spanish words.

const ENGLISH_STOP_WORDS =
  "the and for are was but not you all any can had her his him how its our out she who why did get got has let may now see say too use way yes off own about above after again also because been before being between both could does doing down during each from further have having here into itself just more most other over same should some such than that their them then there these they this those through under until very what when where which while will with would your said says tell talk talked mean means professor lecture class";
const SPANISH_STOP_WORDS =
  "que los las del por con una uno unos unas para como pero sus más mas son ser fue hay muy nos les este esta estos estas ese esa eso esos esas esto está están sobre entre cuando también porque todo todos toda todas ella ellos ellas donde dónde qué cómo cual cuál dijo decir habló significa profesor profesora clase clases";

const STOP_WORDS = new Set([...ENGLISH_STOP_WORDS.split(" "), ...SPANISH_STOP_WORDS.split(" ")]);
export const KEY_LENGTH = 5;
const MIN_WORD = 3;

const normalise = (text: string) => text.normalize("NFC").toLowerCase();

// The key a word yields, or null when it is too short or a stop word.
function keyOf(word: string): string | null {
  const lower = normalise(word);
  if ([...lower].length < MIN_WORD || STOP_WORDS.has(lower)) return null;
  return [...lower].slice(0, KEY_LENGTH).join("");
}

export function queryKeys(query: string): Set<string> {
  const keys = new Set<string>();
  for (const word of normalise(query).split(/[^\p{L}\p{N}]+/u)) {
    const key = word ? keyOf(word) : null;
    if (key) keys.add(key);
  }
  return keys;
}

export interface MarkedPiece {
  text: string;
  marked: boolean;
}

// The hit's text cut into pieces, the matching words marked.
export function markHit(text: string, query: string): MarkedPiece[] {
  const keys = queryKeys(query);
  const pieces: MarkedPiece[] = [];
  let last = 0;
  for (const match of text.matchAll(/[\p{L}\p{N}]+/gu)) {
    const key = keyOf(match[0]);
    if (!key || !keys.has(key)) continue;
    if (match.index > last) pieces.push({ text: text.slice(last, match.index), marked: false });
    pieces.push({ text: match[0], marked: true });
    last = match.index + match[0].length;
  }
  if (last < text.length) pieces.push({ text: text.slice(last), marked: false });
  return pieces;
}
