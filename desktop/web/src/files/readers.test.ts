import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { readDocument, splitText } from "./document";
import { readPresentation } from "./presentation";
import { readZipParts } from "./zip-parts";

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`fixtures/${name}`, import.meta.url)));
const rel = (id: string, type: string, target: string) =>
  `<Relationship Id="${id}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/${type}" Target="${target}"/>`;
const rels = (...items: string[]) => `<Relationships>${items.join("")}</Relationships>`;
const shape = (placeholder: string | null, ...paragraphs: string[]) =>
  `<p:sp><p:nvSpPr><p:nvPr>${placeholder ?? ""}</p:nvPr></p:nvSpPr><p:txBody>${paragraphs.map((p) => `<a:p>${p}</a:p>`).join("")}</p:txBody></p:sp>`;
const run = (text: string) => `<a:r><a:t>${text}</a:t></a:r>`;

describe("presentation reader", () => {
  it("reads LibreOffice's slides: hidden slides 2 and 3 skipped, numbers kept, notes and table rows", () => {
    const pages = readPresentation(readZipParts(fixture("slides.pptx"), () => true));
    expect(pages?.map((page) => page.n)).toEqual([1, 4, 5]);
    expect(pages?.[0]).toMatchObject({
      text: "Cell membranes\nPhospholipid bilayer keeps water out\nProteins carry ions across",
      notes: "Ask who has seen a membrane under a microscope.",
    });
    expect(pages?.[1]?.text).toBe("Transport & diffusion\nPassive | no energy\nActive | uses ATP");
  });

  it("takes the first title placeholder as the title and skips footers; SmartArt and missing slides", () => {
    const slide1 = `<p:sld><p:cSld><p:spTree>
      ${shape(`<p:ph type="ctrTitle"/>`, run("Cell"), `${run("bio")}<a:br/>${run("logy")}`)}
      ${shape(`<p:ph type="title"/>`, run("Second title"))}
      ${shape(`<p:ph type="sldNum"/>`, run("7"))}
      ${shape(`<p:ph idx="1"/>`, `${run("a")}<a:tab/>${run("b")}`, `<m:t>x&lt;y</m:t>`)}
      <mc:AlternateContent><mc:Choice>${shape(null, run("chosen"))}</mc:Choice><mc:Fallback>${shape(null, run("fallback"))}</mc:Fallback></mc:AlternateContent>
      <p:graphicFrame><a:graphic><a:graphicData><dgm:relIds r:dm="rId9" r:lo="rId8"/></a:graphicData></a:graphic></p:graphicFrame>
    </p:spTree></p:cSld></p:sld>`;
    const parts = new Map([
      ["ppt/presentation.xml", `<p:presentation><p:sldIdLst><p:sldId r:id="rId2"/><p:sldId r:id="rId3"/><p:sldId r:id="rId1"/></p:sldIdLst></p:presentation>`],
      ["ppt/_rels/presentation.xml.rels", rels(rel("rId1", "slide", "slides/slide1.xml"), rel("rId2", "slide", "slides/gone.xml"), rel("rId3", "slide", "slides/slide2.xml"))],
      ["ppt/slides/slide1.xml", slide1],
      ["ppt/slides/_rels/slide1.xml.rels", rels(rel("rId9", "diagramData", "../diagrams/data1.xml"), rel("rId4", "notesSlide", "../notesSlides/notes1.xml"))],
      ["ppt/slides/slide2.xml", `<p:sld show="false">${shape(null, run("hidden"))}</p:sld>`],
      ["ppt/diagrams/data1.xml", `<dgm:dataModel><dgm:pt><dgm:t><a:p>${run("Smart step")}</a:p></dgm:t></dgm:pt></dgm:dataModel>`],
      ["ppt/notesSlides/notes1.xml", `<p:notes>${shape(`<p:ph type="sldImg"/>`, run("image"))}${shape(`<p:ph type="body"/>`, run("Say it slowly"))}</p:notes>`],
    ]);
    expect(readPresentation(parts)).toEqual([
      { n: 3, title: "Cell bio logy", text: "Second title\na b\nx<y\nchosen\nSmart step", notes: "Say it slowly" },
    ]);
  });

  it("finds no presentation without ppt/presentation.xml", () => {
    expect(readPresentation(new Map([["word/document.xml", "<w:document/>"]]))).toBeNull();
  });
});

