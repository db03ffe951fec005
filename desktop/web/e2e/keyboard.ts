import { expect } from "vitest";
import type { Page } from "playwright-core";

// Keyboard walks: where focus is after each key, and whether a student can see it there.

export interface Stop {
  // The focused element's role (or tag) and its accessible name as the page gives it.
  what: string;
  // A focus ring shows on it, or on the tile or frame that draws it.
  ring: boolean;
  // Inside the open dialog, when one is open.
  inDialog: boolean;
}

export function focusedStop(page: Page): Promise<Stop> {
  return page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    if (!element || element === document.body) return { what: "body", ring: false, inDialog: false };
    const drawn = (node: Element | null) => {
      if (!node) return false;
      const style = getComputedStyle(node);
      const outline = style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0;
      return outline || style.boxShadow !== "none";
    };
    const input = element instanceof HTMLInputElement ? element : null;
    const role = element.getAttribute("role") ?? (input ? input.type : element.tagName.toLowerCase());
    // The text a screen reader reads: without parts hidden from it.
    const spoken = (node: Element) => {
      const copy = node.cloneNode(true) as Element;
      copy.querySelectorAll("[aria-hidden]").forEach((hidden) => hidden.remove());
      return copy.textContent ?? "";
    };
    const labelledBy = element.getAttribute("aria-labelledby");
    const named = labelledBy ? document.getElementById(labelledBy) : null;
    const name = (element.getAttribute("aria-label") ?? spoken(named ?? input?.labels?.[0] ?? element)).trim().slice(0, 60);
    // A hidden radio button's tile, or the frame of a text box, draws its focus.
    const tile = element.matches("input, textarea") ? element.closest("label, form") : null;
    const dialog = document.querySelector('[role="dialog"]');
    return { what: `${role} ${name}`, ring: drawn(element) || drawn(tile), inDialog: dialog !== null && dialog.contains(element) };
  });
}

// Presses Tab (or Shift+Tab) until focus comes back to where it started, at most `limit` times, and gives every
// stop on the way. Fails when focus stays put (a trap) or a stop has no visible ring.
export async function tabRound(page: Page, limit: number, key: "Tab" | "Shift+Tab" = "Tab"): Promise<Stop[]> {
  const start = await focusedStop(page);
  const stops: Stop[] = [];
  for (let step = 0; step < limit; step++) {
    const before = await page.evaluateHandle(() => document.activeElement);
    await page.keyboard.press(key);
    const moved = await page.evaluate((element) => document.activeElement !== element, before);
    const stop = await focusedStop(page);
    stops.push(stop);
    // Past a page's last control focus leaves the page for a moment (the browser's own stop).
    if (stop.what === "body") continue;
    expect(moved, `focus stayed on ${stop.what} after ${key} (${stops.map((item) => item.what).join(" → ")})`).toBe(true);
    expect(stop.ring, `no visible focus on ${stop.what}`).toBe(true);
    if (stop.what === start.what) return stops;
  }
  return stops;
}
