import { useEffect } from "react";
import { useStore } from "zustand";
import { cardNews } from "../live/live-lines";
import { Island } from "../mascot/island";
import type { MascotPage } from "../mascot/mascot-page";
import "../styles/island.css";

// The mascot window: the island, and Escape anywhere tucks it.
export function MascotRoot({ page }: { page: MascotPage }) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") page.panel.tuck();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [page]);
  const cards = useStore(page.lecture.store, (state) => state.cards);
  return (
    <main>
      <h1 className="sr-only">Tarvik during the lecture</h1>
      <Island page={page} />
      {/* The panel opens for a card on its own; a screen reader hears of each new card here. */}
      <div role="status" aria-label="Cards" className="sr-only">
        {cardNews(cards)}
      </div>
    </main>
  );
}
