import { describe, expect, it } from "vitest";
import { canRead, DROP_ACCEPT, kindOf } from "./kinds";
import { titleFromFileName } from "./title";

describe("kind of a file", () => {
  it.each([
    ["application/pdf", "x.bin", "pdf"],
    ["Application/PDF; charset=binary", "notes", "pdf"],
    ["application/vnd.openxmlformats-officedocument.presentationml.slideshow", "a", "slides"],
    ["application/vnd.openxmlformats-officedocument.wordprocessingml.document", "a.pdf", "document"],
    // A known other type wins over the name.
    ["text/html", "week1.pdf", null],
    ["application/octet-stream", "Week 3.PPSX  ", "slides"],
    ["", "reading.docx", "document"],
    ["", "old.ppt", null],
    ["", "archive.tar.gz", null],
    ["", "pdf", null],
  ])("type %j, name %j gives %j", (type, name, kind) => {
    expect(kindOf(type, name)).toBe(kind);
    expect(canRead({ type, name })).toBe(kind !== null);
  });

  it("offers the four extensions and four types to the chooser", () => {
    expect(DROP_ACCEPT.split(",")).toHaveLength(8);
    expect(DROP_ACCEPT.startsWith(".pdf,.pptx,.ppsx,.docx,application/pdf,")).toBe(true);
  });
});

describe("title from a file name", () => {
  it.each([
    ["Week 3.PDF", "Week 3"],
    [".pdf", "Untitled"],
    ["   ", "Untitled"],
    ["Cells   and\tmembranes.pptx", "Cells and membranes"],
    ["Lecture 4 - Google Slides", "Lecture 4"],
    ["Clase 2 – Presentaciones de Google", "Clase 2"],
    // The suffix goes first, so one in front of an extension stays.
    ["Lecture 4 - Google Slides.pdf", "Lecture 4 - Google Slides"],
    ["Notes | Draft.docx", "Notes | Draft"],
  ])("%j is titled %j", (name, title) => {
    expect(titleFromFileName(name)).toBe(title);
  });

  it("cuts a long name to 300 units without splitting a pair or leaving a blank", () => {
    expect(titleFromFileName(`${"a".repeat(299)}😀 tail.pdf`)).toBe("a".repeat(299));
    expect(titleFromFileName(`${"b".repeat(299)} ${"c".repeat(10)}.pdf`)).toBe("b".repeat(299));
  });
});
