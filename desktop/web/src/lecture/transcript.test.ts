import { describe, expect, it } from "vitest";
import type { CardMessage, SttToken } from "./messages";
import { heardWords, nameForms, nameVariants } from "./names";
import { applyRoster, EMPTY_ARRIVAL, EMPTY_TRANSCRIPT, joinTokens, nextArrival, type Transcript } from "./transcript";

const final = (text: string, start_ms: number, end_ms: number, extra: Partial<SttToken> = {}): SttToken => ({
  text,
  start_ms,
  end_ms,
  is_final: true,
  speaker: "S0",
  ...extra,
});
const tentative = (text: string): SttToken => ({ text, start_ms: 0, end_ms: 0, is_final: false });

describe("paragraphs", () => {
  const first = joinTokens(EMPTY_TRANSCRIPT, [final("Hello", 0, 1000)]);
  it.each([
    ["a close token of the same speaker", final("there", 1000, 2000), 1],
    ["a start 14 999 ms after the end", final("there", 15_999, 16_000), 1],
    ["a start 15 000 ms after the end", final("there", 16_000, 16_500), 2],
    ["an end 59 999 ms after the start", final("there", 15_000, 59_999), 1],
    ["an end 60 000 ms after the start", final("there", 15_000, 60_000), 2],
    ["another speaker", final("there", 1000, 2000, { speaker: "S1" }), 2],
    ["another role", final("there", 1000, 2000, { role: "student" }), 2],
    ["the role unknown given outright", final("there", 1000, 2000, { role: "unknown" }), 1],
    ["a blank token", final("  ", 1000, 2000, { speaker: "S1" }), 1],
  ])("%s", (_, token, count) => {
    expect(joinTokens(first, [token]).paragraphs).toHaveLength(count);
  });

  it("keeps the tail until a final token comes, and takes roster names for students only", () => {
    let transcript: Transcript = joinTokens(first, [tentative(" to"), tentative(" you ")]);
    expect(transcript.tail).toBe("to you");
    transcript = joinTokens(transcript, []);
    expect(transcript.tail).toBe("to you");
    transcript = joinTokens(transcript, [final("to you", 1000, 2000)]);
    expect(transcript).toMatchObject({ tail: "", paragraphs: [{ text: "Hello to you", endMs: 2000 }] });
    const named = applyRoster(transcript, { S0: { role: "student", name: "Ada" } });
    expect(named.paragraphs[0]).toMatchObject({ role: "student", name: "Ada" });
    expect(applyRoster(named, { S0: { role: "professor", name: "Dr B" } }).paragraphs[0]).toMatchObject({ role: "professor", name: null });
  });
});

describe("arrival keys", () => {
  it("keep the keys of words that stay in place, also when the tail turns into a new paragraph", () => {
    let transcript = joinTokens(EMPTY_TRANSCRIPT, [final("We start", 0, 500), tentative("with vec")]);
    const one = nextArrival(EMPTY_ARRIVAL, transcript);
    expect(one.words.map((w) => [w.key, w.text, w.tail])).toEqual([
      ["w0", "We", false],
      ["w1", "start", false],
      ["w2", "with", true],
      ["w3", "vec", true],
    ]);
    // The last word may grow; a changed word gets a new key.
    transcript = joinTokens(transcript, [tentative("width vectors")]);
    const two = nextArrival(one, transcript);
    expect(two.words.map((w) => w.key)).toEqual(["w0", "w1", "w4", "w3"]);
    // A new speaker's paragraph takes the tail's words: same places counted from the old paragraph.
    transcript = joinTokens(transcript, [final("width vectors", 600, 900, { speaker: "S1" })]);
    const three = nextArrival(two, transcript);
    expect(three.words.map((w) => [w.key, w.text])).toEqual([
      ["w4", "width"],
      ["w3", "vectors"],
    ]);
    expect(three.lineId).toBe("600-S1");
  });
});

describe("name variants", () => {
  it.each([
    ["Sienna", "Cienna"],
    ["Cecile", "Secile"],
    ["Carla", "Karla"],
    ["Kira", "Cira"],
    ["Sophie", "Sofie"],
    ["Fiona", "Phiona"],
    ["Kristin", "Krystin"],
    ["Lynn", "Linn"],
    ["Annie", "Anny"],
    ["Emily", "Emilie"],
    ["Jasmin", "Jasmine"],
    ["Anna", "Ana"],
  ])("%s may show up as %s", (name, form) => {
    expect(nameVariants(name)).toContain(form);
  });

  it("lists the plain names, then the rewrites, without duplicates or one-letter forms, at most 12", () => {
    const forms = nameForms({ first: " stefanie ", nickname: "Steffi", last: "x" });
    expect(forms.slice(0, 2)).toEqual(["Stefanie", "Steffi"]);
    expect(forms).not.toContain("X");
    expect(new Set(forms.map((f) => f.toLowerCase())).size).toBe(forms.length);
    expect(forms.length).toBeLessThanOrEqual(12);
    expect(forms).toContain("Stephanie");
  });
});

describe("heard words of a thinking name card", () => {
  const card = (at_ms: number, name = "Ada Lovelace"): CardMessage => ({
    type: "card",
    trigger: "name",
    at_ms,
    concept: "",
    context: "",
    fragments: [],
    lookup: "thinking",
    name,
  });
  const said = (text: string, startMs: number, endMs: number): Transcript => ({
    paragraphs: [{ startMs, endMs, speaker: "S0", text, segmentId: null, role: "professor", name: null }],
    tail: "",
  });

  it("start at the last capitalised mention of the name or a variant of it", () => {
    const transcript = said("so kira said nothing and then Cira what do you think about this", 0, 10_000);
    expect(heardWords(card(9000, "Kira Smith"), transcript)).toBe("Cira what do you think about this");
  });

  it("start at the card's place without a mention, and never before the paragraph", () => {
    const transcript = said("one two three four five six seven eight nine ten", 10_000, 20_000);
    expect(heardWords(card(18_000, "Zed"), transcript)).toBe("nine ten");
    // A card earlier than its paragraph's start counts from the first word, not from before it.
    expect(heardWords(card(9000, "Zed"), transcript)).toBe("one two three four five six seven eight nine ten");
  });

  it("fall back to the tail, and give none when nothing was said", () => {
    expect(heardWords(card(50_000), { paragraphs: [], tail: "Ada, can you" })).toBe("Ada, can you");
    expect(heardWords(card(50_000), { paragraphs: [], tail: "" })).toBeNull();
  });
});
