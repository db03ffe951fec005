import { describe, expect, it } from "vitest";
import { askFacts } from "./asks";
import { lecture, notes } from "./fixtures";
import { lectureMoments, markerMoments } from "./moments";
import { chunksOf, exportText, lectureParts, reviewParagraphs, sentencesOf, transcriptSections } from "./transcript";

const record = lecture();
const paragraphs = reviewParagraphs(record.segments);
const parts = lectureParts(record.notes);
const moments = lectureMoments(markerMoments(record.markers), [], record.notes);

describe("transcript sections", () => {
  it("groups paragraphs under the idea they fall in, with spans, speakers, moments and the focus", () => {
    const sections = transcriptSections({ paragraphs, parts, moments, query: "", focusMs: 100_000 });
    expect(sections.map((section) => [section.number, section.title, section.span])).toEqual([
      [1, "Span", "00:00 – 00:30"],
      // A paragraph during which the next idea begins already belongs to it.
      [2, "Rank", "00:30 – 02:30"],
      [3, "Nullity", "02:30 – 02:55"],
    ]);
    const lines = sections.flatMap((section) => section.lines);
    expect(lines.map((line) => line.speaker)).toEqual([null, "Ada", null, null, null]);
    expect(lines.find((line) => line.focused)?.stamp).toBe("01:02");
    expect(lines[2]!.moments.map((moment) => moment.label)).toEqual(["You got lost"]);
    expect(lines[2]!.text).toBe("Rank counts pivots. It is the — dimension of the column space!");
  });

  it("keeps only paragraphs with the query and marks it, dropping emptied sections", () => {
    const sections = transcriptSections({ paragraphs, parts, moments, query: "RANK", focusMs: null });
    expect(sections.map((section) => section.title)).toEqual(["Rank", "Nullity"]);
    expect(sections[0]!.lines[0]!.chunks[0]!.filter((piece) => piece.match).map((piece) => piece.text)).toEqual(["Rank"]);
  });

  it("cuts sentences after closing quotes and packs them into chunks of at most 240 characters", () => {
    expect(sentencesOf('He said “go.” Then?! (Yes.) 3.5 is fine')).toEqual(["He said “go.”", "Then?!", "(Yes.)", "3.5 is fine"]);
    const long = `${"a".repeat(150)}. ${"b".repeat(100)}. c.`;
    expect(chunksOf(long).map((chunk) => chunk.length)).toEqual([151, 104]);
  });
});

describe("the export text", () => {
  it("matches the golden copy", () => {
    const sections = transcriptSections({ paragraphs, parts, moments, query: "", focusMs: null });
    expect(exportText({ title: "Linear algebra", notesTitle: "Rank and nullity", day: "Oct 3", minutes: 3, sections })).toBe(
      [
        "Rank and nullity",
        "Linear algebra · Oct 3 · 3 min",
        "",
        "",
        "1. Span (00:00 – 00:30)",
        "",
        "00:00  Today we look at span. A span is every combination.",
        "",
        "",
        "2. Rank (00:30 – 02:30)",
        "",
        "00:30  Ada: Is the zero vector in it?",
        "",
        "01:02  Rank counts pivots. It is the — dimension of the column space!",
        "",
        "",
        "3. Nullity (02:30 – 02:55)",
        "",
        "02:30  Nullity counts free variables.",
        "",
        "02:55  Rank plus nullity is n.",
        "",
      ].join("\n"),
    );
  });

  it("starts with the lecture title when there are no notes, and names no student when asked", () => {
    const sections = transcriptSections({ paragraphs, parts: [], moments: [], query: "", focusMs: null, names: false });
    const text = exportText({ title: "Linear algebra", notesTitle: null, day: "2026-10-03", minutes: 3, sections });
    expect(text.split("\n").slice(0, 5)).toEqual(["Linear algebra", "Linear algebra · 2026-10-03 · 3 min", "", "", "Opening (00:00 – 02:55)"]);
    expect(text).toContain("00:30  Student: Is the zero vector in it?");
  });
});

describe("ask facts", () => {
  it("say what is due, where the student got lost, and how much there is", () => {
    const withAlerts = notes({
      alerts: [
        { text: "Read it", anchor_ms: 5000, what: "Problem set 3", when: "" },
        { text: "Hand in", anchor_ms: 9000, what: "Quiz 2", when: "Friday" },
      ],
      terms: [1, 2, 3].map((n) => ({ term: `Term ${n}`, definition: "", at_ms: null })),
    });
    const facts = askFacts(withAlerts, markerMoments(record.markers));
    expect(facts.map((fact) => [fact.value, fact.detail, fact.chip])).toEqual([
      ["Friday", "Quiz 2", "Due Friday"],
      ["01:10", "Rank", "Lost at 01:10"],
      ["3 ideas", "Walk me through it", "Recap"],
      ["3 terms", "Term 1, Term 2…", "Quiz me"],
    ]);
    expect(facts[0]!.question).toBe("What's due for Quiz 2 on Friday, and what does it cover?");
    expect(facts[1]!.question).toBe("Explain again what was said around 01:10, where I got lost (Rank).");
    const bare = askFacts(null, []);
    expect(bare.map((fact) => fact.value)).toEqual(["Nothing", "Never", "Recap", "Quiz"]);
    expect(bare[0]!.question).toBe("Was anything said about homework, deadlines or the exam?");
  });
});
