import { beforeAll, describe, expect, it, vi } from "vitest";
import { ManualClock } from "../shared/logic/manual-clock";
import { defaultSettings } from "../platform/settings";
import { YourAiModel } from "../your-ai/your-ai-model";
import { fakeReviewApi, lecture, notes } from "./fixtures";
import { ReviewModel, type ReviewState } from "./review-model";
import { reviewHeading, reviewPane, reviewSide, ReviewScreenModel } from "./review-screen-model";

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

// The fixture lecture as the review holds it once loaded; each case changes what it tells.
let loaded: ReviewState;
beforeAll(async () => {
  loaded = (await build()).review.state;
});
const state = (over: Partial<ReviewState> = {}): ReviewState => ({ ...loaded, ...over });

describe("what the review draws", () => {
  it.each<[ReviewState["status"], ReviewState["view"], boolean, string, string | null]>([
    ["unavailable", "notes", true, "unavailable", null],
    ["unavailable", "ask", false, "unavailable", null],
    ["loading", "notes", true, "loading", null],
    ["loading", "slides", true, "loading", "slides"],
    ["loading", "transcript", true, "loading", null],
    // The chat and the outside app's landing need no transcript to show.
    ["loading", "ask", true, "ask", "chats"],
    ["loading", "ask", false, "your-ai", null],
    ["ready", "ask", false, "your-ai", null],
    ["ready", "notes", true, "notes", "notes"],
    ["ready", "slides", true, "slides", "slides"],
    ["ready", "transcript", false, "transcript", "transcript"],
  ])("%s, %s view, Tarvik's AI %s: %s beside %s", (status, view, tarvik, pane, side) => {
    expect(reviewPane(state({ status, view }), tarvik)).toBe(pane);
    expect(reviewSide(state({ status, view }), tarvik)).toBe(side);
  });

  it.each<[string, Partial<ReviewState>, string]>([
    ["loading", { status: "loading" }, "Loading the transcript…"],
    ["not loaded while offline", { status: "unavailable", failure: { reason: "offline", status: null } }, "Saved. You’re offline."],
    ["not loaded", { status: "unavailable", failure: { reason: "http", status: 500 } }, "Saved. It didn’t load."],
    ["loaded", {}, "Oct 3 · 3 min"],
  ])("the line under the title, %s", (_, over, meta) => {
    expect(reviewHeading(state(over), { tarvik: true }, 0, 0).meta).toBe(meta);
  });

  it("titles the lecture by its notes, and by its class or a stand-in before it has a name", () => {
    expect(reviewHeading(state(), { tarvik: true }, 0, 0)).toMatchObject({ back: "Linear algebra", title: "Rank and nullity", lectureTitle: "Linear algebra" });
    expect(reviewHeading(state({ title: " ", notes: null }), { tarvik: true }, 0, 0)).toMatchObject({ back: "Your class", title: "Your recorded lecture" });
  });

  it("counts each view, and the chats only with Tarvik's AI", () => {
    const ready = state({ slides: { status: "ready", decks: [], items: [], current: 0, failed: null } });
    expect(reviewHeading(ready, { tarvik: true }, 2, 0).counts).toEqual({ ask: "2", notes: "3 ideas", slides: "0", transcript: "3 min" });
    expect(reviewHeading(state({ notes: notes({ ideas: [] }) }), { tarvik: false }, 2, 0).counts).toEqual({ ask: null, notes: null, slides: null, transcript: "3 min" });
  });

  it.each<[string, Partial<ReviewState>, number, string]>([
    ["loaded, with the cards it recorded", { cardMoments: [{ id: "name-1000", trigger: "name", atMs: 1000, concept: "Rank" }] }, 2, "Linear algebra · 3 min · 1 card"],
    ["loaded without cards, with those the request brought", {}, 2, "Linear algebra · 3 min · 2 cards"],
    ["still loading: no length yet", { status: "loading" }, 0, "Linear algebra"],
  ])("the outside app's landing line, %s", (_, over, handed, line) => {
    expect(reviewHeading(state(over), { tarvik: false }, 0, handed).landingLine).toBe(line);
  });
});

