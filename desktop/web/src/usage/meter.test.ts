import { expect, it } from "vitest";
import { Meter } from "./meter";

const meter = () => new Meter<string>((place) => (place === "live" ? { minMs: 1000, idleMs: null, maxMs: 14_400_000 } : { minMs: 1000, idleMs: 300_000, maxMs: 14_400_000 }));
const MIN = 60_000;

it.each([
  ["a short span is not worth reporting", [["home", 0], ["class", 999]], [null]],
  ["a change reports the span", [["home", 0], ["class", 5_000]], [{ place: "home", since: 0, ms: 5_000 }]],
  ["a screen left untouched 10 minutes reports 5 minutes", [["home", 0], [null, 10 * MIN]], [{ place: "home", since: 0, ms: 5 * MIN }]],
  ["use within the idle limit keeps the span going", [["home", 0], ["home", 4 * MIN], [null, 8 * MIN]], [null, { place: "home", since: 0, ms: 8 * MIN }]],
  ["the same place after idling starts anew", [["home", 0], ["home", 6 * MIN], [null, 7 * MIN]], [{ place: "home", since: 0, ms: 5 * MIN }, { place: "home", since: 6 * MIN, ms: MIN }]],
  ["the live screen never idles and caps at four hours", [["live", 0], [null, 300 * MIN]], [{ place: "live", since: 0, ms: 14_400_000 }]],
] as const)("%s", (_name, steps, reports) => {
  const measured = meter();
  const got = steps
    .map(([place, now]) => measured.step(place, now))
    .slice(1)
    .map((span) => (span?.worth ? { place: span.place, since: span.since, ms: span.ms } : null));
  expect(got).toEqual(reports);
});