const paragraph = (text: string, style?: string, outline?: number) =>
  `<w:p><w:pPr>${style ? `<w:pStyle w:val="${style}"/>` : ""}${outline !== undefined ? `<w:outlineLvl w:val="${outline}"/>` : ""}<w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
const documentParts = (body: string, styles = "") =>
  new Map([
    ["_rels/.rels", rels(rel("rId1", "officeDocument", "word/main.xml"))],
    ["word/main.xml", `<w:document><w:body>${body}</w:body></w:document>`],
    ["word/styles.xml", `<w:styles>${styles}</w:styles>`],
  ]);

describe("document reader", () => {
  it("reads LibreOffice's document: heading as title, tabs, line breaks, table rows without empty cells", () => {
    const pages = readDocument(readZipParts(fixture("document.docx"), () => true));
    expect(pages).toHaveLength(1);
    expect(pages?.[0]?.title).toBe("Reading: the cell membrane");
    expect(pages?.[0]?.text).toContain("bilayer. It keeps");
    expect(pages?.[0]?.text).toContain("uses ATP.\nPumps move ions");
    expect(pages?.[0]?.text).toContain("\nDiffusion | down the gradient\nPumps\n");
  });

  it("breaks pages at 4000 characters and at headings once 800 are filled", () => {
    const styles = `<w:style w:styleId="Chapter"><w:name w:val="Chapter"/><w:basedOn w:val="MyHeading"/></w:style>
      <w:style w:styleId="MyHeading"><w:name w:val="heading 2"/></w:style>`;
    const body = [
      paragraph("Intro", "Chapter"),
      paragraph("a".repeat(700)),
      paragraph("Early heading", undefined, 0),
      paragraph("b".repeat(200)),
      paragraph("Late heading", "Heading1"),
      paragraph(`${"word ".repeat(900)}end`),
      `<w:tbl><w:tr><w:tc>${paragraph("cell")}${paragraph("two")}</w:tc><w:tc>${paragraph("")}</w:tc><w:tc>${paragraph("x")}</w:tc></w:tr></w:tbl>`,
    ].join("");
    const pages = readDocument(documentParts(body, styles))!;
    expect(pages.map((page) => [page.n, page.title])).toEqual([
      [1, "Intro"],
      [2, "Late heading"],
      // The long paragraph's first piece does not fit beside the heading; its second starts a page of its own.
      [3, null],
      [4, null],
    ]);
    expect(pages[0]!.text.split("\n")).toEqual(["Intro", "a".repeat(700), "Early heading", "b".repeat(200)]);
    expect(pages[2]!.text.length).toBeLessThanOrEqual(4000);
    expect(pages[3]!.text.endsWith("end\ncell two | x")).toBe(true);
  });

  it("splits long text at the last space before the limit, else at the limit, never inside a pair", () => {
    expect(splitText("aaa bbb ccc", 8)).toEqual(["aaa bbb", "ccc"]);
    expect(splitText("abcdefghij", 4)).toEqual(["abcd", "efgh", "ij"]);
    expect(splitText("abc😀def", 4)).toEqual(["abc", "😀de", "f"]);
  });

  it("falls back to word/document.xml and finds no document without it", () => {
    expect(readDocument(new Map([["word/document.xml", `<w:document><w:body>${paragraph("hello")}</w:body></w:document>`]]))).toEqual([
      { n: 1, title: null, text: "hello", notes: null },
    ]);
    expect(readDocument(new Map([["ppt/presentation.xml", "<p:presentation/>"]]))).toBeNull();
  });
});
