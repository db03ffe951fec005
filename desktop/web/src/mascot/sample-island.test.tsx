// @vitest-environment jsdom
import { act } from "react";
import { expect, it } from "vitest";
import { rootPerTest } from "../shared/logic/test-root";
import { SampleIsland } from "./sample-island";

const view = rootPerTest();

it.each(["notch", "pill"] as const)("the sample island is a still %s, open on a card, live at 31m, with the alert cube and nothing to press", (look) => {
  act(() => view.root.render(<SampleIsland look={look} />));
  const stage = view.host.querySelector<HTMLElement>(".cp-stage")!;
  expect([stage.dataset.look, stage.dataset.shape, stage.style.getPropertyValue("--cp-notch-w"), stage.style.getPropertyValue("--cp-notch-h")]).toEqual([look, "open", "185px", "32px"]);
  expect(stage.querySelector('[data-tone="live"]')?.textContent).toBe("31m");
  expect(stage.querySelector("[data-pose]")?.getAttribute("data-pose")).toBe("alert");
  expect(stage.querySelector(".cp-cue")?.textContent).toContain("From water, not from carbon dioxide");
  expect(stage.querySelector("[class^=cp-transcript]")).toBeNull();
  expect([stage.hasAttribute("inert"), stage.getAttribute("aria-hidden")]).toEqual([true, "true"]);
});
