import { describe, expect, it } from "vitest";
import { attribute, decodeEntities, relationships, resolveTarget, topLevelElements, withoutFallbacks } from "./office-xml";

describe("Office XML helpers", () => {
  it.each([
    ["a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", `a & b <c> "d" 'e'`],
    ["&#65;&#x1F600;&#9;&#10;", "A😀\t\n"],
    // Outside Unicode, a surrogate or a control: nothing.
    ["[&#x110000;][&#xD800;][&#1;][&#0;]", "[][][][]"],
    ["&nbsp; &amp", "&nbsp; &amp"],
  ])("decodes %j", (text, decoded) => {
    expect(decodeEntities(text)).toBe(decoded);
  });

  it("reads attributes in either quote with entities decoded, from the open tag only", () => {
    const element = `<p:ph type='title' idx="1&amp;2"><p:x type="body"/></p:ph>`;
    expect(attribute(element, "type")).toBe("title");
    expect(attribute(element, "idx")).toBe("1&2");
    expect(attribute(element, "missing")).toBeNull();
    expect(attribute(`<p:sldId r:id="rId7"/>`, "id")).toBeNull();
  });

  it("takes top-level elements with nesting of the same name counted", () => {
    const xml = `<a:p>one<a:p>inner</a:p></a:p><a:pPr/><a:p/><x><a:p>two</a:p></x>`;
    expect(topLevelElements(xml, ["a:p"])).toEqual(["<a:p>one<a:p>inner</a:p></a:p>", "<a:p/>", "<a:p>two</a:p>"]);
  });

  it("drops markup-compatibility fallbacks", () => {
    expect(withoutFallbacks(`<mc:Choice>new</mc:Choice><mc:Fallback><a:t>old</a:t></mc:Fallback>`)).toBe("<mc:Choice>new</mc:Choice>");
  });

  it("resolves relationship targets against the part's folder and skips external ones", () => {
    expect(resolveTarget("ppt/slides/slide1.xml", "../notesSlides/./notesSlide1.xml")).toBe("ppt/notesSlides/notesSlide1.xml");
    expect(resolveTarget("ppt/slides/slide1.xml", "/ppt/media/a.png")).toBe("ppt/media/a.png");
    expect(resolveTarget("", "word/document.xml")).toBe("word/document.xml");
    const rels = `<Relationships>
      <Relationship Id="rId1" Type="http://x/relationships/notesSlide" Target="../notesSlides/n.xml"/>
      <Relationship Id="rId2" Type="http://x/relationships/hyperlink" Target="https://example.org" TargetMode="External"/>
    </Relationships>`;
    const parts = new Map([["PPT/Slides/_rels/s.xml.rels", rels]]);
    expect([...relationships(parts, "ppt/slides/s.xml")]).toEqual([["rId1", { type: "notesSlide", target: "ppt/notesSlides/n.xml" }]]);
  });
});
