// Link and time clean-up of model answers. Every pass is one forward scan with bounded look-ahead or look-back,
// so an answer of any shape costs linear time (model output never meets a regular expression that can backtrack).

const isSpace = (c: string | undefined) => c === " " || c === "\t" || c === "\n" || c === "\r";
const isDigit = (c: string | undefined) => c !== undefined && c >= "0" && c <= "9";
// Characters that end a link address: white space, and brackets, which also keeps a failed attempt from
// rescanning text that a later attempt reads.
const endsAddress = (c: string) => isSpace(c) || c === ")" || c === "(" || c === "[" || c === "]" || c === "<" || c === ">";

interface Link {
  text: string;
  end: number; // index after the closing ")"
}

// `[text](http…)` starting at `at` (a "["), or null; `stop` is where the search ended, so the next attempt starts there.
function readLink(source: string, at: number): { link: Link | null; stop: number } {
  let i = at + 1;
  while (i < source.length && source[i] !== "]" && source[i] !== "[" && source[i] !== "\n") i++;
  if (source[i] !== "]") return { link: null, stop: i };
  const text = source.slice(at + 1, i);
  if (source[i + 1] !== "(") return { link: null, stop: i };
  const addressStart = i + 2;
  const head = source.slice(addressStart, addressStart + 8).toLowerCase();
  if (!head.startsWith("http://") && !head.startsWith("https://")) return { link: null, stop: i };
  let j = addressStart + (head.startsWith("https://") ? 8 : 7);
  const first = j;
  while (j < source.length && !endsAddress(source[j]!)) j++;
  if (j === first || source[j] !== ")") return { link: null, stop: j };
  return { link: { text, end: j + 1 }, stop: j + 1 };
}

// Output pieces of a scan. Appending and looking at the last few characters never copies what came before.
class Pieces {
  private readonly parts: string[] = [];

  push(...texts: string[]) {
    for (const text of texts) if (text !== "") this.parts.push(text);
  }

  // The last `n` characters (fewer at the start).
  tail(n: number): string {
    let text = "";
    for (let k = this.parts.length - 1; k >= 0 && text.length < n; k--) text = this.parts[k]! + text;
    return text.slice(-n);
  }

  // Removes the last `n` characters.
  drop(n: number) {
    while (n > 0 && this.parts.length > 0) {
      const last = this.parts.pop()!;
      if (last.length > n) {
        this.parts.push(last.slice(0, last.length - n));
        return;
      }
      n -= last.length;
    }
  }

  trimEnd() {
    while (this.parts.length > 0) {
      const trimmed = this.parts.pop()!.trimEnd();
      if (trimmed !== "") {
        this.parts.push(trimmed);
        return;
      }
    }
  }

  text(): string {
    return this.parts.join("");
  }
}

// Links in parentheses go with the white space before them; other links become their text.
export function dropLinks(source: string): string {
  const out = new Pieces();
  let from = 0;
  let i = source.indexOf("[");
  while (i !== -1) {
    const { link, stop } = readLink(source, i);
    if (link) {
      const wrapped = i > 0 && source[i - 1] === "(" && source[link.end] === ")";
      if (wrapped) {
        out.push(source.slice(from, i - 1));
        out.trimEnd();
        from = link.end + 1;
      } else {
        out.push(source.slice(from, i), link.text);
        from = link.end;
      }
      i = source.indexOf("[", from);
    } else {
      i = source.indexOf("[", Math.max(i + 1, stop));
    }
  }
  out.push(source.slice(from));
  return out.text();
}

// A time typed by a person (h:mm:ss, mm:ss, m:ss) at `at`; the index after it, or -1.
function readTime(source: string, at: number): number {
  let i = at;
  while (isDigit(source[i]) && i - at < 3) i++;
  if (i === at || source[i] !== ":" || !isDigit(source[i + 1]) || !isDigit(source[i + 2])) return -1;
  i += 3;
  if (source[i] === ":" && isDigit(source[i + 1]) && isDigit(source[i + 2])) i += 3;
  return isDigit(source[i]) ? -1 : i;
}

