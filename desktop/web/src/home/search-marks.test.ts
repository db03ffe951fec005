import { describe, expect, it } from "vitest";
import { greeting } from "./greeting";
import { markHit, queryKeys } from "./search-marks";

const marked = (text: string, query: string) => markHit(text, query).filter((piece) => piece.marked).map((piece) => piece.text);

describe("search-word marking", () => {
  it("keys words of three or more letters that are no stop words, cut to five", () => {
    expect([...queryKeys("What did the professor say about Eigenvalues & the zero-vector?")]).toEqual(["eigen", "zero", "vecto"]);
    expect([...queryKeys("¿Qué dijo la profesora sobre energía?")]).toEqual(["energ"]);
  });

  it("marks the words of a hit that share a key, and keeps the text whole", () => {
    const text = "Eigenvectors and the eigenvalue: vectors, vectorial spaces.";
    expect(marked(text, "eigenvalues vector")).toEqual(["Eigenvectors", "eigenvalue", "vectors", "vectorial"]);
    expect(markHit(text, "eigenvalues").map((piece) => piece.text).join("")).toBe(text);
    expect(marked("Ångström units", "ÅNGSTRÖM")).toEqual(["Ångström"]);
    expect(marked("the class said", "the class said")).toEqual([]);
  });
});

describe("greeting", () => {
  it.each([
    [11, null, "Good morning"],
    [12, "Ada", "Good afternoon, Ada"],
    [18, "Ada", "Good evening, Ada"],
  ])("at %i with %s", (hour, name, text) => expect(greeting(hour, name)).toBe(text));
});
