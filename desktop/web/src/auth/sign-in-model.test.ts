import { describe, expect, it, vi } from "vitest";
import { developmentIdentity, type Session, type SignInClient } from "../platform/sign-in";
import { isEmailAddress, SIGN_IN_MESSAGES, SignInModel } from "./sign-in-model";

const session: Session = { userId: "u1", email: "ada@example.org" };

function controllable() {
  const pending: { resolve(session: Session): void; reject(failure: Error): void }[] = [];
  const waitFor = () => new Promise<Session>((resolve, reject) => pending.push({ resolve, reject }));
  const auth: SignInClient = {
    ...developmentIdentity(),
    required: true,
    providers: vi.fn(async () => ({ google: true })),
    signInWithEmail: vi.fn((_email: string, sent: () => void) => {
      queueMicrotask(sent);
      return waitFor();
    }),
    signInWithGoogle: vi.fn(waitFor),
    verifyEmailCode: vi.fn(async (_email: string, code: string) => {
      if (code !== "123456") throw new Error("/verify");
      return session;
    }),
    cancel: vi.fn(),
  };
  const signedIn = vi.fn();
  const model = new SignInModel(auth, signedIn);
  model.open();
  return { auth, model, signedIn, pending, state: () => model.store.getState() };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the sign-in screen's steps", () => {
  it.each([
    ["a@b.co", true],
    ["  a@b.co ", true],
    ["a@b", false],
    ["a b@c.de", false],
    ["@b.co", false],
  ])("%s is an address: %s", (text, valid) => expect(isEmailAddress(text)).toBe(valid));

  it("asks for the box first, and for a valid address", async () => {
    const { model, auth, state } = controllable();
    model.setEmail("ada@example.org");
    model.sendCode();
    expect(state()).toMatchObject({ status: SIGN_IN_MESSAGES.agree, wanted: true });
    model.setEmail("ada@example.org ");
    expect(state().status).toBe(SIGN_IN_MESSAGES.agree);
    model.setAgreed(true);
    expect(state().status).toBeNull();
    model.setEmail("ada");
    model.sendCode();
    expect(state().status).toBe(SIGN_IN_MESSAGES.address);
    expect(auth.signInWithEmail).not.toHaveBeenCalled();
  });

  it("a pasted code with a space and a hyphen is checked at once; a wrong one empties the field", async () => {
    const { model, state, signedIn, auth } = controllable();
    model.setAgreed(true);
    model.setEmail("ada@example.org");
    model.sendCode();
    await settle();
    expect(state()).toMatchObject({ stage: "email", busy: null });
    model.setCode("654-321");
    await settle();
    expect(state()).toMatchObject({ code: "", wrong: true, status: SIGN_IN_MESSAGES.code });
    model.setCode("123 456");
    await settle();
    expect(signedIn).toHaveBeenCalledWith(session, { version: "2026-10-12", age_at_least: 13 });
    expect(auth.cancel).toHaveBeenCalled();
  });

  it("completes once, and a cancelled attempt's failure shows nothing", async () => {
    const { model, state, signedIn, pending, auth } = controllable();
    await settle();
    expect(state().google).toBe(true);
    model.setAgreed(true);
    model.google();
    expect(state()).toMatchObject({ stage: "browser", busy: "google" });
    model.cancelBrowser();
    pending[0]!.reject(new Error("cancelled"));
    await settle();
    expect(state()).toMatchObject({ stage: "start", status: null });

    // Opening the page again starts a new attempt; the first one's end changes nothing.
    model.google();
    model.reopenBrowser();
    expect(auth.signInWithGoogle).toHaveBeenCalledTimes(3);
    pending[1]!.reject(new Error("cancelled"));
    await settle();
    expect(state()).toMatchObject({ stage: "browser", busy: "google", status: null });
    pending[2]!.reject(new Error("/token answered 500"));
    await settle();
    expect(state()).toMatchObject({ stage: "start", status: SIGN_IN_MESSAGES.google });

    model.setEmail("ada@example.org");
    model.sendCode();
    await settle();
    model.setCode("123456");
    await settle();
    pending[3]!.resolve(session);
    await settle();
    expect(signedIn).toHaveBeenCalledOnce();
  });

  it("a failed send returns to the start; a failed resend says to wait", async () => {
    const { model, state, auth } = controllable();
    vi.mocked(auth.signInWithEmail).mockRejectedValueOnce(new Error("/otp answered 500"));
    model.setAgreed(true);
    model.setEmail("ada@example.org");
    model.sendCode();
    await settle();
    expect(state()).toMatchObject({ stage: "start", status: SIGN_IN_MESSAGES.send });
    model.sendCode();
    await settle();
    vi.mocked(auth.signInWithEmail).mockRejectedValueOnce(new Error("/otp answered 429"));
    model.resend();
    await settle();
    expect(state()).toMatchObject({ stage: "email", status: SIGN_IN_MESSAGES.resend });
  });
});
