import clsx from "clsx";
import type { LectureCard } from "@tarvik/api/records";
import { stamp } from "../shared/logic/time-texts";
import { Icon } from "../shared/ui/icon";
import { button } from "../shared/ui/buttons";

const TRIGGER_LABEL: Record<LectureCard["trigger"], string> = { name: "Your name", question: "A question to the room", assist: "Help me answer" };

// A lecture that did not load: why, a way to read it again, and the cards it brought meanwhile.
export function LectureUnavailable({ offline, retry, cards }: { offline: boolean; retry(): void; cards: LectureCard[] }) {
  return (
    <div className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-[680px] flex-col gap-8 px-10 py-12">
        <div role="alert" className="flex flex-col items-start gap-2 rounded-2xl border border-stone-200 bg-stone-50 p-6">
          <Icon name={offline ? "wifi.slash" : "exclamationmark.circle"} size={22} className="text-stone-500" />
          <p className="text-lg font-semibold text-stone-900">{offline ? "You’re offline." : "The lecture is saved but didn’t load."}</p>
          {offline && <p className="text-sm text-stone-600">The lecture is saved; it loads when you’re back.</p>}
          <button type="button" className={clsx(button({ kind: "primary" }), "mt-2")} onClick={retry}>
            Try again
          </button>
        </div>
        <section aria-label="What came up" className="flex flex-col gap-3">
          <h2 className="text-sm font-semibold text-stone-900">What came up</h2>
          {cards.length === 0 ? (
            <p className="text-sm text-stone-500">No cards came this lecture.</p>
          ) : (
            cards.map((card) => (
              <article key={`${card.trigger}-${card.at_ms}`} className="flex flex-col gap-1.5 rounded-2xl border border-stone-200 p-4">
                <p className="text-xs font-semibold tracking-wide text-stone-500 uppercase">{TRIGGER_LABEL[card.trigger]}</p>
                <p className="font-semibold text-stone-900">{card.concept}</p>
                {card.context && <p className="text-sm text-stone-600">{card.context}</p>}
                {card.substance.map((piece) => (
                  <p key={piece.anchor_ms} className="text-sm text-stone-700">
                    <span className="mr-2 text-xs text-stone-500 tabular-nums">{stamp(piece.anchor_ms)}</span>
                    {piece.text}
                  </p>
                ))}
              </article>
            ))
          )}
        </section>
      </div>
    </div>
  );
}
