import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { readServerMessage } from "./messages";

// The corpus the native validator is tested on as well (transport/protocol/tests/session_corpus_test.cpp).
const CORPUS = new URL("../../../../transport/protocol/tests/session-messages.txt", import.meta.url);

function corpusCases() {
  const cases: { line: number; why: string; valid: boolean; message: unknown }[] = [];
  let why = "";
  readFileSync(CORPUS, "utf8")
    .split("\n")
    .forEach((text, index) => {
      if (text.startsWith("#")) why = text.slice(1).trim();
      if (text === "" || text.startsWith("#")) return;
      const tab = text.indexOf("\t");
      const verdict = text.slice(0, tab);
      if (verdict !== "valid" && verdict !== "invalid") throw new Error(`line ${index + 1}: no verdict`);
      cases.push({ line: index + 1, why, valid: verdict === "valid", message: JSON.parse(text.slice(tab + 1)) });
    });
  return cases;
}

describe("the session message schemas", () => {
  it("give every message of the shared corpus the native validator's verdict", () => {
    const cases = corpusCases();
    expect(cases.length).toBeGreaterThan(50);
    const disagreements = cases.filter((item) => (readServerMessage(item.message) !== null) !== item.valid);
    expect(disagreements.map((item) => `line ${item.line}: ${item.why}`)).toEqual([]);
  });

  it("drop unknown keys", () => {
    const read = readServerMessage({ type: "answer", at_ms: 1, state: "right", words: null, extra: 1 });
    expect(read).toEqual({ type: "answer", at_ms: 1, state: "right", words: null });
  });
});
