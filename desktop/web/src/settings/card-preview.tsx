import { useEffect, useRef } from "react";
import type { CardMessage } from "../lecture/messages";
import { SampleIsland } from "../mascot/sample-island";
import type { IslandLook } from "../platform/settings";
import { scrollBehavior } from "../shared/ui/reduced-motion";

// The still island in the student's look on a strip of screen it hangs from; a sample card unless one is given.
export function IslandPreview({ label, look, card }: { label: string; look: IslandLook; card?: CardMessage }) {
  return (
    <figure aria-label={label} className="flex justify-center rounded-2xl bg-gradient-to-b from-sky-100 to-stone-100 px-3 pb-6 ring-1 ring-stone-900/5">
      <SampleIsland look={look} {...(card ? { card } : {})} />
    </figure>
  );
}

// The card that shows in the notch when the student's name is called, 31 minutes and 12 seconds in.
const AT_MS = 1_872_000;
const nameCard = (name: string): CardMessage => ({
  type: "card",
  trigger: "name",
  at_ms: AT_MS,
  concept: "subspaces",
  context: `${name}, is this set a subspace?`,
  answer: "No, it doesn’t contain the zero vector.",
  key: "zero vector",
  fragments: [
    { text: "A subspace must contain 0", anchor_ms: AT_MS, key: "0" },
    { text: "and stay closed under adding and scaling", anchor_ms: AT_MS, key: "adding and scaling" },
  ],
});

export function CardPreview({ name, look }: { name: string; look: IslandLook }) {
  const shown = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (shown.current) revealInScroller(shown.current);
  }, []);
  return (
    <div ref={shown}>
      <IslandPreview label={`A preview of the ${look}`} look={look} card={nameCard(name)} />
    </div>
  );
}

// The preview opens below the tiles, often under the fold: its scrolling box brings its foot into view. (Not
// scrollIntoView, which also shifts the clipped boxes of the dialog around it.)
function revealInScroller(node: HTMLElement) {
  let scroller = node.parentElement;
  while (scroller && !/auto|scroll/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
  if (!scroller) return;
  const below = node.getBoundingClientRect().bottom - scroller.getBoundingClientRect().bottom;
  if (below > 0) scroller.scrollBy({ top: below + 20, behavior: scrollBehavior() });
}