// The screen over a review of the fixture lecture and an outside app, with what it tapped, copied and opened.
async function build(connected: string[] = [], copyFails = false) {
  const fake = fakeReviewApi();
  const taps: string[] = [];
  const copied: string[] = [];
  const opened: string[] = [];
  const platform = {
    os: "linux" as const,
    settings: { read: async () => ({ ...defaultSettings(), yourAi: "chatgpt" as const }), write: async () => defaultSettings(), onChanged: () => () => undefined },
    clipboard: { writeText: async (text: string) => (copyFails ? Promise.reject(new Error("denied")) : void copied.push(text)) },
    links: { open: async (url: string) => void opened.push(url) },
  };
  const review = new ReviewModel({ api: fake.api, clock: new ManualClock() });
  const yourAi = new YourAiModel({
    api: { listConnectedApps: async () => ({ apps: connected.map((name) => ({ client_id: name, name, uri: null, logo_uri: null, granted_at: "2026-12-01T10:00:00Z" })) }) },
    platform,
    mcpUrl: "http://127.0.0.1/mcp",
  });
  await yourAi.load();
  const screen = new ReviewScreenModel({ review, yourAi, api: { getClassSlides: fake.api.getClassSlides, addMaterial: async () => ({}) as never }, platform, tap: (action) => taps.push(action) });
  review.open({ lectureId: "lec-1", title: "Linear algebra", cards: [] });
  fake.reads[0]!.answer(lecture());
  await settle();
  return { screen, review, taps, copied, opened };
}

describe("ReviewScreenModel", () => {
  it("gives the outside app the lecture without the students' names, and copies it whole for the student", async () => {
    const { screen } = await build();
    expect(screen.transcriptText()).toContain("Ada");
    const facts = screen.lectureFacts();
    expect(facts).toMatchObject({ className: "Linear algebra", date: "2026-10-03", lectureId: "lec-1" });
    expect(facts.text).toContain("Rank counts pivots.");
    expect(facts.text).not.toContain("Ada");
  });

  it("works the lecture's parts and moments out again only when the notes or moments change", async () => {
    const { screen, review } = await build();
    const first = screen.derived();
    expect(screen.derived({ ...review.state, query: "rank" })).toBe(first);
    expect(screen.derived({ ...review.state, notes: notes() })).not.toBe(first);
  });

  it.each<[string, (screen: ReviewScreenModel) => unknown, string[]]>([
    ["a citation", (screen) => screen.openCited(62_000), ["cited_open"]],
    ["the self-check from the notes", (screen) => screen.openCheck(true), ["check_yourself"]],
    ["the self-check from the sidebar", (screen) => screen.openCheck(false), []],
    ["a source", (screen) => screen.openSource("https://example.org/a"), ["source_open"]],
    ["a new chat", (screen) => screen.newChat(), ["new_chat"]],
  ])("counts %s as the usage log expects", async (_, act, taps) => {
    const built = await build();
    act(built.screen);
    expect(built.taps).toEqual(taps);
  });

  it("a copied transcript says so; a copy that failed is logged and says nothing", async () => {
    const good = await build();
    await expect(good.screen.copyTranscript()).resolves.toBe(true);
    expect(good.copied[0]).toContain("Rank counts pivots.");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const bad = await build([], true);
    await expect(bad.screen.copyTranscript()).resolves.toBe(false);
    expect(warn).toHaveBeenCalledWith("could not copy the transcript: Error: denied");
    warn.mockRestore();
  });

  it("offers a connected app the student's last question, and none without a connected app", async () => {
    expect((await build()).screen.elsewhere()).toBeNull();
    const { screen, opened } = await build(["ChatGPT"]);
    const elsewhere = screen.elsewhere()!;
    expect(elsewhere.name).toBe("ChatGPT");
    elsewhere.ask();
    expect(decodeURIComponent(opened[0]!)).toContain("(lecture id lec-1). Help me study this lecture.");
  });

  it("opens the slides picker on the lecture's class with its decks, and not before the class is known", async () => {
    const { screen, review } = await build();
    screen.openPicker();
    expect(screen.picker.store.getState()).toMatchObject({ open: true, picked: [] });
    screen.picker.close();
    review.store.setState({ classId: null });
    screen.openPicker();
    expect(screen.picker.store.getState().open).toBe(false);
  });
});
