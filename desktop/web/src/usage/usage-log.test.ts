import { describe, expect, it, vi } from "vitest";
import { ApiError } from "@tarvik/api/errors";
import type { Clock } from "../shared/logic/clock";
import type { UsageEvent } from "../platform/bridge";
import { BATCH_MAX, LEFT_SEND_AGE_MS, QUEUE_MAX, UsageLog } from "./usage-log";

function setup(answers: (number | "ok")[] = []) {
  let now = 1_700_000_000_000;
  const clock: Clock = { now: () => now, schedule: () => () => undefined };
  const posts: UsageEvent[][] = [];
  const log = new UsageLog(clock);
  log.postWith(async (events) => {
    posts.push(events);
    const answer = answers.shift() ?? "ok";
    if (answer !== "ok") throw new ApiError(answer, "/v1/usage", null);
  });
  const tapMany = (n: number) => {
    for (let i = 0; i < n; i++) log.tap(`a${i}`);
  };
  return { log, posts, tapMany, advance: (ms: number) => (now += ms) };
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("consent", () => {
  it("queues nothing until known and on; off clears the queue; on after known records the change", async () => {
    const { log, tapMany } = setup();
    tapMany(3);
    expect(log.size).toBe(0);
    log.share(true);
    tapMany(3);
    expect(log.size).toBe(3);
    log.share(false);
    expect(log.size).toBe(0);
    tapMany(2);
    log.share(true);
    expect(log.size).toBe(1);
  });

  it("the first read of consent on queues no change event", () => {
    const { log } = setup();
    log.share(true);
    expect(log.size).toBe(0);
  });
});

describe("sending", () => {
  it("100 events post at once as one batch; 99 wait for a reason that sends whatever is queued", async () => {
    const { log, posts, tapMany } = setup();
    log.share(true);
    tapMany(BATCH_MAX);
    await settle();
    expect(posts.map((batch) => batch.length)).toEqual([BATCH_MAX]);
    expect(posts[0]![0]).toMatchObject({ event: "ui_action", action: "a0", from: "home", at: expect.stringMatching(/^\d{4}-\d\d-\d\dT/) });
    tapMany(99);
    await settle();
    expect(posts).toHaveLength(1);
    await log.flush();
    expect(posts.map((batch) => batch.length)).toEqual([BATCH_MAX, 99]);
  });

  it("losing focus sends only once the oldest event is ten minutes old", async () => {
    const { log, posts, tapMany, advance } = setup();
    log.share(true);
    tapMany(5);
    advance(LEFT_SEND_AGE_MS - 1);
    await log.send("left");
    expect(posts).toHaveLength(0);
    advance(1);
    await log.send("left");
    expect(posts).toHaveLength(1);
  });

  it.each([
    [400, 0, 1],
    [404, 0, 1],
    [413, 0, 1],
    [500, BATCH_MAX, 0],
    [503, BATCH_MAX, 0],
  ])("a post answered %i keeps %i events and logs a dropped batch %i times", async (status, kept, logged) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { log, posts, tapMany } = setup([status]);
    log.share(true);
    tapMany(BATCH_MAX);
    await settle();
    expect(posts).toHaveLength(1);
    expect(log.size).toBe(kept);
    expect(warn).toHaveBeenCalledTimes(logged);
    if (logged) expect(warn.mock.calls[0]![0]).toMatch(new RegExp(`refused a batch of ${BATCH_MAX} events .*${status}.*dropped`));
    warn.mockRestore();
  });

  it("after a failed post, added events stop sending until a send succeeds", async () => {
    const { log, posts, tapMany } = setup([500]);
    log.share(true);
    tapMany(BATCH_MAX);
    await settle();
    tapMany(50);
    await settle();
    expect(posts).toHaveLength(1);
    await log.flush();
    expect(posts).toHaveLength(2);
    tapMany(BATCH_MAX);
    await settle();
    expect(posts).toHaveLength(3);
  });

  it("keeps at most 500 events, dropping the oldest, also when a failed batch comes back", async () => {
    const { log, posts, tapMany } = setup([500]);
    log.share(true);
    tapMany(BATCH_MAX);
    await settle();
    for (let i = 0; i < QUEUE_MAX; i++) log.tap(`b${i}`);
    expect(log.size).toBe(QUEUE_MAX);
    await log.flush();
    expect(posts[1]![0]).toMatchObject({ action: "b0" });
    expect(posts[1]).toHaveLength(BATCH_MAX);
  });

  it("forgetting during a post makes the post count for nothing", async () => {
    const { log, tapMany } = setup([500]);
    log.share(true);
    tapMany(BATCH_MAX);
    log.forget();
    await settle();
    expect(log.size).toBe(0);
  });
});

it("counts screen time while the window is seen, the live screen also unfocused", async () => {
  const { log, posts, advance } = setup();
  log.share(true);
  log.show({ screen: "home", tab: null, layout: null });
  advance(4000);
  log.setPresence({ visible: true, focused: false });
  advance(9000);
  log.show({ screen: "live", tab: null, layout: "side" });
  advance(7000);
  log.show({ screen: "review", tab: "notes", layout: null });
  await log.flush();
  expect(posts[0]!.map(({ event, screen, layout, ms }) => ({ event, screen, layout, ms }))).toEqual([
    { event: "screen_time", screen: "home", layout: null, ms: 4000 },
    { event: "app_foreground", screen: undefined, layout: undefined, ms: 4000 },
    { event: "screen_time", screen: "live", layout: "side", ms: 7000 },
    { event: "app_foreground", screen: undefined, layout: undefined, ms: 7000 },
  ]);
});

it("a foreground period adds up its screens and ends when nothing counts or the screen idled out", async () => {
  const { log, posts, advance } = setup();
  log.share(true);
  log.show({ screen: "home", tab: null, layout: null });
  advance(500);
  log.show({ screen: "class", tab: null, layout: null });
  advance(2000);
  log.show({ screen: "class", tab: null, layout: null });
  // Ten idle minutes on the class page: its span stops at five, and the next use starts a new period.
  advance(600_000);
  log.show({ screen: "class", tab: null, layout: null });
  advance(800);
  log.setPresence({ visible: false, focused: false });
  await log.flush();
  const foreground = posts[0]!.filter((event) => event.event === "app_foreground");
  expect(foreground).toEqual([{ event: "app_foreground", ms: 500 + 302_000, at: new Date(1_700_000_000_000).toISOString() }]);
});

it("records a lecture that could not load, and with consent off nothing at all", async () => {
  const { log, posts } = setup();
  log.lectureUnavailable("http", 503);
  log.share(true);
  log.lectureUnavailable("offline", null);
  await log.flush();
  expect(posts).toEqual([[{ event: "lecture_unavailable", reason: "offline", status: null, at: expect.any(String) }]]);
});
