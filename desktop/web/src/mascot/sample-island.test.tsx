// @vitest-environment jsdom
import { act } from "react";
import { expect, it } from "vitest";
import { rootPerTest } from "../lib/test-root";
import { SampleIsland } from "./sample-island";

const view = rootPerTest();

it("the sample island is a still notch, open on a card, live at 31m, with the alert cube and nothing to press", () => {
  act(() => view.root.render(<SampleIsland />));
  const stage = view.host.querySelector<HTMLElement>(".cp-stage")!;
  expect([stage.dataset.look, stage.dataset.shape, stage.style.getPropertyValue("--cp-notch-w"), stage.style.getPropertyValue("--cp-notch-h")]).toEqual(["notch", "open", "185px", "32px"]);
  expect(stage.querySelector('[data-tone="live"]')?.textContent).toBe("31m");
  expect(stage.querySelector("[data-pose]")?.getAttribute("data-pose")).toBe("alert");
  expect(stage.querySelector(".cp-cue")?.textContent).toContain("From water, not from carbon dioxide");
  expect(stage.querySelector("[class^=cp-transcript]")).toBeNull();
  expect([stage.hasAttribute("inert"), stage.getAttribute("aria-hidden")]).toEqual([true, "true"]);
});
