// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { eyeCentre, lookVector, SPOT_TILT_DEG, type Box } from "../shared/ui/mascot/cover-mascot";
import { layOut, recordAnimations, writtenLook } from "../shared/ui/mascot/cover-mascot-testing";
import { developmentIdentity, type SignInClient } from "../platform/sign-in";
import SignInScreen from "./sign-in-screen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// A laid-out page: the mascot above the column, the address or code field, the send button; letters are 10 px.
const MASCOT: Box = { left: 400, top: 60, width: 84, height: 84 };
const FIELD: Box = { left: 400, top: 300, width: 380, height: 44 };
const SEND: Box = { left: 400, top: 360, width: 380, height: 44 };
const LETTER_PX = 10;

let animations: ReturnType<typeof recordAnimations>;
let root: Root;

beforeEach(() => {
  layOut((element) => {
    if (element.classList.contains("fig-cover-mascot")) return MASCOT;
    if (element instanceof HTMLInputElement && element.type !== "checkbox") return FIELD;
    if (element instanceof HTMLButtonElement && element.type === "submit") return SEND;
    return null;
  }, LETTER_PX);
  animations = recordAnimations();
  root = createRoot(document.body.appendChild(document.createElement("div")));
});
afterEach(() => {
  act(() => root.unmount());
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

// The service takes the address when `accept` is called.
let accept = () => undefined as void;

async function showSignIn(verify: SignInClient["verifyEmailCode"] = async () => Promise.reject(new Error("/verify"))) {
  const auth: SignInClient = {
    ...developmentIdentity(),
    required: true,
    providers: async () => ({ google: false }),
    signInWithEmail: (_email, sent) => {
      accept = sent;
      return new Promise(() => undefined);
    },
    verifyEmailCode: verify,
  };
  await act(async () => root.render(<SignInScreen auth={auth} legal={{ terms: "", privacy: "", open: () => undefined } as never} onSignedIn={() => undefined} />));
  field().style.cssText = "padding: 0; border: 0";
}

const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
const field = () => document.querySelector<HTMLInputElement>("input:not([type=checkbox])")!;
function type(text: string) {
  act(() => {
    setValue.call(field(), text);
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const lookingAt = (target: { x: number; y: number }, within?: Box) => lookVector(eyeCentre(MASCOT), target, SPOT_TILT_DEG.top, within);
const textEnd = (letters: number) => ({ x: FIELD.left + letters * LETTER_PX, y: FIELD.top + FIELD.height / 2 });
describe("the mascot on the sign-in screen", () => {
  it("follows the address as it is typed, blinks at each @, hops and looks at the button once it is valid", async () => {
    await showSignIn();
    type("ada");
    expect(writtenLook()).toEqual(lookingAt(textEnd(3), FIELD));
    type("ada@");
    expect(animations.beats()).toEqual(["blink"]);
    type("ada@example.org");
    expect(animations.beats()).toEqual(["blink", "hop"]);
    expect(writtenLook()).toEqual(lookingAt({ x: SEND.left + SEND.width / 2, y: SEND.top + SEND.height / 2 }));
    type("ada@example.or");
    expect(animations.beats()).toEqual(["blink", "hop"]);
    type("ada");
    expect(writtenLook()).toEqual(lookingAt(textEnd(3), FIELD));
  });

  it("catches a sent address: the field shows it as away until the toss lands", async () => {
    await showSignIn();
    type("ada@example.org");
    act(() => document.querySelector<HTMLInputElement>("input[type=checkbox]")!.click());
    animations.clear();
    await act(async () => document.querySelector<HTMLButtonElement>("button[type=submit]")!.click());
    const flying = document.querySelector(".fig-toss");
    expect(flying?.textContent).toBe("ada@example.org");
    expect(field().style.color).toBe("transparent");
    await act(async () => flying!.dispatchEvent(new Event("animationend")));
    expect(document.querySelector(".fig-toss")).toBeNull();
    expect(field().style.color).toBe("");
    expect(animations.beats()).toEqual(["squash"]);
  });

  it("looks at each next digit, up and away while the code is checked, and shakes at a wrong code", async () => {
    let refuse = (_: Error) => undefined as void;
    await showSignIn(() => new Promise((_, reject) => (refuse = reject)));
    type("ada@example.org");
    act(() => document.querySelector<HTMLInputElement>("input[type=checkbox]")!.click());
    await act(async () => document.querySelector<HTMLButtonElement>("button[type=submit]")!.click());
    await act(async () => accept());
    expect(document.body.textContent).toContain("Sent to ada@example.org");
    field().style.cssText = "padding: 0; border: 0; letter-spacing: 0";
    animations.clear();
    type("12");
    expect(writtenLook()).toEqual(lookingAt(textEnd(2), FIELD));
    type("123456");
    expect(writtenLook()).toEqual(lookingAt({ x: FIELD.left - 0.35 * FIELD.width, y: FIELD.top - 6 * FIELD.height }));
    expect(animations.beats()).toEqual([]);
    await act(async () => refuse(new Error("/verify")));
    expect(animations.beats()).toEqual(["shake"]);
  });
});

describe("the sign-in form", () => {
  it("puts the agreement box before the button it unlocks, so the first press can succeed", async () => {
    await showSignIn();
    const box = document.querySelector<HTMLInputElement>("input[type=checkbox]")!;
    const send = document.querySelector<HTMLButtonElement>("button[type=submit]")!;
    expect(box.compareDocumentPosition(send) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });
});
