import { expect } from "vitest";
import type { Page } from "playwright-core";

// A 1200 × 800 window at 200% zoom lays the page out in 600 × 400 CSS pixels.
const ZOOMED = { width: 600, height: 400 };

// At 200% zoom nothing may be cut off or overlap: the page does not scroll sideways, every control lies inside the
// boxes that clip it (a box that scrolls does not count), and no two controls cover each other. The page goes back
// to the size it had; a picture of the zoomed page goes to `picture`.
export async function expectFitsAtDoubleZoom(page: Page, picture: string): Promise<void> {
  const before = page.viewportSize();
  await page.setViewportSize(ZOOMED);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.screenshot({ path: picture });
  const faults = await page.evaluate(() => {
    const found: string[] = [];
    const say = (element: Element) => `${element.tagName.toLowerCase()} "${(element.getAttribute("aria-label") ?? element.textContent ?? "").trim().slice(0, 40)}"`;
    const root = document.scrollingElement ?? document.documentElement;
    if (root.scrollWidth > window.innerWidth + 1) found.push(`the page scrolls sideways (${root.scrollWidth} px)`);
    const controls = [...document.querySelectorAll<HTMLElement>("button, a[href], input:not(.sr-only), textarea, select, [role=tab], [role=switch], [role=separator][tabindex]")].filter((element) => {
      const box = element.getBoundingClientRect();
      // Behind an open dialog the page is hidden from the student's tools and covered.
      return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== "hidden" && !element.closest("[aria-hidden=true]");
    });
    const boxes = new Map(controls.map((element) => [element, element.getBoundingClientRect()]));
    for (const [element, box] of boxes) {
      if (box.right > window.innerWidth + 1 || box.left < -1) found.push(`${say(element)} lies outside the window`);
      for (let parent = element.parentElement; parent; parent = parent.parentElement) {
        const style = getComputedStyle(parent);
        if (/auto|scroll/.test(style.overflowX + style.overflowY)) break;
        if (!/hidden|clip/.test(style.overflowX + style.overflowY)) continue;
        const clip = parent.getBoundingClientRect();
        if (box.left < clip.left - 1 || box.right > clip.right + 1 || box.top < clip.top - 1 || box.bottom > clip.bottom + 1) {
          found.push(`${say(element)} is cut off`);
          break;
        }
      }
    }
    // Sideways scrolling inside the page (a box wider than its column), and words squeezed to nothing by an ellipsis.
    for (const element of document.querySelectorAll<HTMLElement>("body *")) {
      const style = getComputedStyle(element);
      if (element.closest("[aria-hidden=true]") || element.clientHeight === 0) continue;
      if (/auto|scroll/.test(style.overflowX) && element.scrollWidth > element.clientWidth + 1) found.push(`${say(element)} scrolls sideways`);
      if (style.textOverflow === "ellipsis" && element.textContent?.trim() && element.clientWidth < 24 && element.scrollWidth > element.clientWidth) found.push(`${say(element)} is squeezed to nothing`);
    }
    const list = [...boxes];
    for (const [index, [one, a]] of list.entries()) {
      for (const [other, b] of list.slice(index + 1)) {
        if (one.contains(other) || other.contains(one)) continue;
        const across = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        const down = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (across > 2 && down > 2) found.push(`${say(one)} and ${say(other)} overlap`);
      }
    }
    return found;
  });
  if (before) await page.setViewportSize(before);
  expect(faults, `at 200% zoom: ${picture}`).toEqual([]);
}
