import { describe, expect, it } from "vitest";
import type { Turn } from "./chat-model";
import { shownTurns, siteInitial } from "./shown-turn";

const answer = (text: string, more: Partial<Turn> = {}): Turn => ({
  id: "1",
  role: "assistant",
  text,
  status: "done",
  citationsMs: [],
  inventedMs: [],
  web: false,
  sources: [],
  ...more,
});
const question: Turn = { ...answer("Why?"), id: "1q", role: "student" };

describe("shown turns", () => {
  it("offers an outside app only on the last done answer that says the lecture does not cover it, without web sources", () => {
    const notCovered = "That isn’t in the transcript. Generally, …";
    expect(shownTurns([question, answer(notCovered)])[1]!.offerElsewhere).toBe(true);
    expect(shownTurns([question, answer(notCovered, { web: true })])[1]!.offerElsewhere).toBe(false);
    expect(shownTurns([question, answer(notCovered, { status: "streaming" })])[1]!.offerElsewhere).toBe(false);
    expect(shownTurns([question, answer(notCovered), question])[1]!.offerElsewhere).toBe(false);
  });

  it("stamps citations and invented times and names the source sites", () => {
    const [shown] = shownTurns([
      answer("ok", { citationsMs: [309_000, 3_725_000], inventedMs: [61_000], sources: [{ url: "https://WWW.Khan.org/x", title: "Khan" }] }),
    ]);
    expect(shown!.cites).toEqual([
      { ms: 309_000, stamp: "05:09" },
      { ms: 3_725_000, stamp: "1:02:05" },
    ]);
    expect(shown!.invented).toEqual(["01:01"]);
    expect(shown!.sources[0]!.site).toBe("khan.org");
  });
});

describe("a site's initial", () => {
  it.each([
    ["en.wikipedia.org", "W"],
    ["bbc.co.uk", "B"],
    ["m.khanacademy.org", "K"],
    ["mit.edu", "M"],
    ["example.com.au", "E"],
    ["localhost", "L"],
  ])("%s reads %s", (site, initial) => expect(siteInitial(site)).toBe(initial));
});
