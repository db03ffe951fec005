// For component tests in jsdom: a React root on an element of its own for each test, unmounted and removed
// after it. Importing this marks the environment as one that acts, as React's act() expects.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface TestRoot {
  /** The element the root renders into, attached to the document. */
  host: HTMLDivElement;
  root: Root;
}

// Call at the top of a test file; the fields are the current test's.
export function rootPerTest(): TestRoot {
  const view = {} as TestRoot;
  beforeEach(() => {
    view.host = document.createElement("div");
    document.body.append(view.host);
    view.root = createRoot(view.host);
  });
  afterEach(() => {
    act(() => view.root.unmount());
    view.host.remove();
  });
  return view;
}

// What pages that lay themselves out ask of the browser and jsdom lacks: size observers and element scrolling.
// Call at the top of a test file whose screens use them.
export function stubLayoutApis(): void {
  beforeAll(() => {
    globalThis.ResizeObserver ??= class {
      observe() {}
      unobserve() {}
      disconnect() {}
    };
    Element.prototype.scrollTo ??= function () {};
  });
}
