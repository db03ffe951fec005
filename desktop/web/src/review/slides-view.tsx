import clsx from "clsx";
import { Fragment } from "react";
import type { SlidePage } from "@tarvik/api/records";
import { plainText } from "../chat/answer-shape";
import { stamp } from "../shared/logic/time-texts";
import { Icon } from "../shared/ui/icon";
import { slideQuestion } from "./asks";
import { button } from "../shared/ui/buttons";
import { deckLabel } from "../slides/deck-label";
import { DeckPickerButton } from "../slides/deck-picker";
import type { SlidesPicker } from "../slides/slides-picker";
import type { SlidesState } from "./review-model";
import { Quiet, RailItem, RailList } from "./transcript-view";

export const SLIDE_MAX_LINES = 10;

export const slideTitle = (slide: SlidePage) => {
  const title = slide.title === null ? "" : plainText(slide.title);
  return title !== "" ? title : `Page ${slide.n}`;
};

const slideLines = (slide: SlidePage) =>
  slide.text
    .split("\n")
    .map((line) => plainText(line))
    .filter((line) => line !== "")
    .slice(0, SLIDE_MAX_LINES);

interface SlidesViewProps {
  slides: SlidesState;
  // Today's slides picker, opened on the lecture's decks.
  picker: SlidesPicker;
  openPicker(): void;
  retryLoad(): void;
  retryChange(): void;
  select(index: number): void;
  askAbout(question: string): void;
  jumpTo(ms: number): void;
}

export function SlidesView({ slides, picker, openPicker, retryLoad, retryChange, select, askAbout, jumpTo }: SlidesViewProps) {
  if (slides.status === "idle" || slides.status === "loading") return <Quiet title="Lining the slides up with the lecture…" />;
  if (slides.status === "unavailable") {
    return (
      <Quiet title="The slides could not be loaded just now.">
        <button type="button" className={button()} onClick={retryLoad}>
          Try again
        </button>
      </Quiet>
    );
  }
  const failedChange = slides.failed && (
    <div role="alert" className="mx-10 mt-6 flex items-center gap-3 rounded-xl bg-amber-50 px-4 py-2.5 text-sm text-amber-950">
      <span className="flex-1">Couldn’t change the slides.</span>
      <button type="button" className={button({ size: "sm" })} onClick={retryChange}>
        Try again
      </button>
    </div>
  );
  if (slides.items.length === 0) {
    return (
      <>
        {failedChange}
        <Quiet title="No slides for this lecture" detail="Add them and each slide gets what was said over it.">
          <DeckPickerButton picker={picker} onOpen={openPicker} className={button({ kind: "primary" })}>
            <Icon name="plus" size={15} /> Add slides
          </DeckPickerButton>
        </Quiet>
      </>
    );
  }
  const slide = slides.items[slides.current] ?? slides.items[0]!;
  const index = slides.items.indexOf(slide);
  const inDeck = slides.items.filter((item) => item.deck_id === slide.deck_id);
  const deck = slides.decks.find((item) => item.id === slide.deck_id);
  const label = deck ? deckLabel(deck) : "";
  const next = slides.items[index + 1];
  const reached = slides.items.some((item) => item.at_ms !== null);
  const lines = slideLines(slide);
  return (
    <div className="h-full overflow-y-auto">
      {failedChange}
      {!reached && (
        <div className="mx-10 mt-6 flex items-center gap-3 rounded-xl bg-stone-100 px-4 py-2.5 text-sm text-stone-700">
          <span className="flex-1">None of these slides came up in class.</span>
          <DeckPickerButton picker={picker} onOpen={openPicker} className={button({ size: "sm" })}>
            Change slides
          </DeckPickerButton>
        </div>
      )}
      <article className="mx-auto flex max-w-[680px] flex-col gap-5 px-10 py-10">
        <div className="flex flex-col gap-2">
          <p className="text-sm font-medium text-stone-500 tabular-nums">
            {label !== "" && `${label} · `}Slide {slide.n} of {inDeck.length}
            {slide.at_ms !== null && ` · ${stamp(slide.at_ms)}`}
          </p>
          <div className="h-1 rounded-full bg-stone-200" aria-hidden>
            <div className="h-1 rounded-full bg-stone-800" style={{ width: `${((inDeck.indexOf(slide) + 1) / inDeck.length) * 100}%` }} />
          </div>
        </div>
        <h2 className="text-[28px] leading-tight font-semibold tracking-tight text-stone-900">{slideTitle(slide)}</h2>
        {lines.length > 0 && (
          <ul className="flex flex-col gap-1.5 rounded-2xl border border-stone-200 bg-stone-50/60 p-5 text-[15px] leading-relaxed text-stone-700">
            {lines.map((line, at) => (
              <li key={at}>{line}</li>
            ))}
          </ul>
        )}
        <section aria-label="What was said" className="flex flex-col gap-2">
          <h3 className="text-sm font-semibold text-stone-900">What was said</h3>
          {slide.said.length === 0 ? (
            <p className="text-[15px] text-stone-500">Nothing was said while this slide was up.</p>
          ) : (
            slide.said.map((said) => (
              <p key={said.at_ms} className="flex items-start gap-3 text-[15px] leading-relaxed text-stone-800">
                <button type="button" className="mt-0.5 rounded-full bg-sky-50 px-2 py-0.5 text-xs font-medium text-sky-800 tabular-nums hover:bg-sky-100" onClick={() => jumpTo(said.at_ms)}>
                  {stamp(said.at_ms)}
                </button>
                <span>{plainText(said.text)}</span>
              </p>
            ))
          )}
        </section>
        <div className="mt-2 flex flex-wrap gap-2">
          <button type="button" className={button()} onClick={() => askAbout(slideQuestion(slide.n, slideTitle(slide), label, slides.decks.length))}>
            <Icon name="bubble.left" size={15} /> Ask about it
          </button>
          {slide.at_ms !== null && (
            <button type="button" className={button()} onClick={() => jumpTo(slide.at_ms!)}>
              <Icon name="text.alignleft" size={15} /> Read it in class
            </button>
          )}
          {next && (
            <button type="button" className={clsx(button({ kind: "primary" }), "ml-auto")} onClick={() => select(index + 1)}>
              Next: {slideTitle(next)} <Icon name="chevron.right" size={15} />
            </button>
          )}
        </div>
      </article>
    </div>
  );
}

export function SlidesSide({ slides, select }: { slides: SlidesState; select(index: number): void }) {
  if (slides.status !== "ready" || slides.items.length === 0) return null;
  const several = slides.decks.length > 1;
  return (
    <RailList title="Slides, in order">
      {slides.items.map((slide, index) => {
        const deck = slides.decks.find((item) => item.id === slide.deck_id);
        const first = index === 0 || slides.items[index - 1]!.deck_id !== slide.deck_id;
        return (
          <Fragment key={`${slide.deck_id}:${slide.n}`}>
            {several && first && deck && <li className="px-2 pt-2 pb-1 text-xs font-medium text-stone-500">{deckLabel(deck)}</li>}
            <RailItem current={index === slides.current} onClick={() => select(index)}>
              <span className="w-5 shrink-0 text-stone-600 tabular-nums">{slide.n}</span>
              <span className="min-w-0 flex-1 truncate">{slideTitle(slide)}</span>
              <span className="shrink-0 text-xs text-stone-600 tabular-nums">{slide.at_ms === null ? "–" : stamp(slide.at_ms)}</span>
            </RailItem>
          </Fragment>
        );
      })}
    </RailList>
  );
}
