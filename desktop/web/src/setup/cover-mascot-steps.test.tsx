// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LmsStatus } from "@tarvik/api/records";
import type { NameBody } from "@tarvik/api/requests";
import { eyeCentre, lookVector, SPOT_TILT_DEG, type Box } from "../shared/ui/mascot/cover-mascot";
import { CoverMascotScreen } from "../shared/ui/mascot/cover-mascot-context";
import { layOut, recordAnimations, writtenLook } from "../shared/ui/mascot/cover-mascot-testing";
import { setReducedMotion } from "../shared/ui/test-motion";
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

// A pointer move over the page, with its animation frame run at once.
function movePointer(to: { x: number; y: number }) {
  const frame = vi.spyOn(window, "requestAnimationFrame").mockImplementation((run) => {
    run(0);
    return 0;
  });
  act(() => void window.dispatchEvent(new MouseEvent("pointermove", { clientX: to.x, clientY: to.y })));
  frame.mockRestore();
}

let animations: ReturnType<typeof recordAnimations>;
let root: Root;

beforeEach(() => {
  layOut((element) => {
    if (element.classList.contains("fig-cover-mascot")) return MASCOT;
    if (element instanceof HTMLInputElement && element.placeholder === "Your name") return NAME_FIELD;
    if (element.classList.contains("rounded-2xl") && element.textContent?.includes("Microphone")) return TILE;
    return null;
  }, LETTER_PX);
  animations = recordAnimations();
  root = createRoot(document.body.appendChild(document.createElement("div")));
});
afterEach(() => {
  act(() => root.unmount());
  document.body.replaceChildren();
  vi.restoreAllMocks();
  setReducedMotion(false);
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

const figure = () => document.querySelector<HTMLElement>(".fig-cover-mascot")!;

describe("the mascot on the set-up steps", () => {
  it.each([
    ["name", NameStep, "peek"],
    ["hearing", HearingStep, "top"],
    ["ready", ReadyStep, "circle"],
  ] as const)("stands at its spot on the %s step", (_, Step, spot) => {
    const { model } = setupModel();
    act(() => root.render(<CoverMascotScreen>{<Step model={model} />}</CoverMascotScreen>));
    expect(document.querySelectorAll(".fig-cover-mascot")).toHaveLength(1);
    expect(figure().classList).toContain(`fig-cover-${spot}`);
    expect(figure().style.transform).toBe(`rotate(${SPOT_TILT_DEG[spot]}deg)`);
    expect(document.querySelectorAll(".fig-burst i")).toHaveLength(spot === "circle" ? 10 : 0);
    expect(document.querySelectorAll(".fig-confetti i")).toHaveLength(spot === "circle" ? 16 : 0);
  });

  it("draws the typed name letter by letter, looks at its end and hops when the field freezes for saving", async () => {
    const { model, saved } = setupModel();
    act(() => root.render(<CoverMascotScreen>{<NameStep model={model} />}</CoverMascotScreen>));
    document.querySelector<HTMLElement>('input[placeholder="Your name"]')!.style.cssText = "padding: 0; border: 0";
    act(() => model.editName("first", "Ada"));
    const end = { x: NAME_FIELD.left + 3 * LETTER_PX, y: NAME_FIELD.top + NAME_FIELD.height / 2 };
    expect(writtenLook()).toEqual(lookVector(eyeCentre(MASCOT), end, SPOT_TILT_DEG.peek, NAME_FIELD));
    // The field draws the name one letter at a time, a letter being a grapheme cluster.
    act(() => model.editName("first", "Zoe\u0308"));
    expect([...document.querySelectorAll(".lt-typed")].map((letter) => letter.textContent)).toEqual(["Z", "o", "e\u0308"]);
    act(() => model.editName("last", "Lovelace"));
    expect(animations.beats()).toEqual([]);
    let saving!: Promise<void>;
    act(() => void (saving = model.saveName()));
    expect(animations.beats()).toEqual(["hop"]);
    await act(async () => {
      saved();
      await saving;
    });
    expect(animations.beats()).toEqual(["hop"]);
  });

  it.each([
    ["granted", "hop", false],
    ["unsupported", "hop", false],
    ["denied", "shake", false],
    ["denied", null, true],
  ] as const)("looks at the microphone tile while asking, whatever the pointer does; an answer %s plays %s (reduced motion: %s)", async (answer, beat, reduced) => {
    setReducedMotion(reduced);
    let answered = (_: unknown) => undefined as void;
    const { model } = setupModel(() => new Promise((resolve) => (answered = resolve)));
    act(() => root.render(<CoverMascotScreen>{<HearingStep model={model} />}</CoverMascotScreen>));
    let asking!: Promise<void>;
    act(() => void (asking = model.allowMicrophone()));
    const tileCentre = { x: TILE.left + TILE.width / 2, y: TILE.top + TILE.height / 2 };
    expect(writtenLook()).toEqual(lookVector(eyeCentre(MASCOT), tileCentre, SPOT_TILT_DEG.top));
    const pointer = { x: 900, y: 40 };
    movePointer(pointer);
    expect(writtenLook()).toEqual(lookVector(eyeCentre(MASCOT), tileCentre, SPOT_TILT_DEG.top));
    expect(animations.beats()).toEqual([]);
    await act(async () => {
      answered(answer);
      await asking;
    });
    expect(animations.beats()).toEqual(beat === null ? [] : [beat]);
    movePointer(pointer);
    expect(writtenLook()).toEqual(lookVector(eyeCentre(MASCOT), pointer, SPOT_TILT_DEG.top));
  });
});