// A time or a range ("–" or "-", spaces allowed around it).
function readTimeOrRange(source: string, at: number): number {
  const end = readTime(source, at);
  if (end === -1) return -1;
  let i = end;
  while (source[i] === " ") i++;
  if (source[i] !== "-" && source[i] !== "\u2013") return end;
  i++;
  while (source[i] === " ") i++;
  const second = readTime(source, i);
  return second === -1 ? end : second;
}

// A time reference: "[time]" or "[range]", or "~time" / "~range"; the index after it, or -1.
export function readTimeRef(source: string, at: number): number {
  if (source[at] === "~") return readTimeOrRange(source, at + 1);
  if (source[at] !== "[") return -1;
  let i = at + 1;
  while (source[i] === " ") i++;
  const end = readTimeOrRange(source, i);
  if (end === -1) return -1;
  i = end;
  while (source[i] === " ") i++;
  return source[i] === "]" ? i + 1 : -1;
}

const skipBlanks = (source: string, at: number) => {
  let i = at;
  while (source[i] === " " || source[i] === "\t") i++;
  return i;
};

// Lower-case word at `at` when it is one of `words` and ends there; the index after it, or -1.
function readWord(source: string, at: number, words: readonly string[]): number {
  for (const word of words) {
    if (source.slice(at, at + word.length).toLowerCase() === word && !/[A-Za-z]/.test(source[at + word.length] ?? "")) {
      return at + word.length;
    }
  }
  return -1;
}

// "(at [12:30], [14:05] and ~20:00)": the index after the ")", or -1.
function readTimeGroup(source: string, at: number): number {
  let i = skipBlanks(source, at + 1);
  const afterWord = readWord(source, i, ["at", "around", "see"]);
  if (afterWord !== -1) i = skipBlanks(source, afterWord);
  let end = readTimeRef(source, i);
  if (end === -1) return -1;
  for (;;) {
    i = skipBlanks(source, end);
    if (source[i] === ")") return i + 1;
    let next = -1;
    if (source[i] === "," || source[i] === ";") next = i + 1;
    else next = readWord(source, i, ["and"]);
    if (next === -1) return -1;
    i = skipBlanks(source, next);
    const andAfterComma = readWord(source, i, ["and"]);
    if (andAfterComma !== -1) i = skipBlanks(source, andAfterComma);
    end = readTimeRef(source, i);
    if (end === -1) return -1;
  }
}

export function dropTimeGroups(source: string): string {
  const out: string[] = [];
  let from = 0;
  let i = source.indexOf("(");
  while (i !== -1) {
    const end = readTimeGroup(source, i);
    if (end !== -1) {
      out.push(source.slice(from, i));
      from = end;
    }
    i = source.indexOf("(", end !== -1 ? end : i + 1);
  }
  out.push(source.slice(from));
  return out.join("");
}

const PREPOSITION = /(at|around|near)[ \t]*$/i;

// Single time references, with an "at", "around" or "near" before them.
export function dropTimeRefs(source: string): string {
  const out = new Pieces();
  let from = 0;
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (c !== "[" && c !== "~") continue;
    const end = readTimeRef(source, i);
    if (end === -1) continue;
    out.push(source.slice(from, i));
    // Only the last few characters are looked at, so this stays constant work per reference.
    const tail = out.tail(17);
    const word = PREPOSITION.exec(tail);
    if (word && (tail.length < 17 || word.index > 0) && !/[A-Za-z]/.test(tail[word.index - 1] ?? " ")) {
      out.drop(tail.length - word.index);
    }
    from = end;
    i = end - 1;
  }
  out.push(source.slice(from));
  return out.text();
}

export function tidySpaces(source: string): string {
  return source
    .replace(/[ \t]{2,}/g, " ")
    .replace(/[ \t](?=[.,;:!?])/g, "")
    .trim();
}

export function cleanLinksAndTimes(source: string): string {
  return tidySpaces(dropTimeRefs(dropTimeGroups(dropLinks(source))));
}
