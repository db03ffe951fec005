// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LmsStatus } from "@tarvik/api/records";
import type { NameBody } from "@tarvik/api/requests";
import { BEATS, eyeCentre, lookVector, SPOT_TILT_DEG, type Box } from "../mascot/cover-mascot";
import { CoverMascotScreen } from "../mascot/cover-mascot-context";
import { HearingStep } from "./hearing-step";
import { NameStep } from "./name-step";
import { ReadyStep } from "./ready-step";
import { SetupModel } from "./setup-model";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// A laid-out page: the mascot, the name field, the microphone tile; every letter is 20 px wide.
const MASCOT: Box = { left: 40, top: 600, width: 150, height: 150 };
const NAME_FIELD: Box = { left: 300, top: 200, width: 500, height: 60 };
const TILE: Box = { left: 300, top: 300, width: 600, height: 80 };
const LETTER_PX = 20;

function layout(this: HTMLElement): DOMRect {
  let box: Box = { left: 0, top: 0, width: 0, height: 0 };
  if (this.classList.contains("tv-cover-mascot")) box = MASCOT;
  else if (this instanceof HTMLInputElement && this.placeholder === "Your name") box = NAME_FIELD;
  else if (this.classList.contains("rounded-2xl") && this.textContent?.includes("Microphone")) box = TILE;
  else if (this.style.visibility === "hidden") box = { left: 0, top: 0, width: LETTER_PX * (this.textContent ?? "").length, height: 20 };
  return { ...box, x: box.left, y: box.top, right: box.left + box.width, bottom: box.top + box.height, toJSON: () => box } as DOMRect;
}

let animate: ReturnType<typeof vi.fn>;
let root: Root;

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(layout);
  animate = vi.fn(() => ({ onfinish: null, oncancel: null }));
  (Element.prototype as unknown as { animate: unknown }).animate = animate;
  root = createRoot(document.body.appendChild(document.createElement("div")));
});
afterEach(() => {
  act(() => root.unmount());
  vi.restoreAllMocks();
  Reflect.deleteProperty(window, "matchMedia");
});

function setupModel(microphone: () => Promise<unknown> = async () => "granted") {
  let saved = () => undefined as void;
  const api = {
    putName: vi.fn((body: NameBody) => new Promise<{ name: NameBody }>((resolve) => (saved = () => resolve({ name: body })))),
    getLms: vi.fn(async (): Promise<LmsStatus> => ({ paired: false, lms: null, origin: null, last_sync_at: null, courses: [] })),
    pairLms: vi.fn(),
    importLms: vi.fn(),
    updateLms: vi.fn(),
    disconnectLms: vi.fn(),
  };
  const model = new SetupModel({
    api,
    platform: { os: "linux", capture: { requestMicrophone: microphone } as never, links: { open: async () => undefined }, deepLinks: { onOpen: () => () => undefined } },
    onFinish: () => undefined,
    returns: () => () => undefined,
  });
  return { model, saved: () => saved() };
}

const figure = () => document.querySelector<HTMLElement>(".tv-cover-mascot")!;
const writtenLook = () => {
  const cube = figure().querySelector<HTMLElement>(".tv-cube")!;
  return [Number(cube.style.getPropertyValue("--tv-look-x")), Number(cube.style.getPropertyValue("--tv-look-y"))];
};
const beatsPlayed = () => animate.mock.calls.map(([keyframes]) => (Object.entries(BEATS).find(([, parts]) => parts.body?.keyframes === keyframes)?.[0] ?? "eyes"));

describe("the mascot on the set-up steps", () => {
  it.each([
    ["name", NameStep, "peek"],
    ["hearing", HearingStep, "top"],
    ["ready", ReadyStep, "circle"],
  ] as const)("stands at its spot on the %s step", (_, Step, spot) => {
    const { model } = setupModel();
    act(() => root.render(<CoverMascotScreen>{<Step model={model} />}</CoverMascotScreen>));
    expect(document.querySelectorAll(".tv-cover-mascot")).toHaveLength(1);
    expect(figure().classList).toContain(`tv-cover-${spot}`);
    expect(figure().style.transform).toBe(`rotate(${SPOT_TILT_DEG[spot]}deg)`);
    expect(document.querySelectorAll(".tv-burst i")).toHaveLength(spot === "circle" ? 10 : 0);
    expect(document.querySelectorAll(".tv-confetti i")).toHaveLength(spot === "circle" ? 16 : 0);
  });

  it("looks at the end of the typed name and hops when the field freezes for saving", async () => {
    const { model, saved } = setupModel();
    act(() => root.render(<CoverMascotScreen>{<NameStep model={model} />}</CoverMascotScreen>));
    document.querySelector<HTMLElement>('input[placeholder="Your name"]')!.style.cssText = "padding: 0; border: 0";
    act(() => model.editName("first", "Ada"));
    const end = { x: NAME_FIELD.left + 3 * LETTER_PX, y: NAME_FIELD.top + NAME_FIELD.height / 2 };
    expect(writtenLook()).toEqual(lookVector(eyeCentre(MASCOT), end, SPOT_TILT_DEG.peek, NAME_FIELD));
    act(() => model.editName("last", "Lovelace"));
    expect(beatsPlayed()).toEqual([]);
    let saving!: Promise<void>;
    act(() => void (saving = model.saveName()));
    expect(beatsPlayed()).toEqual(["hop"]);
    await act(async () => {
      saved();
      await saving;
    });
    expect(beatsPlayed()).toEqual(["hop"]);
  });

  it.each([
    ["granted", "hop", false],
    ["unsupported", "hop", false],
    ["denied", "shake", false],
    ["denied", null, true],
  ] as const)("looks at the microphone tile while asking; an answer %s plays %s (reduced motion: %s)", async (answer, beat, reduced) => {
    if (reduced) window.matchMedia = ((query: string) => ({ matches: query.includes("reduce"), addEventListener() {}, removeEventListener() {} })) as never;
    let answered = (_: unknown) => undefined as void;
    const { model } = setupModel(() => new Promise((resolve) => (answered = resolve)));
    act(() => root.render(<CoverMascotScreen>{<HearingStep model={model} />}</CoverMascotScreen>));
    let asking!: Promise<void>;
    act(() => void (asking = model.allowMicrophone()));
    const tileCentre = { x: TILE.left + TILE.width / 2, y: TILE.top + TILE.height / 2 };
    expect(writtenLook()).toEqual(lookVector(eyeCentre(MASCOT), tileCentre, SPOT_TILT_DEG.top));
    expect(beatsPlayed()).toEqual([]);
    await act(async () => {
      answered(answer);
      await asking;
    });
    // A shake moves the body and both eyes.
    expect(beatsPlayed()).toEqual(beat === null ? [] : beat === "shake" ? ["shake", "eyes", "eyes"] : [beat]);
  });
});
